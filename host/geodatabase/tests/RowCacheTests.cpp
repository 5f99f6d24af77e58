// Rows kept from a spatial search asked for again and read to its end answer a later search of
// the same extent (in a folder also one inside it): exactly the rows, values and order a fresh
// search gives, never stale after a write, and copies a caller may change freely.
#include "Fixtures.h"

#include "host/geodatabase/RowCache.h"
#include "host/geodatabase/SpatialIndexQuery.h"

#include <functional>
#include <map>

using namespace gdbtest;
using host::geodatabase::createSpatialFilter;
using host::geometry::fromWkt;
namespace detail = host::geodatabase::detail;

namespace {

// A 30 x 30 field of 20-unit cells 20 apart (cell k at column k % 30, row k / 30), stored in
// a scrambled order: storage order is not the order of the cells on the ground, and a
// GeoPackage's R-tree holds more than one node, so its order is neither.
class RowCacheTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        ws = makeWorkspace(GetParam(), dir);
        cells = ws.as<IHostFeatureWorkspace>()->createFeatureClass(
            "cells", gridFields().get(), nullptr, nullptr, 1, "SHAPE", "");
        auto cursor = cells->insert(true);
        auto buffer = cells->createFeatureBuffer();
        for (int i = 0; i < kCells; ++i) {
            int k = (i * 7) % kCells;
            double x = (k % 30) * 40.0, y = (k / 30) * 40.0;
            insertFeature(cursor.get(), buffer.get(), rect(x, y, x + 20, y + 20).get(),
                          "C" + std::to_string(k), k % 3, k * 0.5);
        }
        cursor->flush();
    }
    void TearDown() override {
        detail::setRowCacheBudget(budget);
        if (auto edit = ws.as<IHostWorkspaceEdit>(); edit && edit->isBeingEdited())
            edit->stopEditing(false);
    }

    static ComPtr<IHostGeometry> box(double x0, double y0, double x1, double y1) {
        return host::geometry::newEnvelope(x0, y0, x1, y1);
    }
    static ComPtr<IHostQueryFilter> filterOf(const ComPtr<IHostGeometry>& g,
                                             const std::string& where = "", int relation = 1) {
        auto f = createSpatialFilter();
        f->setGeometry(g.get());
        f->setSpatialRel(relation);
        f->setWhereClause(where);
        return f.as<IHostQueryFilter>();
    }
    // Each row a search gives, as "oid PAGE NUM", in the order given.
    std::vector<std::string> walk(IHostQueryFilter* filter) {
        std::vector<std::string> out;
        auto cursor = cells->search(filter, true);
        while (auto f = cursor->nextFeature())
            out.push_back(std::to_string(f->oid()) + " " +
                          f->value(cells->findField("PAGE")).toText() + " " +
                          f->value(cells->findField("NUM")).toText());
        return out;
    }
    // What a search gives with nothing kept, leaving nothing kept behind.
    std::vector<std::string> fresh(IHostQueryFilter* filter) {
        detail::setRowCacheBudget(0);
        auto out = walk(filter);
        detail::setRowCacheBudget(budget);
        return out;
    }
    // Drops what the workspace keeps (a change does).
    void change() {
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        edit->stopEditing(false);
    }
    // Drops what the workspace keeps and remembers of the table's searches.
    void forget() {
        change();
        cells = nullptr;
        cells = ws.as<IHostFeatureWorkspace>()->openFeatureClass("cells");
    }
    // Asked for a second time, so the search is kept.
    void walkTwice(IHostQueryFilter* filter) {
        walk(filter);
        walk(filter);
    }
    // Whether the search was answered from kept rows.
    bool served(const std::function<void()>& search) {
        auto before = detail::rowCacheServed();
        search();
        return detail::rowCacheServed() != before;
    }
    ComPtr<IHostFeature> byPage(const std::string& page) {
        auto filter = host::geodatabase::createQueryFilter();
        filter->setWhereClause("PAGE = '" + page + "'");
        return cells->search(filter.get(), false)->nextFeature();
    }

    static constexpr int kCells = 900;
    const size_t budget = detail::rowCacheBudget();
    TemporaryFolder dir;
    ComPtr<IHostWorkspace> ws;
    ComPtr<IHostFeatureClass> cells;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, RowCacheTest, ::testing::Values(Store::GeoPackage, Store::Folder),
                         [](const auto& info) { return std::string(storeName(info.param)); });

TEST_P(RowCacheTest, SearchesInsideAKeptOneGiveWhatAFreshSearchGives) {
    enum Served { Never, Always, InAFolder };
    struct Case {
        const char* name;
        ComPtr<IHostGeometry> outer;
        std::string outerWhere;
        ComPtr<IHostGeometry> inner;
        std::string innerWhere;
        int relation; // of the inner search
        Served served;
    };
    auto env = box;
    const std::vector<Case> cases = {
        {"the same extent", env(0, 0, 180, 180), "", env(0, 0, 180, 180), "", 1, Always},
        {"a triangle of that envelope", env(0, 0, 180, 180), "",
         fromWkt("POLYGON ((0 0,180 0,0 180,0 0))"), "", 1, Always},
        {"touching that envelope", env(20, 20, 120, 120), "", rect(20, 20, 120, 120), "", 4,
         Always},
        {"the same where clause", env(0, 0, 180, 180), "NUM = 1", env(0, 0, 180, 180), "NUM = 1", 1,
         Always},
        {"an extent inside", env(0, 0, 180, 180), "", env(30, 10, 125, 110), "", 1, InAFolder},
        {"its edges on cells' edges", env(0, 0, 180, 180), "", env(40, 40, 100, 100), "", 1,
         InAFolder},
        {"a triangle inside", env(0, 0, 180, 180), "",
         fromWkt("POLYGON ((10 10,170 10,10 170,10 10))"), "", 1, InAFolder},
        {"inside, the same where clause", env(-10, -10, 200, 200), "NUM = 1", env(0, 0, 100, 100),
         "NUM = 1", 1, InAFolder},
        // A GeoPackage reads the whole layer in storage order, the part by its R-tree.
        {"kept from the whole layer", env(-10, -10, 1300, 1300), "", env(300, 200, 700, 900), "", 1,
         InAFolder},
        {"sticking out", env(0, 0, 100, 100), "", env(50, 50, 150, 150), "", 1, Never},
        {"another where clause", env(0, 0, 180, 180), "NUM = 1", env(0, 0, 180, 180), "NUM = 2", 1,
         Never},
        {"a where clause added", env(0, 0, 180, 180), "", env(0, 0, 180, 180), "NUM = 2", 1, Never},
        {"kept from a triangle", fromWkt("POLYGON ((-10 -10,400 -10,-10 400,-10 -10))"), "",
         env(0, 0, 20, 20), "", 1, Never},
    };
    for (const Case& c : cases) {
        forget();
        auto inner = filterOf(c.inner, c.innerWhere, c.relation);
        auto expected = fresh(inner.get());
        ASSERT_FALSE(expected.empty()) << c.name;
        walkTwice(filterOf(c.outer, c.outerWhere).get());
        std::vector<std::string> got;
        bool wanted = c.served == Always || (c.served == InAFolder && GetParam() == Store::Folder);
        EXPECT_EQ(served([&] { got = walk(inner.get()); }), wanted) << c.name;
        EXPECT_EQ(got, expected) << c.name;
    }
}

// A search's rows are kept only when it was asked for before (with the same where clause and
// sub-fields, of the same envelope or, in a folder, one around it) among the table's last four
// searches, and served from the next one on.
TEST_P(RowCacheTest, SearchesAskedForAgainAreKept) {
    auto at = [](ComPtr<IHostGeometry> g, const std::string& where = "",
                 const std::string& subFields = "") {
        auto f = filterOf(g, where);
        if (!subFields.empty())
            f->setSubFields(subFields);
        return f;
    };
    // Disjoint squares A to E, a inside A; Aw and As are A with a where clause, sub-fields.
    const std::map<std::string, ComPtr<IHostQueryFilter>> searches = {
        {"A", at(box(0, 0, 180, 180))},
        {"B", at(box(400, 0, 580, 180))},
        {"C", at(box(0, 400, 180, 580))},
        {"D", at(box(400, 400, 580, 580))},
        {"E", at(box(800, 800, 980, 980))},
        {"a", at(box(20, 20, 100, 100))},
        {"Aw", at(box(0, 0, 180, 180), "NUM = 1")},
        {"As", at(box(0, 0, 180, 180), "", "PAGE,NUM")},
    };
    struct Case {
        const char* name;
        std::vector<std::string> steps; // searches, or W: a change
        std::string served;             // per step: + served, - searched afresh, . a change
        std::string servedInAFolder = "";
    };
    const std::vector<Case> cases = {
        {"asked for once, twice, three times", {"A", "A", "A", "A"}, "--++"},
        {"an overview and a detail moving each page",
         {"A", "B", "A", "C", "A", "D", "A", "E", "A"},
         "----+-+-+"},
        {"a detail moving each page", {"A", "B", "C", "D", "E"}, "-----"},
        {"another where clause", {"A", "Aw", "Aw", "Aw"}, "---+"},
        {"other sub-fields", {"A", "As", "As", "As"}, "---+"},
        {"inside one asked for", {"A", "a", "a"}, "---", "--+"},
        {"around one asked for", {"a", "A", "A"}, "---"},
        {"kept afresh after a change", {"A", "A", "W", "A", "A"}, "--.-+"},
        {"asked for among three others", {"A", "B", "C", "D", "A", "A"}, "-----+"},
        {"forgotten after four others", {"A", "B", "C", "D", "E", "A", "A"}, "-------"},
        {"remembered while served",
         {"A", "A", "B", "C", "A", "D", "E", "W", "A", "A"},
         "----+--.-+"},
    };
    for (const Case& c : cases) {
        forget();
        const std::string& want = GetParam() == Store::Folder && !c.servedInAFolder.empty()
                                      ? c.servedInAFolder
                                      : c.served;
        ASSERT_EQ(want.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i] == "W") {
                change();
                continue;
            }
            IHostQueryFilter* filter = searches.at(c.steps[i]).get();
            auto expected = fresh(filter);
            std::vector<std::string> got;
            EXPECT_EQ(served([&] { got = walk(filter); }), want[i] == '+') << c.name << " " << i;
            EXPECT_EQ(got, expected) << c.name << " " << i;
        }
    }
}

// Only a search asked for before, read to its end, whole within the budget, is kept.
TEST_P(RowCacheTest, OnlyWholeSearchesAreKept) {
    auto outer = filterOf(box(0, 0, 180, 180));
    auto inner = filterOf(box(0, 0, 180, 180));
    struct Case {
        const char* name;
        std::function<void()> readOuter;
        bool served;
    };
    const std::vector<Case> cases = {
        {"read to its end", [&] { walk(outer.get()); }, true},
        {"left part way", [&] { EXPECT_TRUE(cells->search(outer.get(), true)->nextFeature()); },
         false},
        {"read to its end as another search began",
         [&] {
             auto cursor = cells->search(outer.get(), true);
             EXPECT_TRUE(cursor->nextFeature());
             EXPECT_EQ(cells->featureCount(nullptr), kCells);
             int rest = 0;
             while (cursor->nextFeature())
                 ++rest;
             EXPECT_EQ(rest, 24);
         },
         true},
        {"too big for the budget",
         [&] {
             detail::setRowCacheBudget(1000);
             walk(outer.get());
             detail::setRowCacheBudget(budget);
         },
         false},
    };
    auto expected = fresh(inner.get());
    for (const Case& c : cases) {
        forget();
        walk(outer.get());
        c.readOuter();
        std::vector<std::string> got;
        EXPECT_EQ(served([&] { got = walk(inner.get()); }), c.served) << c.name;
        EXPECT_EQ(got, expected) << c.name;
    }
}

// Whatever is written between two searches, the second shows it.
TEST_P(RowCacheTest, WritesBetweenSearchesAreSeen) {
    auto edit = ws.as<IHostWorkspaceEdit>();
    const int num = cells->findField("NUM");
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void()> after = [] {}; // once the second search was made
    };
    const std::vector<Case> cases = {
        {"a row inserted",
         [&] {
             insertFeature(cells->insert(false).get(), cells->createFeatureBuffer().get(),
                           rect(45, 45, 55, 55).get(), "NEW", 1, 0);
         }},
        {"rows inserted through a buffered cursor",
         [&] {
             auto cursor = cells->insert(true);
             insertFeature(cursor.get(), cells->createFeatureBuffer().get(),
                           rect(85, 85, 95, 95).get(), "BUF", 1, 0);
         }},
        {"a value stored",
         [&] {
             auto row = byPage("C31");
             row->setValue(num, Variant(9));
             row->store();
         }},
        {"a shape moved out",
         [&] {
             auto row = byPage("C32");
             row->setShape(rect(500, 500, 510, 510).get());
             row->store();
         }},
        {"a row deleted",
         [&] {
             edit->startEditing(false);
             byPage("C61")->deleteRow();
         },
         [&] { edit->stopEditing(true); }},
        {"a change discarded",
         [&] {
             // Kept while the session held the change, searched after it was discarded.
             edit->startEditing(false);
             auto row = byPage("C62");
             row->setValue(num, Variant(7));
             row->store();
             walk(filterOf(box(0, 0, 180, 180)).get());
             edit->stopEditing(false);
         }},
        {"an operation undone",
         [&] {
             edit->startEditing(false);
             edit->startEditOperation();
             auto row = byPage("C31");
             row->setValue(num, Variant(8));
             row->store();
             walk(filterOf(box(0, 0, 180, 180)).get());
             edit->abortEditOperation();
         },
         [&] { edit->stopEditing(true); }},
    };
    auto outer = filterOf(box(0, 0, 180, 180));
    auto inner = filterOf(box(0, 0, 180, 180));
    for (const Case& c : cases) {
        walkTwice(outer.get());
        ASSERT_TRUE(served([&] { walk(outer.get()); })) << c.name;
        c.write();
        std::vector<std::string> got;
        EXPECT_FALSE(served([&] { got = walk(inner.get()); })) << c.name;
        EXPECT_EQ(got, fresh(inner.get())) << c.name;
        c.after();
    }
    EXPECT_EQ(fresh(filterOf(box(44, 44, 56, 56)).get()).size(), 2u);
}

// A row handed out is the caller's: changing it, its shape in place included, leaves the
// kept rows as they were, whether the search handing it out was being kept or was served.
TEST_P(RowCacheTest, HandedOutRowsAreCopies) {
    auto outer = filterOf(box(0, 0, 100, 100));
    auto inner = filterOf(box(0, 0, 100, 100));
    auto expected = fresh(inner.get());
    auto change = [&](IHostQueryFilter* filter) {
        auto cursor = cells->search(filter, true);
        while (auto f = cursor->nextFeature()) {
            f->setValue(cells->findField("PAGE"), Variant("CHANGED"));
            f->setValue(cells->findField("NUM"), Variant(99));
            f->shape().as<IHostTransform>()->move(1000, 1000);
        }
    };
    auto shape = [&](IHostQueryFilter* f) {
        return cells->search(f, true)->nextFeature()->extent()->xMin();
    };
    walk(outer.get());
    for (bool whileKept : {true, false}) {
        std::vector<std::string> got;
        EXPECT_NE(served([&] { change(whileKept ? outer.get() : inner.get()); }), whileKept);
        EXPECT_TRUE(served([&] { got = walk(inner.get()); }));
        EXPECT_EQ(got, expected) << whileKept;
        EXPECT_LT(shape(inner.get()), 100) << whileKept;
    }

    // A served row inserted as a buffer, while another served search is still to be walked:
    // the insert writes a copy, the walk gives the kept rows as they were.
    auto later = cells->search(inner.get(), true);
    auto row = cells->search(inner.get(), true)->nextFeature();
    ASSERT_TRUE(row);
    auto inserter = cells->insert(false);
    inserter->insertFeature(row.as<IHostFeatureBuffer>().get());
    EXPECT_EQ(row->oid(), std::stoi(expected.front()));
    std::vector<std::string> walked;
    while (auto f = later->nextFeature())
        walked.push_back(std::to_string(f->oid()) + " " +
                         f->value(cells->findField("PAGE")).toText() + " " +
                         f->value(cells->findField("NUM")).toText());
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(fresh(inner.get()).size(), expected.size() + 1);
}

// A table closed, removed and made again under its name is searched afresh.
TEST_P(RowCacheTest, ATableMadeAgainIsSearchedAfresh) {
    auto outer = filterOf(box(0, 0, 180, 180));
    walkTwice(outer.get());
    ASSERT_TRUE(served([&] { walk(outer.get()); }));
    cells = nullptr;
    auto fws = ws.as<IHostFeatureWorkspace>();
    fws->deleteDataset("cells");
    cells = fws->createFeatureClass("cells", gridFields().get(), nullptr, nullptr, 1, "SHAPE", "");
    insertFeature(cells->insert(false).get(), cells->createFeatureBuffer().get(),
                  rect(50, 50, 60, 60).get(), "NEW", 4, 0);
    std::vector<std::string> got;
    EXPECT_FALSE(served([&] { got = walk(outer.get()); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("NEW 4"), std::string::npos);
}

// Another program writes to the store (GDAL's own tool, in a process of its own) while this
// one keeps searching: the next search shows what it wrote, whether rows of that search were
// kept or not, through the R-tree as through the store's own filter, and so does the table's
// count. A GeoPackage is written as this store leaves it (a rollback journal), then with a
// write-ahead log, as other programs often leave it.
TEST_P(RowCacheTest, AnotherProgramsWritesAreSeen) {
    const bool folder = GetParam() == Store::Folder;
    const std::string shape = folder ? "GEOMETRY" : "SHAPE";
    auto write = [&](const std::string& sql) {
        std::string out =
            run("ogrinfo -q " + std::string(folder ? "-dialect SQLite " : "") +
                (folder ? dir.file("cells.shp") : dir.file("data.gpkg")) + " -sql \"" + sql + "\"");
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    };
    // The NUM of the page's row a search found, "none" when it found none.
    auto numOf = [](const std::vector<std::string>& rows, const std::string& page) {
        for (const std::string& r : rows)
            if (r.find(" " + page + " ") != std::string::npos)
                return r.substr(r.rfind(' ') + 1);
        return std::string("none");
    };
    struct Case {
        const char* name;
        std::string sql;
        std::string page, num; // what a search of the box finds of the page then
    };
    // Pages C0-C4, C30-C34, C60-C64 ... lie in the box, C899 far outside.
    auto cases = [&](int pass) -> std::vector<Case> {
        auto page = [&](int k) { return "C" + std::to_string(k + pass); };
        return {
            {"a value updated", "UPDATE cells SET NUM = 9 WHERE PAGE = '" + page(30) + "'",
             page(30), "9"},
            {"a row deleted", "DELETE FROM cells WHERE PAGE = '" + page(60) + "'", page(60),
             "none"},
            {"a row added",
             "INSERT INTO cells (" + shape + ", PAGE, NUM, VAL) SELECT " + shape + ", 'N" +
                 page(0) + "', 7, 0 FROM cells WHERE PAGE = '" + page(90) + "'",
             "N" + page(0), "7"},
            {"a shape moved out",
             "UPDATE cells SET " + shape + " = (SELECT " + shape +
                 " FROM cells WHERE PAGE = 'C899') WHERE PAGE = '" + page(120) + "'",
             page(120), "none"},
        };
    };
    auto inBox = filterOf(box(0, 0, 180, 180));
    for (int pass = 0; pass < (folder ? 1 : 2); ++pass) {
        if (pass == 1)
            write("PRAGMA journal_mode=WAL");
        for (const Case& c : cases(pass)) {
            walkTwice(inBox.get());
            ASSERT_TRUE(served([&] { walk(inBox.get()); })) << c.name;
            write(c.sql);
            std::vector<std::string> got;
            EXPECT_FALSE(served([&] { got = walk(inBox.get()); })) << pass << " " << c.name;
            EXPECT_EQ(numOf(got, c.page), c.num) << pass << " " << c.name;
            auto asked = detail::spatialIndexSearchCount();
            auto again = fresh(inBox.get());
            EXPECT_EQ(numOf(again, c.page), c.num) << pass << " " << c.name;
            EXPECT_EQ(detail::spatialIndexSearchCount() != asked, !folder); // by the R-tree
            detail::setSpatialIndexQueries(false);
            EXPECT_EQ(again, fresh(inBox.get())) << pass << " " << c.name;
            detail::setSpatialIndexQueries(true);
            // And the table's count is that of its rows.
            int rows = 0;
            for (auto all = cells->search(nullptr, true); all->nextFeature();)
                ++rows;
            EXPECT_EQ(cells->featureCount(nullptr), rows) << pass << " " << c.name;
        }
    }
}
