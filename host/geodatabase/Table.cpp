// HostTable / HostFeatureClass: one object per opened table; a feature class also answers
// IHostFeatureClass and IGeoDataset through faces that share its identity.
#include "host/geodatabase/Table.h"

#include "host/com/Variant.h"
#include "host/geodatabase/Fields.h"
#include "host/geodatabase/SpatialIndexQuery.h"
#include "host/geodatabase/SpatialTest.h"
#include "host/geometry/Geometry.h"
#include "host/geometry/Wkb.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <utility>

namespace host::geodatabase::detail {

namespace {

// The subtype narrows the answer: an OFTInteger marked OFSTInt16 becomes a small integer, and an
// OFTReal marked OFSTFloat32 a single. Types without a case, such as times and lists, are treated
// as text.
std::int32_t hostTypeOf(const OGRFieldDefn& d) {
    switch (d.GetType()) {
    case OFTInteger:
        return d.GetSubType() == OFSTInt16 ? FieldTypeSmallInteger : FieldTypeInteger;
    case OFTInteger64:
        return FieldTypeInteger; // GeoPackage integers count as numeric
    case OFTReal:
        return d.GetSubType() == OFSTFloat32 ? FieldTypeSingle : FieldTypeDouble;
    case OFTDate:
    case OFTDateTime:
        return FieldTypeDate;
    case OFTBinary:
        return FieldTypeBlob;
    default:
        return FieldTypeString;
    }
}

// wkbFlatten drops Z and M first, so a 3D point and a plain one give the same type. Single and
// multi-part lines, or polygons, share one type too. Null also stands for wkbUnknown, which makes
// buildSchema look at a row.
std::int32_t shapeTypeOf(OGRwkbGeometryType t) {
    switch (wkbFlatten(t)) {
    case wkbPoint:
        return GeometryTypePoint;
    case wkbMultiPoint:
        return GeometryTypeMultipoint;
    case wkbLineString:
    case wkbMultiLineString:
        return GeometryTypePolyline;
    case wkbPolygon:
    case wkbMultiPolygon:
        return GeometryTypePolygon;
    default:
        return GeometryTypeNull;
    }
}

// Columns and fields are filled in step: row id first, then the shape if there is one, then the
// attributes in layer order. An index into columns is therefore also the index into fields, so an
// addition to one list needs its partner in the other.
std::shared_ptr<const Schema> buildSchema(OGRLayer* layer, WorkspaceKind kind) {
    auto s = std::make_shared<Schema>();
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    auto fields = createFields();
    auto edit = fields.as<IHostFieldsEdit>();

    std::string fid = layer->GetFIDColumn();
    // A layer without a named id column still gets one in the schema, since column 0 is the row id
    // whatever the store.
    s->oidName = fid.empty() ? "FID" : fid;
    s->columns.push_back({Schema::Source::Oid, -1, FieldTypeOID, s->oidName, false});
    edit->addField(makeField(s->oidName, FieldTypeOID, 4, 0, 0, false).get());

    if (defn->GetGeomFieldCount() > 0 && layer->GetGeomType() != wkbNone) {
        std::string g = layer->GetGeometryColumn();
        s->shapeName = g.empty() ? "Shape" : g;
        s->shapeType = shapeTypeOf(layer->GetGeomType());
        if (s->shapeType == GeometryTypeNull) {
            // Declared as any geometry (as other tools often write): go by the first shape.
            layer->ResetReading();
            // The reset before makes this the first row, and the one after lets the next reader
            // start at the beginning. With no rows, or a first row without a shape, the type stays
            // Null.
            FeaturePtr first(layer->GetNextFeature());
            layer->ResetReading();
            if (first && first->GetGeometryRef())
                s->shapeType = shapeTypeOf(first->GetGeometryRef()->getGeometryType());
        }
        // The schema keeps this one reference object, so toClassReference can recognise it by
        // address and skip the projection.
        s->reference = fromOgrReference(layer->GetSpatialRef());
        auto def = createGeometryDef();
        auto de = def.as<IHostGeometryDefEdit>();
        de->setGeometryType(s->shapeType);
        de->setSpatialReference(s->reference.get());
        OGRwkbGeometryType t = layer->GetGeomType();
        // Z and M come from the layer's declared type, even when the shape type was taken from the
        // first row.
        de->setHasM(wkbHasM(t) != 0);
        de->setHasZ(wkbHasZ(t) != 0);
        // Taken before the push, so it is the index the shape column is about to get: 1, as only
        // the row id precedes it.
        s->shapeColumn = int(s->columns.size());
        s->columns.push_back({Schema::Source::Shape, 0, FieldTypeGeometry, s->shapeName, true});
        edit->addField(makeField(s->shapeName, FieldTypeGeometry, 0, 0, 0, true, def.get()).get());
    }
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        OGRFieldDefn* d = defn->GetFieldDefn(i);
        std::int32_t t = hostTypeOf(*d);
        int width = d->GetWidth();
        int precision = d->GetPrecision();
        // The layer's width means characters for text and digits for the rest. A text field of
        // width 50 gives length 50 and prec 0; a real of width 12 with 3 decimals gives length 0,
        // prec 12 and precision 3, or prec 0 in a GeoPackage.
        std::int32_t length = t == FieldTypeString ? width : 0;
        std::int32_t prec = t == FieldTypeString ? 0 : width;
        if (kind == WorkspaceKind::GeoPackage && t != FieldTypeString)
            prec = 0;
        s->columns.push_back(
            {Schema::Source::Attribute, i, t, d->GetNameRef(), d->IsNullable() != 0});
        auto f = makeField(d->GetNameRef(), t, length, prec, precision, d->IsNullable() != 0,
                           nullptr, d->GetAlternativeNameRef() ? d->GetAlternativeNameRef() : "");
        edit->addField(f.get());
    }
    s->fields = fields;
    return s;
}

} // namespace

// The comparison ignores case and the first match wins. Callers must check for -1 before using the
// result as an index.
int Schema::find(const std::string& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoringCase(columns[i].name, name))
            return int(i);
    return -1;
}

// Dates and the row id count as numeric here; filterTests passes a separate flag to tell dates
// apart. The index is not checked, so column must come from a successful find or from the schema
// itself.
bool Schema::numeric(int column) const {
    std::int32_t t = columns[size_t(column)].type;
    return t == FieldTypeSmallInteger || t == FieldTypeInteger || t == FieldTypeSingle ||
           t == FieldTypeDouble || t == FieldTypeOID || t == FieldTypeDate;
}

// ---- faces ---------------------------------------------------------------------------

struct TableObject::FeatureFace final : IHostFeatureClass {
    // The face lives inside its owner, so it holds a plain pointer: a counted one would form a
    // cycle that keeps the table alive for good.
    explicit FeatureFace(TableObject* o) : owner(o) {}
    TableObject* owner;

    // Interface queries and reference counts go to the owner, so a caller holding only this face
    // keeps the whole table alive and can get from it to the table's other interfaces.
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        return owner->QueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }

    ComPtr<IHostFields> fields() const override { return owner->fields(); }
    std::int32_t findField(const std::string& n) const override { return owner->findField(n); }
    bool hasOID() const override { return true; }
    std::string oidFieldName() const override { return owner->oidFieldName(); }
    std::int32_t shapeType() const override { return owner->schema()->shapeType; }
    std::string shapeFieldName() const override { return owner->schema()->shapeName; }
    std::int32_t featureType() const override { return FeatureTypeSimple; }
    // A class that lies in no dataset gives null.
    ComPtr<IHostFeatureDataset> featureDataset() override {
        std::string ds = owner->ws()->datasetOf(owner->storedName());
        return ds.empty() ? nullptr : makeFeatureDataset(owner->ws(), ds);
    }
    ComPtr<IHostFeatureBuffer> createFeatureBuffer() override {
        return owner->makeBuffer().as<IHostFeatureBuffer>();
    }
    // The flag is ignored: makeCursor gets false whatever the caller passes. The cursor is the
    // same kind that the table's own search makes, asked for its feature interface.
    ComPtr<IHostFeatureCursor> search(IHostQueryFilter* f, bool) override {
        return owner->makeCursor(CursorSearch, f, false).as<IHostFeatureCursor>();
    }
    ComPtr<IHostFeatureCursor> update(IHostQueryFilter* f, bool) override {
        return owner->makeCursor(CursorUpdate, f, false).as<IHostFeatureCursor>();
    }
    ComPtr<IHostFeatureCursor> insert(bool buffered) override {
        return owner->makeCursor(CursorInsert, nullptr, buffered).as<IHostFeatureCursor>();
    }
    // An id that is not there throws from row rather than giving null.
    ComPtr<IHostFeature> feature(std::int32_t oid) override {
        return owner->row(oid).as<IHostFeature>();
    }
    std::int32_t featureCount(IHostQueryFilter* f) override { return owner->rowCount(f); }
};

struct TableObject::GeoFace final : IGeoDataset {
    explicit GeoFace(TableObject* o) : owner(o) {}
    TableObject* owner;

    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        return owner->QueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return owner->AddRef(); }
    ULONG Release() override { return owner->Release(); }

    ComPtr<IHostSpatialReference> spatialReference() override { return owner->schema()->reference; }
    // TRUE lets the layer scan its rows when it has no stored extent. If that yields nothing, as
    // for a class without shapes, the envelope is returned with no coordinates set but still with
    // the class's reference.
    ComPtr<IHostEnvelope> extent() override {
        OGREnvelope e;
        auto env = host::geometry::newEnvelope();
        if (owner->layer()->GetExtent(&e, TRUE) == OGRERR_NONE && e.IsInit())
            env->putCoords(e.MinX, e.MinY, e.MaxX, e.MaxY);
        env->setSpatialReference(owner->schema()->reference);
        return env;
    }
};

// A query reference and what it takes to come into the class's reference.
struct TableObject::QueryReference {
    // Holding the reference keeps its address from being reused by another object, which the
    // pointer comparison in toClassReference depends on.
    ComPtr<IHostSpatialReference> from;
    // Null when no projection is needed (either side unknown, or the same system).
    std::unique_ptr<OGRCoordinateTransformation> transform;
};

// The schema is read once, here, and must exist before the faces are decided: only a table with a
// shape column gets them, and queryOther refuses their interfaces for the others.
TableObject::TableObject(ComPtr<WorkspaceImpl> ws, std::string storedName)
    : ws_(std::move(ws)), name_(std::move(storedName)) {
    schema_ = buildSchema(ws_->layer(name_), ws_->kind());
    if (schema_->shapeColumn >= 0) {
        featureFace_ = std::make_unique<FeatureFace>(this);
        geoFace_ = std::make_unique<GeoFace>(this);
    }
}

// ws_ is a member and still held at this point, so the workspace is alive to take the table off
// its books.
TableObject::~TableObject() {
    ws_->forgetTable(this);
}

// The casts matter because the pointer leaves as void*: it must be exactly the interface asked
// for. No reference is added here.
void* TableObject::queryOther(REFIID iid) {
    if (featureFace_ && (iid == IHostFeatureClass::iid))
        return static_cast<IHostFeatureClass*>(featureFace_.get());
    if (geoFace_ && iid == IGeoDataset::iid)
        return static_cast<IGeoDataset*>(geoFace_.get());
    return nullptr;
}

IHostFeatureClass* TableObject::featureFace() {
    return featureFace_.get();
}
IGeoDataset* TableObject::geoFace() {
    return geoFace_.get();
}

ComPtr<IHostCursor> TableObject::search(IHostQueryFilter* filter, bool) {
    return makeCursor(CursorSearch, filter, false).as<IHostCursor>();
}

ComPtr<IHostCursor> TableObject::update(IHostQueryFilter* filter, bool) {
    return makeCursor(CursorUpdate, filter, false).as<IHostCursor>();
}

ComPtr<IHostCursor> TableObject::insert(bool buffered) {
    return makeCursor(CursorInsert, nullptr, buffered).as<IHostCursor>();
}

ComPtr<IHostRowBuffer> TableObject::createRowBuffer() {
    return makeBuffer().as<IHostRowBuffer>();
}

// A missing row is reported as an invalid argument, with the id and table in the message.
ComPtr<IHostRow> TableObject::row(std::int32_t oid) {
    clearGdalError();
    FeaturePtr f(layer()->GetFeature(oid));
    if (!f)
        fail(E_INVALIDARG, "HostTable", "No row with id " + std::to_string(oid) + " in " + name_);
    return makeRow(std::move(f), nullptr).as<IHostRow>();
}

std::int32_t TableObject::rowCount(IHostQueryFilter* filter) {
    // Shapefiles count records marked deleted until they are packed; a GeoPackage's own count
    // misses what another process wrote.
    if (!filter && ws_->kind() == WorkspaceKind::GeoPackage) {
        // The look for outside writes has to come before the question whether any were seen. Only
        // when none were is the layer's own count used; otherwise, as with a filter or a
        // shapefile, the rows are read and their ids counted.
        ws_->noticeOutsideWrites(name_);
        if (!ws_->outsideWritesSeen())
            return std::int32_t(layer()->GetFeatureCount(TRUE));
    }
    return std::int32_t(snapshot(this, filter).size());
}

void TableObject::deleteSearchedRows(IHostQueryFilter* filter) {
    // The ids are collected to the end before the first delete, so no read of the layer is under
    // way while its rows go. The workspace is told of the write in between, and the first row that
    // fails ends the loop with an error.
    auto ids = snapshot(this, filter);
    ws_->beforeWrite(name_, WriteKind::Delete);
    for (auto id : ids) {
        clearGdalError();
        if (layer()->DeleteFeature(id) != OGRERR_NONE)
            failGdal("HostTable", "Could not delete row " + std::to_string(id) + " of " + name_);
    }
}

// ---- the snapshot of a search ---------------------------------------------------------

namespace {

// Restores a shared layer's reading state whatever happens (searches test their where
// clauses themselves and never set the layer's attribute filter).
struct LayerReadScope {
    OGRLayer* layer;
    ~LayerReadScope() {
        // A null layer turns the scope off. SearchRun uses this to keep its settings once the
        // layer is fully set up.
        if (!layer)
            return;
        // The layer object is shared, so a rectangle or ignored fields left behind would silently
        // hide rows or values from its next reader.
        layer->SetSpatialFilter(nullptr);
        layer->SetIgnoredFields(nullptr);
        layer->ResetReading();
    }
};

// The scope's destructor does the work as this returns; null is accepted and does nothing.
void giveBack(OGRLayer* layer) {
    LayerReadScope scope{layer};
}

} // namespace

void TableObject::toClassReference(OGRGeometry& query, IHostSpatialReference* from) {
    // The same object as the class's, or none: nothing to do.
    if (!from || from == schema_->reference.get())
        return;
    // The last query reference is kept with its transformation, because a map tends to ask many
    // times with the same reference object and building a transformation is costly. Another object
    // replaces the entry, even if it describes the same system.
    if (!lastQuery_ || lastQuery_->from.get() != from) {
        // The flag is separate from the pointer because the conversion may give null for an
        // unknown reference, and that answer should be remembered as well.
        if (!ogrReferenceMade_) {
            ogrReference_ = toOgrReference(schema_->reference.get());
            ogrReferenceMade_ = true;
        }
        auto entry = std::make_unique<QueryReference>();
        entry->from = ComPtr<IHostSpatialReference>(from);
        auto source = toOgrReference(from);
        // If either side is unknown or both are the same system, transform stays null and the
        // coordinates are used as they stand. That outcome is cached too, so the comparison is not
        // repeated.
        if (source && ogrReference_ && !source->IsSame(ogrReference_.get())) {
            clearGdalError();
            entry->transform.reset(
                OGRCreateCoordinateTransformation(source.get(), ogrReference_.get()));
            if (!entry->transform)
                failGdal("HostSpatialFilter", "Could not project the query geometry into " + name_ +
                                                  "'s spatial reference");
        }
        // Stored only once complete: a failure above throws and leaves the previous entry in
        // place.
        lastQuery_ = std::move(entry);
    }
    if (lastQuery_->transform && query.transform(lastQuery_->transform.get()) != OGRERR_NONE)
        failGdal("HostSpatialFilter",
                 "Could not project the query geometry into " + name_ + "'s spatial reference");
    // The coordinates are now in the class's reference, and the query carries none of its own,
    // just as toOgr makes it.
    query.assignSpatialReference(nullptr);
}

std::vector<std::int64_t> snapshot(TableObject* table, IHostQueryFilter* filter) {
    return searchRows(table, filter, false).ids;
}

FilterTests::FilterTests() = default;
FilterTests::FilterTests(FilterTests&&) noexcept = default;
FilterTests& FilterTests::operator=(FilterTests&&) noexcept = default;
FilterTests::~FilterTests() = default;

// Without a filter the tests are empty and passes accepts any row. Otherwise the where clause is
// parsed against the schema and the query geometry is brought into the class's reference, so later
// row tests need no projection.
FilterTests filterTests(TableObject* table, IHostQueryFilter* filter) {
    FilterTests tests;
    if (!filter)
        return tests;
    const Schema& schema = *table->schema();
    tests.where = WhereClause::parse(
        filter->whereClause(), [&](const std::string& n) -> std::optional<WhereField> {
            // Unknown names, shapes and blobs are answered with no field, so a clause cannot be
            // bound to them. For the others the schema index is handed over, which passes later
            // uses to fetch the value.
            int c = schema.find(n);
            if (c < 0 || schema.columns[size_t(c)].type == FieldTypeGeometry ||
                schema.columns[size_t(c)].type == FieldTypeBlob)
                return std::nullopt;
            return WhereField{c, schema.numeric(c),
                              schema.columns[size_t(c)].type == FieldTypeDate};
        });
    // A plain attribute filter does not answer this interface, and a spatial one may have no
    // geometry; both leave only the where clause to test.
    if (auto sf = ComPtr<IHostQueryFilter>(filter).as<IHostSpatialFilter>()) {
        if (auto g = sf->geometry()) {
            if (schema.shapeColumn < 0)
                fail(E_INVALIDARG, "HostSpatialFilter",
                     table->storedName() + " has no shape to filter by");
            std::int32_t rel = sf->spatialRel();
            if (rel != SpatialRelIntersects && rel != SpatialRelTouches)
                fail(E_INVALIDARG, "HostSpatialFilter",
                     "Unsupported spatial relation " + std::to_string(rel));
            // This is a copy made through WKB, so projecting it leaves the caller's geometry
            // untouched.
            GeometryPtr q = toOgr(g.get());
            table->toClassReference(*q, g->spatialReference().get());
            tests.spatial = std::make_unique<SpatialTest>(*q, rel);
        }
    }
    return tests;
}

// The tests run from cheap to costly: attributes, then boxes, then the exact relation. A row
// without a shape fails any spatial filter.
bool FilterTests::passes(const Schema& schema, const OGRFeature& f, bool indexStep) const {
    if (!where.empty() && !where.matches([&](int c) -> WhereValue {
            return whereValue(f, schema.columns[size_t(c)]);
        }))
        return false;
    if (spatial) {
        const OGRGeometry* g = f.GetGeometryRef();
        if (!g)
            return false;
        if (indexStep) {
            OGREnvelope box;
            g->getEnvelope(&box);
            // An R-tree stores its boxes as 32-bit floats rounded outwards, so a candidate may lie
            // just outside. For a query from 0 to 100 the tolerance is 1e-7 and the box grows by
            // ten times that, to -0.000001 and 100.000001.
            if (!box.Intersects(spatial->searchEnvelope()))
                return false;
        }
        if (!spatial->test(*g))
            return false;
    }
    return true;
}

// An estimate, not a measurement: 64 bytes a field whatever it holds, plus the shape's WKB size.
// Ten fields and a polygon ring of five 2D points give 640 + 93 bytes on top of the feature
// object.
size_t rowBytes(const OGRFeature& f) {
    const OGRGeometry* g = f.GetGeometryRef();
    return sizeof(OGRFeature) + 64 * size_t(f.GetFieldCount()) + (g ? size_t(g->WkbSize()) : 0);
}

namespace {

// Rows a search keeps in memory, roughly, before it leaves the rest to be read by id.
constexpr size_t kReadAheadBytes = size_t(32) << 20;

} // namespace

SearchRun::SearchRun(TableObject* table, IHostQueryFilter* filter, bool withRows,
                     const std::unordered_set<std::int64_t>* only)
    : table_(table), withRows_(withRows), only_(only) {
    // Another search still reading this layer reads its rest first.
    table->ws()->finishOpenSearches(&table->storedName());
    // Outside writes are looked for before the first row is read, so the search does not start
    // from a state the workspace already knows to be old.
    table->ws()->noticeOutsideWrites(table->storedName());
    const Schema& schema = *table->schema();
    tests_ = filterTests(table, filter);
    const SpatialTest* spatial = tests_.spatial.get();
    if (spatial) {
        // The R-tree asked directly leaves the layer's reading state alone: rows are read
        // whole by id, as the layer hands them to anyone.
        if ((index_ =
                 table->ws()->startIndexSearch(table->storedName(), spatial->searchEnvelope()))) {
            // On this path no filter or ignored field is set, so there is nothing to undo on the
            // layer; end only has to stop the statement.
            layer_ = table->ws()->layer(table->storedName());
            return;
        }
        table->ws()->ensureSpatialIndex(table->storedName());
    }
    OGRLayer* layer = table->layer();
    LayerReadScope scope{layer}; // until the layer is set up, a failure gives it back
    // Read only what the tests need, or whole rows when they are kept.
    std::vector<std::string> ignoredNames;
    // With only ids wanted, a clause on one of twenty attributes lets the other nineteen go
    // unread, and the shape as well unless a spatial test needs it.
    if (!withRows) {
        std::vector<bool> used(schema.columns.size(), false);
        for (int c : tests_.where.fieldsUsed())
            used[size_t(c)] = true;
        for (size_t i = 0; i < schema.columns.size(); ++i)
            if (schema.columns[i].source == Schema::Source::Attribute && !used[i])
                ignoredNames.push_back(
                    layer->GetLayerDefn()->GetFieldDefn(schema.columns[i].ogrIndex)->GetNameRef());
        if (!spatial && schema.shapeColumn >= 0)
            ignoredNames.push_back("OGR_GEOMETRY");
    }
    ignoredNames.push_back("OGR_STYLE");
    std::vector<const char*> ignored;
    // These pointers look into ignoredNames, which must not change from here until
    // SetIgnoredFields has read the list. The null below ends it.
    for (auto& n : ignoredNames)
        ignored.push_back(n.c_str());
    ignored.push_back(nullptr);
    layer->SetIgnoredFields(ignored.data());
    if (spatial) {
        OGREnvelope e = spatial->searchEnvelope();
        layer->SetSpatialFilterRect(e.MinX, e.MinY, e.MaxX, e.MaxY);
    }
    layer->ResetReading();
    // From here the run itself answers for the layer, and end gives it back.
    scope.layer = nullptr;
    layer_ = layer;
}

SearchRun::~SearchRun() {
    end();
}

void SearchRun::end() {
    // May be called more than once: after the first call both pointers are null and giveBack does
    // nothing. That is why next can end the run at the last row and the destructor can still call
    // this.
    if (index_)
        std::exchange(index_, nullptr)->stop();
    else
        giveBack(layer_);
    layer_ = nullptr;
}

// Null means either the end or a failure, and only GDAL's last error tells which. The error is
// therefore cleared before each read, so an old one is not mistaken for this read's.
FeaturePtr SearchRun::nextCandidate() {
    if (!index_) {
        clearGdalError();
        return FeaturePtr{layer_->GetNextFeature()};
    }
    std::int64_t id = 0;
    // An id whose row cannot be fetched is passed over if GDAL reports no failure; a failure ends
    // the candidates and stays set for next to report.
    while (index_->next(id)) {
        clearGdalError();
        if (FeaturePtr f{layer_->GetFeature(id)})
            return f;
        if (CPLGetLastErrorType() >= CE_Failure)
            return nullptr;
    }
    // The ids ran out normally, so no error may remain for next to take as a failed read.
    clearGdalError();
    return nullptr;
}

FeaturePtr SearchRun::next() {
    // Once the run has ended, further calls keep giving null.
    if (!layer_)
        return nullptr;
    const Schema& schema = *table_->schema();
    for (;;) {
        FeaturePtr f;
        try {
            f = nextCandidate();
        } catch (...) {
            // The run ends before the error travels on, so a failed search leaves no statement
            // open and no filter on the layer.
            end();
            throw;
        }
        if (!f) {
            // Read before end, which makes further GDAL calls on the layer and could disturb the
            // error state.
            bool failed = CPLGetLastErrorType() >= CE_Failure;
            end();
            if (failed)
                failGdal("HostTable", "Could not read " + table_->storedName());
            return nullptr;
        }
        // The id check is a hash lookup, so it goes before the costlier tests. The set belongs to
        // the caller and must outlive the run.
        if (only_ && !only_->count(f->GetFID()))
            continue;
        // Candidates from the R-tree get the box test the store's own filter makes.
        if (!tests_.passes(schema, *f, index_ != nullptr))
            continue;
        return f;
    }
}

void SearchRun::readRest(Found& found) {
    while (FeaturePtr f = next()) {
        found.ids.push_back(f->GetFID());
        if (withRows_) {
            // Checked before the row is added, so the last one may go over: at 31 MiB a 5 MiB row
            // is still kept, making 36, and the rows after it become null entries. Those keep rows
            // and ids the same length, so one index serves both.
            if (kept_ < kReadAheadBytes) {
                kept_ += rowBytes(*f);
                found.rows.push_back(std::move(f));
            } else {
                found.rows.emplace_back();
            }
        }
    }
}

Found searchRows(TableObject* table, IHostQueryFilter* filter, bool withRows,
                 const std::unordered_set<std::int64_t>* only) {
    Found found;
    // The run is a temporary, destroyed at the end of this statement, so the layer is free again
    // before the caller gets the rows, or when reading throws.
    SearchRun(table, filter, withRows, only).readRest(found);
    return found;
}

void WorkspaceImpl::finishOpenSearches(const std::string* storedName) {
    if (searches_.empty())
        return;
    // Finishing a search removes it from searches_, so the loop goes over a copy. A null name
    // finishes the searches of every table.
    std::vector<OpenSearch*> all(searches_.begin(), searches_.end());
    for (OpenSearch* s : all)
        if (!storedName || equalsIgnoringCase(s->tableName(), *storedName))
            s->finish(); // leaves searches_
}

// ---- geometry and references ----------------------------------------------------------

GeometryPtr toOgr(IHostGeometry* g) {
    std::vector<std::uint8_t> wkb = host::geometry::toWkb(host::com::need(g));
    OGRGeometry* out = nullptr;
    // The geometry gets no spatial reference here; toClassReference is told separately which one
    // the coordinates are in.
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &out, wkb.size(), wkbVariantIso) !=
            OGRERR_NONE ||
        !out)
        fail(E_INVALIDARG, "HostGeometry", "The geometry could not be converted for storage");
    return GeometryPtr(out);
}

ComPtr<IHostGeometry> fromOgr(const OGRGeometry* g, IHostSpatialReference* reference) {
    if (!g)
        return nullptr;
    // WkbSize gives the exact length exportToWkb writes, Z and M included. The ISO variant matches
    // the one toOgr reads, where a point with Z is type 1001.
    std::vector<std::uint8_t> wkb(size_t(g->WkbSize()));
    g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    auto out = host::geometry::fromWkb(wkb.data(), wkb.size());
    if (out && reference)
        out->setSpatialReference(ComPtr<IHostSpatialReference>(reference));
    return out;
}

std::unique_ptr<OGRSpatialReference> toOgrReference(IHostSpatialReference* r) {
    if (!r)
        return nullptr;
    auto out = std::make_unique<OGRSpatialReference>();
    // Keeps x as longitude and y as latitude. Without it, EPSG:4326 would expect latitude first
    // and projected queries would land with their axes swapped.
    out->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The code is tried first and the WKT only if there is none or GDAL does not know it. Null
    // means unknown, which toClassReference takes as a reason not to project.
    if (int code = r->epsgCode(); code > 0 && out->importFromEPSG(code) == OGRERR_NONE)
        return out;
    std::string wkt = r->wkt();
    if (wkt.empty() || out->importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return nullptr;
    return out;
}

ComPtr<IHostSpatialReference> fromOgrReference(const OGRSpatialReference* r) {
    if (!r)
        return host::geometry::newUnknownSpatialReference();
    const char* auth = r->GetAuthorityName(nullptr);
    const char* code = r->GetAuthorityCode(nullptr);
    try {
        // A code the geometry library refuses throws; the empty catch lets the WKT below have a
        // try instead.
        if (auth && code && std::string(auth) == "EPSG")
            return host::geometry::spatialReferenceFromEpsg(std::atoi(code));
    } catch (const host::Error&) {
    }
    char* wkt = nullptr;
    // The ESRI form of WKT is preferred; a system it cannot express is written in GDAL's default
    // form, and if that fails too the reference counts as unknown.
    const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
    if (r->exportToWkt(&wkt, options) != OGRERR_NONE || !wkt) {
        // The export may allocate text even when it fails, so it is freed and the pointer cleared
        // before the second attempt.
        CPLFree(wkt);
        wkt = nullptr;
        if (r->exportToWkt(&wkt) != OGRERR_NONE || !wkt) {
            CPLFree(wkt);
            return host::geometry::newUnknownSpatialReference();
        }
    }
    // Copied and freed before parsing, so an exception from the parser cannot leak the buffer.
    std::string text = wkt;
    CPLFree(wkt);
    try {
        return host::geometry::spatialReferenceFromWkt(text);
    } catch (const host::Error&) {
        return host::geometry::newUnknownSpatialReference();
    }
}

} // namespace host::geodatabase::detail
