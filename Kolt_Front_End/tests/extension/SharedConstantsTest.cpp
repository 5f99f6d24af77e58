// The names page drawing writes into the document and the extension looks for are kept in
// two copies, one per library; they must not drift apart.
#include "Kolt_Back_End/modSharedConstants.h"
#include "Kolt_Front_End/modSharedConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace model = ::modSharedConstants;
namespace extension = kolt::modSharedConstants;

TEST(SharedConstants, BothLibrariesUseTheSameNames) {
    struct Pair {
        const char* name;
        const char* model;
        const char* extension;
    } pairs[] = {
        {"DATE_ELEMENT", model::DATE_ELEMENT, extension::DATE_ELEMENT},
        {"TITLE_ELEMENT", model::TITLE_ELEMENT, extension::TITLE_ELEMENT},
        {"PAGENUMBER_ELEMENT", model::PAGENUMBER_ELEMENT, extension::PAGENUMBER_ELEMENT},
        {"EXTRAITEM_ELEMENT", model::EXTRAITEM_ELEMENT, extension::EXTRAITEM_ELEMENT},
        {"DATAGRAPH_ELEMENT", model::DATAGRAPH_ELEMENT, extension::DATAGRAPH_ELEMENT},
        {"THISPAGEONLY_ELEMENT", model::THISPAGEONLY_ELEMENT, extension::THISPAGEONLY_ELEMENT},
        {"ALLPAGESBUTTHIS_ELEMENT", model::ALLPAGESBUTTHIS_ELEMENT,
         extension::ALLPAGESBUTTHIS_ELEMENT},
        {"NEIGHBOUR_LABEL", model::NEIGHBOUR_LABEL, extension::NEIGHBOUR_LABEL},
        {"CLIP_ELEMENT", model::CLIP_ELEMENT, extension::CLIP_ELEMENT},
        {"LOCAL_INDICATOR", model::LOCAL_INDICATOR, extension::LOCAL_INDICATOR},
        {"GLOBAL_INDICATOR", model::GLOBAL_INDICATOR, extension::GLOBAL_INDICATOR},
        {"IDENTIFIER_LAYER", model::IDENTIFIER_LAYER, extension::IDENTIFIER_LAYER},
    };
    for (const Pair& p : pairs)
        EXPECT_STREQ(p.model, p.extension) << p.name;

    // The extension finds the clip element by the upper-case form of what drawing writes.
    std::string upper = model::CLIP_ELEMENT;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(upper, extension::CLIP_ELEMENT_UPPER);
}
