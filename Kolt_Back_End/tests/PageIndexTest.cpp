// IndexPage over a small street layer in a GeoPackage made by code: the distinct values of a
// field under a page's tile, in character-code order, and the refusals for bad input.
#include "BackEndLibrary.h"

#include "Kolt_Back_End/IOruMapPage.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/framework/ScriptedUi.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

using host::ComPtr;
using host::com::Bstr;
using host::com::Variant;
using host::testing::DocumentBuilder;

namespace {

using Box = std::array<double, 4>;

// Streets over a 3 x 3 grid of 100-unit tiles; A1 is the tile (0, 0)-(100, 100).
class KoltPageIndex : public kolt::testing::BackEndTest {
protected:
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    // Uses the folder's path, so it has to be declared after the folder. Members are destroyed in
    // reverse order, which lets the layer and the builder go before the folder does.
    DocumentBuilder builder{folder.path()};
    ComPtr<IFeatureLayer> streets;

    void SetUp() override {
        auto frame = builder.mainFrame("Detail");
        builder.addTileGrid(frame, "city", "Tiles", 3, 3, 100);
        struct Street {
            std::vector<std::pair<double, double>> line;
            Variant name;
            Variant number;
        };
        // The rows repeat on purpose: 9, 10 and 100 each occur more than once under A1, and "a" is
        // the name of two streets there. A list that did not drop duplicates would come out
        // longer.
        const Street rows[] = {
            {{{10, 50}, {250, 50}}, Variant("b"), Variant(std::int32_t(9))}, // A1, B1, C1
            {{{20, 20}, {80, 20}}, Variant("A"), Variant(std::int32_t(10))},
            {{{50, 10}, {50, 290}}, Variant("a"), Variant(std::int32_t(100))}, // A1, A2, A3
            {{{30, 70}, {60, 80}}, Variant("B"), Variant(std::int32_t(9))},
            {{{60, 60}, {90, 90}}, Variant("a"), Variant(std::int32_t(10))},
            {{{15, 85}, {25, 95}}, Variant::null(), Variant::null()},
            {{{100, 30}, {180, 30}}, Variant("Edge"), Variant(std::int32_t(100))}, // touches A1
            {{{220, 220}, {240, 280}}, Variant("Far"), Variant(std::int32_t(7))},  // C3
        };
        std::vector<host::testing::FeatureSpec> features;
        for (const auto& s : rows)
            features.push_back({DocumentBuilder::polyline(s.line), {s.name, s.number}});
        // The fields are listed in the same order as the values of each feature, name first and
        // then number.
        streets =
            builder.addLayer(frame, "city", "Streets", 3, {{"Name", 4}, {"Number", 1}}, features);
    }

    // A page over box (nothing: a page without a shape).
    ComPtr<IOruMapPage> page(std::optional<Box> box) {
        auto p = lib.create<IOruMapPage>(CLSID_OruMapPage);
        if (box) {
            auto shape = DocumentBuilder::rectangle((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
            // A borrowed pointer, needed because the setter takes the address of one; shape keeps
            // the polygon alive during the call.
            IHostPolygon* raw = shape.get();
            EXPECT_EQ(p->putref_PageShape(&raw), S_OK);
        }
        return p;
    }

    // The listed texts, or nothing when IndexPage returned no list.
    std::optional<std::vector<std::string>> index(IOruMapPage* p, IFeatureLayer* layer,
                                                  const std::string& field) {
        Bstr name(field);
        BSTR raw = name.get();
        // Starts as null so that a call that sets nothing can be recognised. No list and an empty
        // list are different answers: the first comes with a refusal, the second from a page that
        // no street crosses.
        IAutomationCollection* result = nullptr;
        EXPECT_EQ(p->IndexPage(&layer, &raw, &result), S_OK);
        if (!result)
            return std::nullopt;
        // Takes over the reference that the call handed out without adding another, so the list is
        // released once, at the end of this function.
        auto owned = ComPtr<IAutomationCollection>::attach(result);
        return host::com::collectionTexts(owned.get());
    }
};

using Texts = std::vector<std::string>;

TEST_F(KoltPageIndex, ListsTheDistinctValuesUnderThePageInCharacterCodeOrder) {
    // Numbers are sorted as texts: "10" is the beginning of "100" and so comes first, and "9"
    // comes last because the character 9 sorts after 1. The street "Edge" starts at x = 100, right
    // on A1's border, and counts for A1 as well as for the tile beside it.
    const struct {
        const char* what;
        Box tile;
        const char* field;
        Texts expected;
    } cases[] = {
        // Case differs, so does the value; upper case sorts first; the null adds nothing;
        // the street touching the tile's edge counts.
        {"names under A1", {0, 0, 100, 100}, "Name", {"A", "B", "Edge", "a", "b"}},
        {"numbers as texts", {0, 0, 100, 100}, "Number", {"10", "100", "9"}},
        {"field name in another case", {100, 0, 200, 100}, "nAME", {"Edge", "b"}},
        {"a page nothing crosses", {200, 100, 300, 200}, "Name", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = page(c.tile);
        // Comparing with a filled optional makes the last row strict: it needs an empty list, and
        // a missing one would fail.
        EXPECT_EQ(index(p.get(), streets.get(), c.field), std::optional<Texts>(c.expected));
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(KoltPageIndex, RefusesBadInputWithItsMessageAndNoList) {
    // Each row spoils one input and keeps the others good, so the message can be traced to that
    // input. A single blank is refused with the same text as an empty name, not looked up as a
    // field.
    const struct {
        const char* what;
        bool withLayer;
        bool withShape;
        const char* field;
        const char* message;
    } cases[] = {
        {"no layer", false, true, "Name",
         "You did not send a valid index layer to the IndexPage function!!"},
        {"empty field name", true, true, "",
         "You did not send a valid field name to the IndexPage function!!"},
        {"a single blank", true, true, " ",
         "You did not send a valid field name to the IndexPage function!!"},
        {"a field the layer lacks", true, true, "Missing",
         "Could not find field name in the index layer of the IndexPage function!!"},
        {"a page without a shape", true, false, "Name", "IOruMapPage_IndexPage - Object not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up across calls, so without this the second row would also see the first
        // one's.
        ui.clear();
        auto p = page(c.withShape ? std::optional<Box>(Box{0, 0, 100, 100}) : std::nullopt);
        // IndexPage returns S_OK for these refusals too, which the helper checks, so a caller can
        // tell them by the missing list and the message.
        EXPECT_EQ(index(p.get(), c.withLayer ? streets.get() : nullptr, c.field), std::nullopt);
        EXPECT_EQ(ui.messages(), Texts{c.message});
    }
    EXPECT_TRUE(ui.unanswered().empty());
}

} // namespace
