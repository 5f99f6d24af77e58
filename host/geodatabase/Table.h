// Library-private: the object behind a table or feature class, its column map, and the
// row and cursor objects it hands out.
#pragma once

#include "host/geodatabase/WhereClause.h"
#include "host/geodatabase/Workspace.h"

#include <memory>
#include <unordered_set>

class OGRCoordinateTransformation;
class OGRFeature;
class OGRFeatureDefn;

namespace host::geodatabase::detail {
class SpatialIndexQuery;
class SpatialTest;
}

namespace host::geodatabase::detail {

// The host's columns of a table in order (object id, shape, attributes) and where each
// comes from in the OGR layer.
struct Schema {
    enum class Source { Oid, Shape, Attribute };
    struct Column {
        Source source = Source::Attribute;
        int ogrIndex = -1;
        std::int32_t type = FieldTypeString;
        std::string name;
        bool nullable = true;
    };
    std::vector<Column> columns;
    ComPtr<IHostFields> fields;
    int shapeColumn = -1;
    std::int32_t shapeType = GeometryTypeNull;
    std::string oidName;
    std::string shapeName;
    ComPtr<IHostSpatialReference> reference;

    int find(const std::string& name) const;
    bool numeric(int column) const;
};

class TableObject;

// Rows the filter finds, as ids, in storage order.
std::vector<std::int64_t> snapshot(TableObject* table, IHostQueryFilter* filter);

// A filter's own tests of a row: its where clause and, for a spatial filter with a
// geometry, the exact spatial step in the class's reference (null otherwise).
struct FilterTests {
    FilterTests();
    FilterTests(FilterTests&&) noexcept;
    FilterTests& operator=(FilterTests&&) noexcept;
    ~FilterTests();

    // indexStep: first the rectangle test a store's spatial index makes of its candidates.
    bool passes(const Schema& schema, const OGRFeature& f, bool indexStep = false) const;

    WhereClause where;
    std::unique_ptr<SpatialTest> spatial;
};
// Throws on a bad where clause or spatial filter, as a search of it would.
FilterTests filterTests(TableObject* table, IHostQueryFilter* filter);

// Roughly what a row read from the layer takes in memory.
size_t rowBytes(const OGRFeature& f);

// What a search found in one pass: the ids in storage order and, with withRows, the rows
// themselves read on the way (null once they outgrow a memory budget, to be read by id).
struct Found {
    std::vector<std::int64_t> ids;
    std::vector<FeaturePtr> rows;
};
// only: when given, rows outside it are left out as they are read.
Found searchRows(TableObject* table, IHostQueryFilter* filter, bool withRows,
                 const std::unordered_set<std::int64_t>* only = nullptr);

// A search read one match at a time: the filter's tests, and the table's layer set to hand
// out the candidates (or, for a GeoPackage rectangle, the table's R-tree asked directly and
// each candidate read by id). The layer is shared, so it is given back (filters cleared)
// when the run ends; anyone else reading it meanwhile must first have the run read to its
// end.
class SearchRun {
public:
    // only: when given, must outlive the run.
    SearchRun(TableObject* table, IHostQueryFilter* filter, bool withRows,
              const std::unordered_set<std::int64_t>* only = nullptr);
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;
    ~SearchRun();
    // The next row that passes, or null after the last; throws when the layer fails.
    FeaturePtr next();
    // Reads the rest into found (ids, and rows within the read-ahead budget when withRows).
    void readRest(Found& found);

private:
    FeaturePtr nextCandidate();
    void end();

    TableObject* table_;
    OGRLayer* layer_ = nullptr;
    SpatialIndexQuery* index_ = nullptr; // the R-tree search handing out the candidates
    bool withRows_;
    const std::unordered_set<std::int64_t>* only_;
    FilterTests tests_;
    size_t kept_ = 0; // bytes of rows read ahead
};

// A search cursor still reading its table's layer as it advances (see Cursor.cpp).
class OpenSearch {
public:
    virtual const std::string& tableName() const = 0;
    // Reads the rest of the rows now, as a search made in one pass would have, and gives the
    // layer back; a failure is kept for the cursor's next call.
    virtual void finish() noexcept = 0;

protected:
    ~OpenSearch() = default;
};

class TableObject final : public host::com::ComObject<host::com::NoModule, IHostTable, IHostDataset,
                                                      IHostRowClassInfo> {
public:
    TableObject(ComPtr<WorkspaceImpl> ws, std::string storedName);
    ~TableObject() override;

    // IHostRowClass / IHostTable
    ComPtr<IHostFields> fields() const override { return schema_->fields; }
    std::int32_t findField(const std::string& name) const override { return schema_->find(name); }
    bool hasOID() const override { return true; }
    std::string oidFieldName() const override { return schema_->oidName; }
    ComPtr<IHostCursor> search(IHostQueryFilter* filter, bool recycling) override;
    ComPtr<IHostCursor> update(IHostQueryFilter* filter, bool recycling) override;
    ComPtr<IHostCursor> insert(bool useBuffering) override;
    ComPtr<IHostRowBuffer> createRowBuffer() override;
    ComPtr<IHostRow> row(std::int32_t oid) override;
    std::int32_t rowCount(IHostQueryFilter* filter) override;
    ComPtr<IHostSelectionSet> select(IHostQueryFilter* filter) override;
    void deleteSearchedRows(IHostQueryFilter* filter) override;

    // IHostDataset
    std::string name() const override { return name_; }
    ComPtr<IHostWorkspace> workspace() override { return ComPtr<IHostWorkspace>(ws_.get()); }

    // IHostRowClassInfo
    std::string aliasName() const override { return name_; }

    // ---- library-private ----
    bool isFeatureClass() const { return schema_->shapeColumn >= 0; }
    const std::shared_ptr<const Schema>& schema() const { return schema_; }
    WorkspaceImpl* ws() const { return ws_.get(); }
    const std::string& storedName() const { return name_; }
    // The layer, once no open search of this table is reading it.
    OGRLayer* layer() const {
        ws_->finishOpenSearches(&name_);
        return ws_->layer(name_);
    }
    // only: when given, the search keeps just these ids.
    ComPtr<IUnknown> makeCursor(int mode, IHostQueryFilter* filter, bool buffered,
                                const std::vector<int>* projection = nullptr,
                                const std::vector<std::int64_t>* only = nullptr);
    // A fresh row object for a feature read from the layer (takes it over), or for a kept
    // one others share (shared, f null; copied once changed).
    ComPtr<IUnknown> makeRow(FeaturePtr f, std::shared_ptr<const std::vector<int>> projection,
                             std::shared_ptr<const OGRFeature> shared = nullptr);
    ComPtr<IUnknown> makeBuffer();
    IHostFeatureClass* featureFace();
    IGeoDataset* geoFace();
    // Takes a query geometry drawn in `from` into the class's reference, when both know one.
    // References and their transformation are worked out once and kept: a document asks
    // with the same reference object page after page.
    void toClassReference(OGRGeometry& query, IHostSpatialReference* from);

    // The feature-class and geographic faces share this object's identity and count.
    struct FeatureFace;
    struct GeoFace;

protected:
    void* queryOther(REFIID iid) override;

private:
    ComPtr<WorkspaceImpl> ws_;
    std::string name_;
    std::shared_ptr<const Schema> schema_;
    std::unique_ptr<FeatureFace> featureFace_;
    std::unique_ptr<GeoFace> geoFace_;
    // The class's reference in OGR's form (null when unknown), made on first use.
    std::unique_ptr<OGRSpatialReference> ogrReference_;
    bool ogrReferenceMade_ = false;
    // The last query reference seen and what it takes to come into the class's reference.
    struct QueryReference;
    std::unique_ptr<QueryReference> lastQuery_;
};

enum CursorMode { CursorSearch = 0, CursorUpdate = 1, CursorInsert = 2 };

// State an insert cursor shares with its workspace, so a session's end can flush or drop
// the rows it still holds.
class InsertCursorState {
public:
    virtual void flushPending() = 0;
    virtual void dropPending() = 0;

protected:
    ~InsertCursorState() = default;
};

// Values between OGR features and variants (coercion to the column's type included).
host::com::Variant readValue(const OGRFeature& f, const Schema::Column& c);
void writeValue(OGRFeature& f, const Schema::Column& c, const host::com::Variant& v);
WhereValue whereValue(const OGRFeature& f, const Schema::Column& c);

// Geometry between the host and OGR, only through WKB.
GeometryPtr toOgr(IHostGeometry* g);
ComPtr<IHostGeometry> fromOgr(const OGRGeometry* g, IHostSpatialReference* reference);

// Library-private spatial reference conversions.
std::unique_ptr<OGRSpatialReference> toOgrReference(IHostSpatialReference* r);
ComPtr<IHostSpatialReference> fromOgrReference(const OGRSpatialReference* r);

} // namespace host::geodatabase::detail
