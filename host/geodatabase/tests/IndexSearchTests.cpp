// GeoPackage rectangle searches that ask the table's R-tree directly give what the store's
// own spatial filter gives, row for row and in the same order, inside edit sessions too, and
// leave the work to the store whenever no R-tree can be asked.
#include "Fixtures.h"

#include "host/geodatabase/SpatialIndexQuery.h"

#include <algorithm>
#include <cstdlib>

using namespace gdbtest;
namespace detail = host::geodatabase::detail;

namespace {

// A row as a search hands it out: id and page.
using Hit = std::pair<int, std::string>;

std::vector<Hit> hits(IHostFeatureClass* fc, const std::string& where, IHostGeometry* box) {
    auto sf = host::geodatabase::createSpatialFilter();
    sf->setGeometry(box);
    sf->setSpatialRel(host::geodatabase::SpatialRelIntersects);
    sf->setGeometryField(fc->shapeFieldName());
    sf.as<IHostQueryFilter>()->setWhereClause(where);
    std::vector<Hit> out;
    auto cursor = fc->search(sf.as<IHostQueryFilter>().get(), false);
    while (auto f = cursor->nextFeature())
        out.emplace_back(f->oid(), f->value(f->fields()->findField("PAGE")).toText());
    return out;
}

struct StoreFilterOnly {
    StoreFilterOnly() { detail::setSpatialIndexQueries(false); }
    ~StoreFilterOnly() { detail::setSpatialIndexQueries(true); }
};

// The same search with R-tree queries allowed and through the store's filter alone; expects
// both to agree, and the R-tree asked once when indexed (a box holding the whole table is
// left to the store, which then reads in storage order).
std::vector<Hit> bothWays(IHostFeatureClass* fc, const std::string& where, IHostGeometry* box,
                          bool indexed = true) {
    std::uint64_t before = detail::spatialIndexSearchCount();
    std::vector<Hit> direct = hits(fc, where, box);
    EXPECT_EQ(detail::spatialIndexSearchCount(), before + (indexed ? 1 : 0));
    std::vector<Hit> store;
    {
        StoreFilterOnly off;
        store = hits(fc, where, box);
    }
    EXPECT_EQ(direct, store);
    return direct;
}

// Square i of a 10 x 10 block of 10-unit squares, placed in a scrambled order so the ids
// follow no spatial order.
ComPtr<IHostGeometry> scrambledSquare(int i) {
    int cell = (i * 37) % 100;
    double x = (cell % 10) * 10.0, y = (cell / 10) * 10.0;
    return rect(x, y, x + 10, y + 10);
}

class IndexSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ws = makeWorkspace(Store::GeoPackage, dir); }
    void TearDown() override {
        if (auto edit = ws.as<IHostWorkspaceEdit>(); edit && edit->isBeingEdited())
            edit->stopEditing(false);
    }
    ComPtr<IHostFeatureClass> makeClass(const std::string& name) {
        return ws.as<IHostFeatureWorkspace>()->createFeatureClass(name, gridFields().get(), nullptr,
                                                                  nullptr, 1, "SHAPE", "");
    }
    // Squares first..last-1, page "S<i>", NUM i.
    void addSquares(IHostFeatureClass* fc, int first, int last) {
        auto cursor = fc->insert(true);
        auto buffer = fc->createFeatureBuffer();
        for (int i = first; i < last; ++i)
            insertFeature(cursor.get(), buffer.get(), scrambledSquare(i).get(),
                          "S" + std::to_string(i), i, 0);
        cursor->flush();
    }
    TemporaryFolder dir;
    ComPtr<IHostWorkspace> ws;
};

} // namespace

TEST_F(IndexSearchTest, SameRowsInTheSameOrderAsTheStoreFilter) {
    auto fc = makeClass("squares");
    addSquares(fc.get(), 0, 100);
    // Gaps in the ids.
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    std::string where = "NUM = 3";
    for (int i = 10; i < 70; i += 7)
        where += " OR NUM = " + std::to_string(i);
    auto every7th = host::geodatabase::createQueryFilter();
    every7th->setWhereClause(where);
    fc.as<IHostTable>()->deleteSearchedRows(every7th.get());
    edit->stopEditing(true);

    struct Case {
        const char* what;
        const char* where;
        ComPtr<IHostGeometry> box;
        size_t count; // rows found
        bool indexed = true;
    };
    const Case cases[] = {
        // All but the outer ring of squares meets (11 11)-(89 89), less the deleted.
        {"most of the block", "", rect(11, 11, 89, 89), 57},
        {"where and box", "NUM < 50", rect(11, 11, 89, 89), 28},
        // Squares meeting (40 40)-(60 60), edges and corners included, less the deleted.
        {"touching edges", "", rect(40, 40, 60, 60), 16 - 1},
        {"box hitting nothing", "", rect(200, 200, 300, 300), 0},
        {"just above the block", "", rect(1, 100.5, 9, 101), 0},
        {"the whole block", "", rect(-5, -5, 105, 105), 90, false},
        {"where and the whole block", "NUM < 50", rect(-5, -5, 105, 105), 43, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = bothWays(fc.get(), c.where, c.box.get(), c.indexed);
        EXPECT_EQ(found.size(), c.count);
        // Through the index the order is the R-tree's, not the ids': the comparison above
        // checks something.
        if (c.indexed && c.count > 20) {
            EXPECT_FALSE(std::is_sorted(found.begin(), found.end()));
        }
    }

    auto empty = makeClass("nothing");
    EXPECT_TRUE(bothWays(empty.get(), "", rect(-5, -5, 105, 105).get()).empty());
}

TEST_F(IndexSearchTest, EditSessionsSeeTheirOwnInsertsAndDeletes) {
    auto fc = makeClass("squares");
    addSquares(fc.get(), 0, 10);
    auto block = rect(0.5, 0.5, 99.5, 99.5); // every square, the extent not held
    ASSERT_EQ(bothWays(fc.get(), "", block.get()).size(), 10u);
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    // Past the count at which the store starts keeping new R-tree entries in memory.
    addSquares(fc.get(), 10, 100);
    addSquares(fc.get(), 100, 260);
    EXPECT_EQ(bothWays(fc.get(), "", block.get()).size(), 260u);
    EXPECT_EQ(bothWays(fc.get(), "NUM >= 250", block.get()).size(), 10u);

    auto cursor = fc->update(nullptr, false);
    while (auto f = cursor->nextFeature())
        if (f->value(f->fields()->findField("NUM")).toInt32() % 2 == 0)
            cursor->deleteFeature();
    cursor = nullptr;
    auto left = bothWays(fc.get(), "", block.get());
    EXPECT_EQ(left.size(), 130u);
    for (auto& [id, page] : left)
        EXPECT_EQ(std::stoi(page.substr(1)) % 2, 1) << page;

    // An operation rolled back: what it added is gone, whichever way the search goes.
    edit->startEditOperation();
    addSquares(fc.get(), 300, 310);
    edit->abortEditOperation();
    EXPECT_EQ(hits(fc.get(), "", block.get()).size(), 130u);
    edit->stopEditing(true);
    EXPECT_EQ(bothWays(fc.get(), "", block.get()).size(), 130u);
}

// The store's filter answers when the table has no R-tree to ask, and for shapefiles.
TEST(IndexSearchFallback, NoRtreeOrNoGeoPackage) {
    const char* drops[] = {"SELECT DisableSpatialIndex('squares', 'SHAPE')",
                           "DROP TABLE rtree_squares_SHAPE"};
    for (const char* drop : drops) {
        SCOPED_TRACE(drop);
        TemporaryFolder dir;
        std::string path;
        {
            auto ws = makeWorkspace(Store::GeoPackage, dir);
            path = ws->pathName();
            makeGrid(ws.get(), "squares");
        }
        std::string command =
            std::string("ogrinfo -q ") + path + " -sql \"" + drop + "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        auto ws = host::geodatabase::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
        auto fc = ws.as<IHostFeatureWorkspace>()->openFeatureClass("squares");
        std::uint64_t before = detail::spatialIndexSearchCount();
        EXPECT_EQ(search(fc.get(), "", rect(150, 150, 250, 160).get()),
                  (std::set<std::string>{"B2", "B3"}));
        EXPECT_EQ(detail::spatialIndexSearchCount(), before);
    }
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::Folder, dir);
    auto fc = makeGrid(ws.get(), "squares");
    std::uint64_t before = detail::spatialIndexSearchCount();
    EXPECT_EQ(search(fc.get(), "", rect(150, 150, 250, 160).get()),
              (std::set<std::string>{"B2", "B3"}));
    EXPECT_EQ(detail::spatialIndexSearchCount(), before);
}
