// Names by which drawing and the extension find their elements, frames and layers in the
// map document; compared exactly unless noted.
#pragma once

namespace modSharedConstants {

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
// Found again by its upper-case form.
inline constexpr const char* CLIP_ELEMENT = "RazIdoZure Clip Element";
inline constexpr const char* LOCAL_INDICATOR = "Local Indicator";
inline constexpr const char* GLOBAL_INDICATOR = "Global Indicator";
inline constexpr const char* IDENTIFIER_LAYER = "Identifier Layer";

} // namespace modSharedConstants
