// Searches read each row once: rectangles decided without GEOS agree with it, rows read
// ahead never hide a later change, and query references are reused safely.
#include "Fixtures.h"

#include <functional>

using namespace gdbtest;
using host::geodatabase::createQueryFilter;
using host::geodatabase::createSpatialFilter;
using host::geometry::fromWkt;

namespace {

class SearchTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override { ws = makeWorkspace(GetParam(), dir); }
    void TearDown() override {
        if (auto edit = ws.as<IHostWorkspaceEdit>(); edit && edit->isBeingEdited())
            edit->stopEditing(false);
    }
    ComPtr<IHostFeatureClass> makeClass(const std::string& name, int geometryType) {
        return ws.as<IHostFeatureWorkspace>()->createFeatureClass(
            name, gridFields(geometryType).get(), nullptr, nullptr, 1, "SHAPE", "");
    }
    // The value of NUM for each page the cursor gives.
    static std::map<std::string, int> numbers(IHostFeatureCursor* cursor) {
        std::map<std::string, int> out;
        while (auto f = cursor->nextFeature())
            out[f->value(f->fields()->findField("PAGE")).toText()] =
                f->value(f->fields()->findField("NUM")).toInt32();
        return out;
    }

    TemporaryFolder dir;
    ComPtr<IHostWorkspace> ws;
};

struct Candidate {
    const char* name; // at most 10 characters: it goes into PAGE
    const char* wkt;
    bool meets; // intersects the square (100 100, 200 200)
};

const Candidate kCandidates[] = {
    {"inside", "POLYGON ((120 120,120 130,130 130,130 120,120 120))", true},
    {"around", "POLYGON ((0 0,0 300,300 300,300 0,0 0))", true},
    {"in a hole", "POLYGON ((0 0,0 300,300 300,300 0,0 0),(50 50,50 250,250 250,250 50,50 50))",
     false},
    // Its box covers the square's corner, the shape does not.
    {"L shape", "POLYGON ((0 0,0 250,90 250,90 90,250 90,250 0,0 0))", false},
    {"on edge", "POLYGON ((200 120,200 180,260 180,260 120,200 120))", true},
    {"apart", "POLYGON ((200.001 120,200.001 180,260 180,260 120,200.001 120))", false},
    {"within tol",
     "POLYGON ((200.0000000001 120,200.0000000001 180,260 180,260 120,200.0000000001 120))", true},
    {"two parts",
     "MULTIPOLYGON (((500 500,500 600,600 600,600 500,500 500)),"
     "((150 150,150 160,160 160,160 150,150 150)))",
     true},
    {"crossing", "LINESTRING (50 150,250 160)", true}, // no vertex inside
    {"past corner", "LINESTRING (190 250,250 190)", false},
    {"to corner", "LINESTRING (250 250,200 200)", true},
    {"pt inside", "POINT (150 150)", true},
    {"pt outside", "POINT (99 150)", false},
    {"pt corner", "POINT (100 100)", true},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, SearchTest, ::testing::Values(Store::GeoPackage, Store::Folder),
                         [](const auto& info) { return std::string(storeName(info.param)); });

TEST_P(SearchTest, RectanglesAgreeWithTheGeneralTest) {
    std::map<char, ComPtr<IHostFeatureClass>> classes = {
        {'P', makeClass("areas", 4)}, {'L', makeClass("lines", 3)}, {'O', makeClass("points", 1)}};
    std::map<char, std::set<std::string>> expected;
    for (const Candidate& c : kCandidates) {
        char kind = std::string(c.wkt).rfind("POINT", 0) == 0  ? 'O'
                    : std::string(c.wkt).rfind("LINE", 0) == 0 ? 'L'
                                                               : 'P';
        auto& fc = classes[kind];
        insertFeature(fc->insert(false).get(), fc->createFeatureBuffer().get(),
                      fromWkt(c.wkt).get(), c.name, 0, 0);
        if (c.meets)
            expected[kind].insert(c.name);
    }
    // The square as a drawn extent, as its rectangle polygon, and with an extra vertex on
    // one side (no longer a plain rectangle, so every candidate goes to GEOS).
    const std::vector<std::pair<std::string, ComPtr<IHostGeometry>>> squares = {
        {"envelope", host::geometry::newEnvelope(100, 100, 200, 200)},
        {"rectangle", rect(100, 100, 200, 200)},
        {"six vertices", fromWkt("POLYGON ((100 100,100 200,200 200,200 100,150 100,100 100))")},
    };
    for (auto& [form, square] : squares)
        for (auto& [kind, fc] : classes)
            EXPECT_EQ(search(fc.get(), "", square.get()), expected[kind]) << form << " " << kind;
}

TEST_P(SearchTest, RowsReadAheadNeverHideALaterChange) {
    auto grid = makeGrid(ws.get());
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    auto byPage = [&](const std::string& page) {
        auto filter = createQueryFilter();
        filter->setWhereClause("PAGE = '" + page + "'");
        return grid->search(filter.get(), false)->nextFeature();
    };
    // Another row changed and one deleted while a search is under way: the rest of the walk
    // shows the change and skips the deleted row.
    auto cursor = grid->search(nullptr, false);
    auto first = cursor->nextFeature();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(grid->findField("PAGE")).toText(), "A1");
    auto b2 = byPage("B2");
    b2->setValue(grid->findField("NUM"), Variant(500));
    b2->store();
    byPage("C3")->deleteRow();
    auto rest = numbers(cursor.get());
    EXPECT_EQ(rest.size(), 7u);
    EXPECT_EQ(rest["B2"], 500);
    EXPECT_FALSE(rest.count("C3"));

    // A change undone after the search began: the walk shows the stored value again.
    edit->startEditOperation();
    auto a2 = byPage("A2");
    a2->setValue(grid->findField("NUM"), Variant(700));
    a2->store();
    auto during = grid->search(nullptr, false);
    edit->abortEditOperation();
    EXPECT_EQ(numbers(during.get())["A2"], 2);
}

TEST_P(SearchTest, QueryReferencesAreReusedOnlyForTheSameSystem) {
    auto grid = makeGrid(ws.get());
    auto geographic = host::geometry::spatialReferenceFromEpsg(4326);
    auto projected = host::geometry::spatialReferenceFromEpsg(32633);
    auto inTile = [&](double x, double y, const ComPtr<IHostSpatialReference>& to) {
        auto g = rect(x + 10, y + 10, x + 90, y + 90);
        g->setSpatialReference(projected);
        auto out = host::geometry::copyAs<IHostGeometry>(g);
        if (to.get() != projected.get())
            out->project(to);
        return out;
    };
    // One reference object asked again and again, at different places, then others.
    EXPECT_EQ(search(grid.get(), "", inTile(100, 100, geographic).get()),
              std::set<std::string>{"B2"});
    EXPECT_EQ(search(grid.get(), "", inTile(0, 200, geographic).get()),
              std::set<std::string>{"C1"});
    EXPECT_EQ(search(grid.get(), "", inTile(200, 0, projected).get()), std::set<std::string>{"A3"});
    auto own = grid.as<IGeoDataset>()->spatialReference();
    auto g = rect(110, 10, 190, 90);
    g->setSpatialReference(own);
    EXPECT_EQ(search(grid.get(), "", g.get()), std::set<std::string>{"A2"});
    EXPECT_EQ(search(grid.get(), "", inTile(0, 0, geographic).get()), std::set<std::string>{"A1"});
}

TEST_P(SearchTest, StoredFeaturesGiveTheirShapeAsBinary) {
    auto grid = makeGrid(ws.get());
    auto filter = createQueryFilter();
    filter->setWhereClause("PAGE = 'B3'");
    auto feature = grid->search(filter.get(), false)->nextFeature();
    auto binary = feature.as<IHostFeatureShapeWkb>();
    ASSERT_TRUE(binary);
    auto wkb = binary->shapeWkb();
    ASSERT_FALSE(wkb.empty());
    auto read = host::geometry::fromWkb(wkb.data(), wkb.size());
    auto shape = feature->shape();
    EXPECT_EQ(host::geometry::toWkt(read.get()), host::geometry::toWkt(shape.get()));
    // Once the shape is out it may change in place: the binary form is no longer offered.
    shape.as<IHostTransform>()->move(5, 0);
    EXPECT_TRUE(binary->shapeWkb().empty());
}

// Quoted dates find the rows of a date field, in either form the system reads.
TEST_P(SearchTest, DateFieldsCompareWithQuotedDates) {
    auto fields = gridFields();
    fields.as<IHostFieldsEdit>()->addField(field("DAY", host::geodatabase::FieldTypeDate).get());
    auto fc = ws.as<IHostFeatureWorkspace>()->createFeatureClass("days", fields.get(), nullptr,
                                                                 nullptr, 1, "SHAPE", "");
    auto cursor = fc->insert(true);
    auto buffer = fc->createFeatureBuffer();
    int day = buffer->fields()->findField("DAY");
    for (int d : {1, 2}) {
        buffer->setValue(day, Variant::date(host::com::makeDate(2020, 1, d)));
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, d, d).get(), "D" + std::to_string(d),
                      d, d);
    }
    cursor->flush();
    EXPECT_EQ(search(fc.get(), "DAY = '2020-01-01'"), std::set<std::string>{"D1"});
    EXPECT_EQ(search(fc.get(), "DAY = '01/02/2020'"), std::set<std::string>{"D2"});
    EXPECT_EQ(search(fc.get(), "DAY >= '2020-01-01' AND DAY < '1/2/2020'"),
              std::set<std::string>{"D1"});
}

// A search reads its layer as its cursor advances. Whatever else happens to the store
// between two steps (another search of the same table or of another, an insert, an update
// that takes a row out of the filter, a whole edit session rolled back), the walk gives the
// rows the search found when it was made, each once, in storage order.
TEST_P(SearchTest, SearchesWalkedInTurnsWithOtherWorkGiveWhatTheyFound) {
    auto grid = makeGrid(ws.get());
    auto other = makeGrid(ws.get(), "other");
    auto edit = ws.as<IHostWorkspaceEdit>();
    const int num = grid->findField("NUM");
    auto byPage = [&](const std::string& page) {
        auto filter = createQueryFilter();
        filter->setWhereClause("PAGE = '" + page + "'");
        return grid->search(filter.get(), false)->nextFeature();
    };
    auto below = [&](int n) {
        auto filter = createQueryFilter();
        filter->setWhereClause("NUM <= " + std::to_string(n));
        return grid->search(filter.get(), false);
    };
    struct Case {
        const char* name;
        std::function<void(int step)> between; // after each row of the walk
        std::vector<std::string> expected;     // pages walked, in order
        std::map<std::string, int> values;     // NUM as walked, where it changed
    };
    const std::vector<std::string> firstSix = {"A1", "A2", "A3", "B1", "B2", "B3"};
    const std::vector<Case> cases = {
        {"the same table searched",
         [&](int) { EXPECT_EQ(search(grid.get(), "", rect(110, 110, 190, 190).get()).size(), 1u); },
         firstSix,
         {}},
        {"another table searched and counted",
         [&](int) {
             EXPECT_EQ(pages(other->search(nullptr, false).get()).size(), 9u);
             EXPECT_EQ(grid->featureCount(nullptr), 9);
         },
         firstSix,
         {}},
        {"rows inserted",
         [&](int step) {
             insertFeature(grid->insert(false).get(), grid->createFeatureBuffer().get(),
                           rect(0, 0, 10, 10).get(), "NEW" + std::to_string(step), 0, 0);
         },
         firstSix,
         {}},
        {"a later row taken out of the filter",
         [&](int step) {
             if (step == 0) {
                 auto b3 = byPage("B3");
                 b3->setValue(num, Variant(600));
                 b3->store();
             }
         },
         firstSix,
         {{"B3", 600}}},
        {"an edit session rolled back",
         [&](int step) {
             if (step != 1)
                 return;
             edit->startEditing(false);
             auto b1 = byPage("B1");
             b1->setValue(num, Variant(400));
             b1->store();
             edit->stopEditing(false);
         },
         firstSix,
         {{"B1", 4}}},
    };
    for (const Case& c : cases) {
        auto cursor = below(6);
        std::vector<std::string> walked;
        std::map<std::string, int> values;
        int step = 0;
        while (auto f = cursor->nextFeature()) {
            walked.push_back(f->value(grid->findField("PAGE")).toText());
            values[walked.back()] = f->value(num).toInt32();
            c.between(step++);
        }
        EXPECT_EQ(walked, c.expected) << c.name;
        for (auto& [page, value] : c.values)
            EXPECT_EQ(values[page], value) << c.name << " " << page;
        EXPECT_FALSE(cursor->nextFeature()) << c.name;
        cursor = nullptr;
        // The store is as before: the grid whole again, with its values.
        auto filter = createQueryFilter();
        filter->setWhereClause("NUM = 0");
        edit->startEditing(false);
        grid.as<IHostTable>()->deleteSearchedRows(filter.get());
        edit->stopEditing(true);
        auto b3 = byPage("B3");
        b3->setValue(num, Variant(6));
        b3->store();
    }
}

// A cursor dropped part way, or read only to its first row, gives the layer back whole.
TEST_P(SearchTest, ACursorLeftPartWayGivesTheLayerBack) {
    auto grid = makeGrid(ws.get());
    auto square = rect(110, 110, 190, 190);
    {
        auto sf = createSpatialFilter();
        sf->setGeometry(rect(0, 0, 300, 150).get());
        auto cursor = grid->search(sf.as<IHostQueryFilter>().get(), false);
        ASSERT_TRUE(cursor->nextFeature());
        // Meanwhile the same layer counts and searches whole.
        EXPECT_EQ(grid->featureCount(nullptr), 9);
        EXPECT_EQ(search(grid.get(), "", square.get()), std::set<std::string>{"B2"});
        EXPECT_EQ(pages(cursor.get()).size(), 5u); // of six, one read
    }
    {
        auto cursor = grid->search(nullptr, false);
        ASSERT_TRUE(cursor->nextFeature());
    }
    EXPECT_EQ(grid->featureCount(nullptr), 9);
    EXPECT_EQ(pages(grid->search(nullptr, false).get()).size(), 9u);
}
