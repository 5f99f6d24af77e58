// Page-range texts turned into pages, over a series of ten pages made by code.
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/framework/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolt::testing {
namespace {

struct RangeCase {
    std::int32_t start;
    std::string text;
    bool enabledOnly;
    std::vector<int> indices; // of the pages returned, in order
    std::string box;          // start of the error box, "" for none
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "start " << c.start << " \"" << c.text << "\"" << (c.enabledOnly ? " enabled" : "");
}

class ParseOutPagesTest : public ::testing::TestWithParam<RangeCase> {};

// Ten pages; the sixth and seventh (indices 5 and 6) are disabled.
host::ComPtr<IOruMapSeries> TenPages(std::int32_t start) {
    auto series = model::NewSeries();
    LONG s = start;
    model::Query<IOruMapSeriesProps>(series.get())->put_StartNumber(&s);
    for (int i = 0; i < 10; ++i) {
        auto page = model::NewPage();
        model::SetPageName(page.get(), "P" + std::to_string(i));
        model::SetEnablePage(page.get(), i != 5 && i != 6);
        model::AddPage(series.get(), page.get());
    }
    return series;
}

TEST_P(ParseOutPagesTest, NamesThePagesOfTheText) {
    const RangeCase& c = GetParam();
    host::testing::ScriptedUi ui;
    auto series = TenPages(c.start);

    auto pages = ParseOutPages(c.text, series.get(), c.enabledOnly);

    std::vector<int> indices;
    for (auto& page : pages)
        indices.push_back(std::stoi(model::PageName(page.get()).substr(1)));
    EXPECT_EQ(indices, c.indices);
    auto shown = ui.messages();
    if (c.box.empty()) {
        EXPECT_TRUE(shown.empty()) << shown.front();
    } else {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, c.box.size()), c.box) << shown[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ParseOutPagesTest,
    ::testing::Values(RangeCase{1, "1, 3-5", false, {0, 2, 3, 4}, ""},
                      RangeCase{1, " 1 ,3 - 5 ", false, {0, 2, 3, 4}, ""},
                      RangeCase{10, "10-12", false, {0, 1, 2}, ""},
                      RangeCase{1, "2,2", false, {1, 1}, ""},
                      RangeCase{1, "1-2-3,4", false, {3}, ""},
                      RangeCase{1, "2.5,3.5", false, {1, 3}, ""}, // halves to the even neighbour
                      RangeCase{1, "", false, {}, ""}, RangeCase{1, "   ", false, {}, ""},
                      // Reversed ranges name no page, whatever their length.
                      RangeCase{1, "4-3", false, {}, ""}, RangeCase{1, "5-3", false, {}, ""},
                      RangeCase{1, "5-3,2", false, {1}, ""}, RangeCase{1, "6-7", false, {5, 6}, ""},
                      RangeCase{1, "6-7", true, {}, ""}, RangeCase{1, "5-8", true, {4, 7}, ""},
                      // Failures: one box, no pages, even after items that named some.
                      RangeCase{10, "9", false, {}, "ParseOutPages - 6 - "},
                      RangeCase{1, "11", false, {}, "ParseOutPages - 6 - "},
                      RangeCase{1, "1-12", false, {}, "ParseOutPages - 6 - "},
                      RangeCase{1, "1,,2", false, {}, "ParseOutPages - 5 - "},
                      RangeCase{1, "1,", false, {}, "ParseOutPages - 5 - "},
                      RangeCase{1, "5-", false, {}, "ParseOutPages - 5 - "},
                      RangeCase{1, "-5", false, {}, "ParseOutPages - 5 - "},
                      RangeCase{1, "40000", false, {}, "ParseOutPages - 5 - "},
                      RangeCase{1, "x", false, {}, "ParseOutPages - 5 - "},
                      // A start number near the end of the range overflows, it never wraps.
                      RangeCase{-2147483647 - 1, "1", false, {}, "ParseOutPages - 6 - Overflow"},
                      RangeCase{-2147483000, "1000", false, {}, "ParseOutPages - 6 - Overflow"}));

} // namespace
} // namespace kolt::testing
