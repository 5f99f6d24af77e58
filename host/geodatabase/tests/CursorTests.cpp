// Searches, spatial relations, and insert / update / delete through cursors, on both stores.
#include "Fixtures.h"

using namespace gdbtest;
using host::geodatabase::createQueryFilter;
using host::geodatabase::createSpatialFilter;

// Runs each TEST_P below once per store, against a new workspace in its own folder holding a grid
// of nine tiles of 100 by 100 units. PAGE runs A1 to C3 and NUM 1 to 9, so B2 is number 5 and
// covers (100,100) to (200,200). Tests may change rows freely, as no other test sees them.
class StoreTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        ws = makeWorkspace(GetParam(), dir);
        grid = makeGrid(ws.get());
    }
    // Discards a session that a failed assertion or an exception left open, while the workspace
    // still exists. googletest calls TearDown after a failing test body too.
    void TearDown() override {
        if (auto edit = ws.as<IHostWorkspaceEdit>(); edit && edit->isBeingEdited())
            edit->stopEditing(false);
    }
    // Declared first so that it is destroyed last: the class and the workspace let go of their
    // files before the folder goes.
    TemporaryFolder dir;
    ComPtr<IHostWorkspace> ws;
    ComPtr<IHostFeatureClass> grid;
};

// The lambda turns the store into the suffix of the test name, so a failure tells which store it
// came from. googletest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Store::GeoPackage, Store::Folder),
                         [](const auto& info) { return std::string(storeName(info.param)); });

TEST_P(StoreTest, FieldsComeInOidShapeAttributeOrder) {
    auto f = grid->fields();
    // Two fixed columns, object id and shape, come before the three attributes. Later tests rely
    // on this when they read value(0) as the id.
    ASSERT_EQ(f->fieldCount(), 5);
    EXPECT_EQ(f->field(0)->type(), host::geodatabase::FieldTypeOID);
    EXPECT_EQ(f->field(1)->type(), host::geodatabase::FieldTypeGeometry);
    EXPECT_EQ(f->field(2)->name(), "PAGE");
    EXPECT_EQ(f->field(3)->type(), host::geodatabase::FieldTypeInteger);
    EXPECT_EQ(f->field(4)->type(), host::geodatabase::FieldTypeDouble);
    // Lookup by name ignores case, and an unknown name gives -1 rather than an error.
    EXPECT_EQ(grid->findField("page"), 2);
    EXPECT_EQ(grid->findField("missing"), -1);
    EXPECT_EQ(grid->shapeType(), host::geodatabase::GeometryTypePolygon);
    EXPECT_EQ(grid->featureType(), host::geodatabase::FeatureTypeSimple);
    EXPECT_EQ(grid.as<IHostDataset>()->name(), "grid");
    EXPECT_FALSE(grid->featureDataset());
    auto sr = grid.as<IGeoDataset>()->spatialReference();
    ASSERT_TRUE(sr);
    EXPECT_EQ(sr->epsgCode(), 32633);
    auto ext = grid.as<IGeoDataset>()->extent();
    // Three columns of 100 units each put the right edge at 300.
    EXPECT_DOUBLE_EQ(ext->xMax(), 300.0);
    EXPECT_DOUBLE_EQ(ext->yMin(), 0.0);
}

TEST_P(StoreTest, WhereClausesSelectRows) {
    struct Case {
        const char* where;
        std::set<std::string> expected;
    };
    // Quotes around a number do not make the comparison textual: '5' and '5.0' both find the row
    // whose NUM is 5. Field names and keywords ignore case, but text values do not. For NUM > 7 OR
    // PAGE = 'A1' the expected rows are 8 and 9, which are C2 and C3, plus A1.
    const Case cases[] = {
        {"PAGE = 'B2'", {"B2"}},
        {"page = 'b2'", {}}, // text compares case-sensitively
        {"NUM = '5'", {"B2"}},
        {"NUM = '5.0'", {"B2"}},
        {"NUM <> ''", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}},
        {"NUM > 7 OR PAGE = 'A1'", {"A1", "C2", "C3"}},
        {"NUM >= 2 AND NUM <= 3", {"A2", "A3"}},
        {"\"PAGE\" = 'C3' and not (NUM < 9)", {"C3"}},
        {"VAL = 3", {"A2"}},
        {"PAGE is not null AND NUM = 1", {"A1"}},
        {"PAGE is null", {}},
        {"", {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search(grid.get(), c.where), c.expected) << c.where;
}

TEST_P(StoreTest, QuotedTextsNeverEscapeTheGrammar) {
    // A page name holding quotes and SQL finds only the tile that carries it.
    auto cursor = grid->insert(false);
    // The insert cursor is unbuffered, so the row can be searched at once while the cursor is
    // still held.
    auto buffer = grid->createFeatureBuffer();
    insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "O'B; --", 10, 0);
    // A doubled quote inside a literal stands for one quote, so 'O''B; --' is compared as O'B; --
    // and the rest of the text stays data.
    EXPECT_EQ(search(grid.get(), "PAGE = 'O''B; --'"), std::set<std::string>{"O'B; --"});
    // A literal where a field belongs is refused, never evaluated.
    EXPECT_THROW(search(grid.get(), "PAGE = 'x' OR '1' = '1'"), host::Error);
}

TEST_P(StoreTest, BadWhereClausesFail) {
    // In order: an unknown field, a missing value, an unclosed quote, an operator outside the
    // grammar, an unclosed bracket, a dangling AND, and a comparison on the shape column.
    for (const char* where : {"NOPE = 1", "PAGE = ", "PAGE = 'open", "PAGE == 'A1'", "(NUM = 1",
                              "NUM = 1 AND", "SHAPE = 1"}) {
        // Caught by hand instead of with EXPECT_THROW because the description and the number are
        // both part of the contract: each of these clauses must give the same pair.
        try {
            search(grid.get(), where);
            ADD_FAILURE() << where;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.description(), "Invalid where clause") << where;
            EXPECT_EQ(e.number(), E_INVALIDARG);
        }
    }
}

TEST_P(StoreTest, TileNeighboursByTouchesAndIntersects) {
    auto centre = rect(100, 100, 200, 200);
    const std::set<std::string> ring = {"A1", "A2", "A3", "B1", "B3", "C1", "C2", "C3"};
    // B2 is absent because the search shape equals it: their interiors coincide, so they do more
    // than touch. Intersects, below, brings it back.
    EXPECT_EQ(search(grid.get(), "", centre.get(), host::geodatabase::SpatialRelTouches), ring);
    auto all = ring;
    all.insert("B2");
    EXPECT_EQ(search(grid.get(), "", centre.get(), host::geodatabase::SpatialRelIntersects), all);
    // A corner tile touches its three neighbours; the where clause still applies.
    auto corner = rect(0, 0, 100, 100);
    EXPECT_EQ(search(grid.get(), "", corner.get(), 4), (std::set<std::string>{"A2", "B1", "B2"}));
    // Code 4 is SpatialRelTouches. NUM > 2 drops A2, whose NUM is 2, and keeps B1 (4) and B2 (5).
    EXPECT_EQ(search(grid.get(), "NUM > 2", corner.get(), 4), (std::set<std::string>{"B1", "B2"}));
    // A tile shifted by far less than the tolerance still only touches.
    auto nudged = rect(100 + 1e-8, 100, 200 - 1e-8, 200);
    // The left and right sides moved inward by 1e-8. Compared exactly, the shape would miss the
    // tiles in the columns beside it and keep just A2 and C2, so the full ring shows that the
    // tolerance is applied.
    EXPECT_EQ(search(grid.get(), "", nudged.get(), 4), ring);
}

TEST_P(StoreTest, LinesCrossingTilesAndEachOther) {
    auto fws = ws.as<IHostFeatureWorkspace>();
    auto roads =
        fws->createFeatureClass("roads", gridFields(3).get(), nullptr, nullptr, 1, "SHAPE", "");
    // Buffered, so the rows need the flush below before they can be counted or searched.
    auto cursor = roads->insert(true);
    auto buffer = roads->createFeatureBuffer();
    insertFeature(cursor.get(), buffer.get(), line({{-10, 150}, {310, 150}}).get(), "EW", 1, 0);
    insertFeature(cursor.get(), buffer.get(), line({{150, -10}, {150, 310}}).get(), "NS", 2, 0);
    // Runs up the right side of A1 and ends at (100,100), which is also the lower left corner of
    // B2. One line thus tests contact along an edge and contact at a single point.
    insertFeature(cursor.get(), buffer.get(), line({{100, 0}, {100, 100}}).get(), "EDGE", 3, 0);
    insertFeature(cursor.get(), buffer.get(), line({{500, 500}, {600, 600}}).get(), "FAR", 4, 0);
    cursor->flush();
    EXPECT_EQ(roads->featureCount(nullptr), 4);

    auto tileA1 = rect(0, 0, 100, 100);
    // The edge line lies on the tile's boundary: intersects and touches; crossing lines only
    // intersect.
    EXPECT_EQ(search(roads.get(), "", tileA1.get(), 1), std::set<std::string>{"EDGE"});
    EXPECT_EQ(search(roads.get(), "", tileA1.get(), 4), std::set<std::string>{"EDGE"});
    auto tileB2 = rect(100, 100, 200, 200);
    // The edge line's end meets B2's corner: contact, no shared interior.
    EXPECT_EQ(search(roads.get(), "", tileB2.get(), 1),
              (std::set<std::string>{"EDGE", "EW", "NS"}));
    EXPECT_EQ(search(roads.get(), "", tileB2.get(), 4), std::set<std::string>{"EDGE"});
    // Line against line: the two crossing roads intersect, neither touches the other.
    auto ew = line({{-10, 150}, {310, 150}});
    // The where clause removes the road that is identical to the search line and would otherwise
    // intersect it.
    EXPECT_EQ(search(roads.get(), "PAGE <> 'EW'", ew.get(), 1), std::set<std::string>{"NS"});
    auto stub = line({{150, 150}, {150, 400}}); // starts on both roads' interiors
    // The stub's end lies on EW, which is a touch. Along NS it shares the stretch from y 150 to
    // 310, so the interiors overlap and NS is left out.
    EXPECT_EQ(search(roads.get(), "", stub.get(), 4), std::set<std::string>{"EW"});
    // Tiles the east-west road passes through, from the grid's side.
    EXPECT_EQ(search(grid.get(), "", ew.get(), 1), (std::set<std::string>{"B1", "B2", "B3"}));
}

TEST_P(StoreTest, UnsupportedSpatialRelationsFail) {
    auto sf = createSpatialFilter();
    for (int rel : {0, 2, 3, 5, 7, 8})
        EXPECT_THROW(sf->setSpatialRel(rel), host::Error) << rel;
    // A refused code leaves the filter as it was, here still at its initial SpatialRelIntersects.
    EXPECT_EQ(sf->spatialRel(), 1);
}

TEST_P(StoreTest, RowsReadBackWithTypesAndNulls) {
    auto buffer = grid->createFeatureBuffer();
    EXPECT_TRUE(buffer->value(grid->findField("PAGE")).isNull());
    buffer->setShape(rect(0, 0, 5, 5).get());
    // Text holding a number is coerced into the numeric field; overflow raises.
    buffer->setValue(grid->findField("NUM"), Variant("42"));
    // Conversion happens when the value is set, not at the insert: the text "42" already reads
    // back as a 32-bit integer.
    EXPECT_EQ(buffer->value(grid->findField("NUM")).vt(), VT_I4);
    // 1e12 is beyond the 32-bit limit of 2147483647. This failed set and the next one leave the
    // earlier 42 in place, as the reads further down confirm.
    EXPECT_THROW(buffer->setValue(grid->findField("NUM"), Variant(1e12)), host::Error);
    EXPECT_THROW(buffer->setValue(grid->findField("NUM"), Variant("abc")), host::Error);
    auto cursor = grid->insert(false);
    std::int32_t id = cursor->insertFeature(buffer.get());
    auto f = grid->feature(id);
    EXPECT_EQ(f->value(grid->findField("NUM")).toInt32(), 42);
    EXPECT_TRUE(f->value(grid->findField("PAGE")).isNull());
    EXPECT_EQ(f->oid(), id);
    // Column 0 is the object id, so it must agree with oid().
    EXPECT_EQ(f->value(0).toInt32(), id);
    EXPECT_DOUBLE_EQ(f->shape()->envelope()->xMax(), 5.0);
    // Features are fresh objects; the buffer keeps its values for the next insert.
    EXPECT_NE(grid->feature(id).get(), f.get());
    EXPECT_EQ(buffer->value(grid->findField("NUM")).toInt32(), 42);
}

TEST_P(StoreTest, DeletingWhileSearchingVisitsEveryRowOnce) {
    auto edit = ws.as<IHostWorkspaceEdit>();
    // Deleting a row fails outside an edit session, so the loop needs one.
    edit->startEditing(false);
    auto cursor = grid->search(nullptr, false);
    int seen = 0;
    while (auto f = cursor->nextFeature()) {
        ++seen;
        f->deleteRow();
    }
    // Deleting the current row must not make the cursor skip or repeat the next one: nine tiles,
    // nine visits. The count is then checked both inside the session and after the save.
    EXPECT_EQ(seen, 9);
    EXPECT_EQ(grid->featureCount(nullptr), 0);
    edit->stopEditing(true);
    EXPECT_EQ(grid->featureCount(nullptr), 0);
}

TEST_P(StoreTest, UpdateCursorStoresChangedValuesAndShapes) {
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    auto filter = createQueryFilter();
    filter->setWhereClause("NUM <= 3");
    auto cursor = grid->update(filter.get(), false);
    while (auto f = cursor->nextFeature()) {
        f->setValue(grid->findField("PAGE"), Variant("ROW1"));
        // The returned shape is the row's own object, so the move needs no setShape before
        // updateFeature.
        f->shape().as<IHostTransform>()->move(1000, 0); // in place, then stored
        cursor->updateFeature(f.get());
    }
    edit->stopEditing(true);
    filter->setWhereClause("PAGE = 'ROW1'");
    EXPECT_EQ(grid->featureCount(filter.get()), 3);
    auto moved = createSpatialFilter();
    // A1 to A3 covered x 0 to 300 and y 0 to 100; moved by 1000 they fill exactly this rectangle.
    // A spatial index still holding the old places would give fewer than 3.
    moved->setGeometry(rect(1000, 0, 1300, 100).get());
    EXPECT_EQ(grid->featureCount(moved.as<IHostQueryFilter>().get()), 3);
}

TEST_P(StoreTest, DeletesNeedAnEditSession) {
    auto f = grid->feature(grid->search(nullptr, true)->nextFeature()->oid());
    EXPECT_THROW(f->deleteRow(), host::Error);
    auto filter = createQueryFilter();
    // A filter without conditions selects all nine rows, so a delete that got through would show
    // in the count below.
    EXPECT_THROW(grid.as<IHostTable>()->deleteSearchedRows(filter.get()), host::Error);
    EXPECT_EQ(grid->featureCount(nullptr), 9);
}

TEST_P(StoreTest, ReleasedBufferedCursorFlushesItsRows) {
    {
        // Nothing here calls flush: leaving the inner block releases the cursor, and that alone
        // must write the row.
        auto cursor = grid->insert(true);
        auto buffer = grid->createFeatureBuffer();
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "NEW", 10, 0);
        EXPECT_EQ(grid->featureCount(nullptr), 9) << "still buffered";
    }
    EXPECT_EQ(grid->featureCount(nullptr), 10);
}

TEST_P(StoreTest, TableFaceAndSelectionSetShareTheClass) {
    auto table = grid.as<IHostTable>();
    ASSERT_TRUE(table);
    EXPECT_TRUE(host::com::sameObject(table.get(), grid.get()));
    auto filter = createQueryFilter();
    filter->setWhereClause("NUM > 6");
    // NUM 7, 8 and 9, which are C1, C2 and C3.
    EXPECT_EQ(table->rowCount(filter.get()), 3);
    auto rows = table->search(filter.get(), true);
    int n = 0;
    while (auto r = rows->nextRow()) {
        EXPECT_TRUE(r.as<IHostFeature>()) << "rows of a feature class are features";
        ++n;
    }
    EXPECT_EQ(n, 3);
    auto sel = table->select(filter.get());
    EXPECT_EQ(sel->count(), 3);
    auto spatial = createSpatialFilter();
    // Lies wholly inside C1, so searching the selection of C1 to C3 with it must leave that one
    // tile.
    spatial->setGeometry(rect(10, 210, 90, 290).get());
    auto inSel = sel->search(spatial.as<IHostQueryFilter>().get(), true).as<IHostFeatureCursor>();
    ASSERT_TRUE(inSel);
    EXPECT_EQ(pages(inSel.get()), std::set<std::string>{"C1"});
}

TEST_P(StoreTest, QueryDefGivesValuesInSubFieldOrder) {
    auto qd = ws.as<IHostFeatureWorkspace>()->createQueryDef();
    qd->setTables("grid");
    // The reverse of the class's own order, where PAGE comes before NUM, so value(0) being 3 shows
    // that the sub-field list decides the order. Object id and shape are not added.
    qd->setSubFields("NUM,PAGE");
    qd->setWhereClause("PAGE = 'A3'");
    auto cursor = qd->evaluate();
    auto row = cursor->nextRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fields()->fieldCount(), 2);
    EXPECT_EQ(row->value(0).toInt32(), 3);
    EXPECT_EQ(row->value(1).toText(), "A3");
    EXPECT_FALSE(cursor->nextRow());
    qd->setSubFields("NUM,\"NOPE\"");
    // An unknown sub-field is accepted when it is set and fails at evaluate.
    EXPECT_THROW(qd->evaluate(), host::Error);
}

TEST_P(StoreTest, QueryGeometryIsTakenIntoTheClassReference) {
    // The tile B2 drawn in geographic coordinates still finds B2 in the projected grid.
    auto inner = rect(110, 110, 190, 190);
    inner->setSpatialReference(host::geometry::spatialReferenceFromEpsg(32633));
    auto geographic = host::geometry::copyAs<IHostGeometry>(inner);
    geographic->project(host::geometry::spatialReferenceFromEpsg(4326));
    // Shows that the projection took place: in metres xMax was 190. Read as grid units, these
    // degrees, about 10.5 and 0.001, would land in A1 instead of B2.
    ASSERT_LT(geographic->envelope()->xMax(), 180.0);
    EXPECT_EQ(search(grid.get(), "", geographic.get()), std::set<std::string>{"B2"});
}
