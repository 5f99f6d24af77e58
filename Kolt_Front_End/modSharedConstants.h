// Names by which the extension finds the elements, frames and layers that page drawing puts
// into the map document; compared exactly unless noted.
#pragma once

namespace kolt::modSharedConstants {

inline constexpr const char* DATE_ELEMENT = "RAZIDOZURE - DATE";
inline constexpr const char* TITLE_ELEMENT = "RAZIDOZURE - TITLE";
inline constexpr const char* PAGENUMBER_ELEMENT = "RAZIDOZURE - PAGENUMBER";
// The element's type text holds the index-layer field.
inline constexpr const char* EXTRAITEM_ELEMENT = "RAZIDOZURE - EXTRAITEM";
inline constexpr const char* DATAGRAPH_ELEMENT = "RAZIDOZURE - DATAGRAPH";
// For these two the type text holds the page number.
inline constexpr const char* THISPAGEONLY_ELEMENT = "RAZIDOZURE - THISPAGEONLY";
inline constexpr const char* ALLPAGESBUTTHIS_ELEMENT = "RAZIDOZURE - ALLPAGESBUTTHIS";
inline constexpr const char* NEIGHBOUR_LABEL = "RAZIDOZURE TEXT";
// Written in this form, found again by its upper-case form.
inline constexpr const char* CLIP_ELEMENT = "RazIdoZure Clip Element";
inline constexpr const char* CLIP_ELEMENT_UPPER = "RAZIDOZURE CLIP ELEMENT";
inline constexpr const char* LOCAL_INDICATOR = "Local Indicator";
inline constexpr const char* GLOBAL_INDICATOR = "Global Indicator";
inline constexpr const char* IDENTIFIER_LAYER = "Identifier Layer";
// Page-specific annotation groups: the layer's name, this marker and the page number.
inline constexpr const char* ANNO_PAGE_MARKER = "_Anno_Page_";

} // namespace kolt::modSharedConstants
