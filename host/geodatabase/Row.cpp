// Rows, features and their buffers: each wraps one OGR feature of its table's layout, so a
// buffer is inserted by copying it and a row is stored by writing it back.
#include "host/geodatabase/Row.h"

#include "host/com/TextFormat.h"
#include "host/com/Variant.h"
#include "host/geometry/Geometry.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <limits>

namespace host::geodatabase::detail {

using host::com::Variant;

// ---- values ---------------------------------------------------------------------------

Variant readValue(const OGRFeature& f, const Schema::Column& c) {
    // The object id is the FID and no OGR field, so it is answered before ogrIndex is used. A
    // feature without a FID yet, such as a new buffer, gives null.
    if (c.source == Schema::Source::Oid)
        return f.GetFID() == OGRNullFID ? Variant::null() : Variant(std::int32_t(f.GetFID()));
    int i = c.ogrIndex;
    if (!f.IsFieldSetAndNotNull(i))
        return Variant::null();
    const OGRFieldDefn* d = f.GetFieldDefnRef(i);
    // The type comes from the OGR definition here, while writeValue and whereValue go by the
    // schema's column type. A change to one mapping has to be checked against the others.
    switch (d->GetType()) {
    case OFTInteger:
        if (d->GetSubType() == OFSTInt16)
            return Variant(std::int16_t(f.GetFieldAsInteger(i)));
        return Variant(std::int32_t(f.GetFieldAsInteger(i)));
    case OFTInteger64: {
        // A 64-bit value that fits is given as a 32-bit integer, a larger one as a double:
        // 2147483647 stays an integer, 2147483648 becomes 2147483648.0. One column can therefore
        // give both variant types.
        GIntBig v = f.GetFieldAsInteger64(i);
        if (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max())
            return Variant(std::int32_t(v));
        return Variant(double(v));
    }
    case OFTReal:
        if (d->GetSubType() == OFSTFloat32)
            return Variant(float(f.GetFieldAsDouble(i)));
        return Variant(f.GetFieldAsDouble(i));
    case OFTDate:
    case OFTDateTime: {
        int y = 0, m = 0, day = 0, h = 0, mi = 0, tz = 0;
        float s = 0;
        const_cast<OGRFeature&>(f).GetFieldAsDateTime(i, &y, &m, &day, &h, &mi, &s, &tz);
        // Fractions of a second are cut, not rounded: 59.9 becomes 59.
        return Variant::date(host::com::makeDate(y, m, day, h, mi, int(s)));
    }
    case OFTBinary: {
        int n = 0;
        const GByte* p = const_cast<OGRFeature&>(f).GetFieldAsBinary(i, &n);
        return Variant::bytes(std::span<const std::uint8_t>(p, size_t(n)));
    }
    default:
        return Variant(std::string_view(f.GetFieldAsString(i)));
    }
}

void writeValue(OGRFeature& f, const Schema::Column& c, const Variant& v) {
    int i = c.ogrIndex;
    // Null and empty variants both become an explicit OGR null, whatever the column's type, so the
    // conversions below only see real values.
    if (v.isNull() || v.isEmpty()) {
        f.SetFieldNull(i);
        return;
    }
    switch (c.type) {
    case FieldTypeSmallInteger:
        f.SetField(i, int(v.toInt16()));
        break;
    case FieldTypeInteger:
        f.SetField(i, v.toInt32());
        break;
    case FieldTypeSingle:
        // Goes through a single first, so the field gets the value at the precision it is declared
        // with: 0.1 is handed on as about 0.10000000149.
        f.SetField(i, double(v.changeType(VT_R4).raw().fltVal));
        break;
    case FieldTypeDouble:
        f.SetField(i, v.toDouble());
        break;
    case FieldTypeDate: {
        auto p = host::com::splitDate(v.toDate());
        // The final 0 is OGR's flag for an unknown time zone; readValue likewise takes the date
        // parts as they are and applies no zone.
        f.SetField(i, p.year, p.month, p.day, p.hour, p.minute, float(p.second), 0);
        break;
    }
    case FieldTypeBlob: {
        auto bytes = v.toBytes();
        f.SetField(i, int(bytes.size()), bytes.data());
        break;
    }
    default:
        f.SetField(i, v.toText().c_str());
        break;
    }
}

WhereValue whereValue(const OGRFeature& f, const Schema::Column& c) {
    // Object ids and shapes have no OGR field behind them, so both are settled before ogrIndex is
    // used. A shape counts as null in a where clause.
    if (c.source == Schema::Source::Oid)
        return WhereValue::ofInteger(f.GetFID());
    if (c.source == Schema::Source::Shape)
        return WhereValue::null();
    int i = c.ogrIndex;
    if (!f.IsFieldSetAndNotNull(i))
        return WhereValue::null();
    switch (c.type) {
    case FieldTypeSmallInteger:
    case FieldTypeInteger:
        return WhereValue::ofInteger(f.GetFieldAsInteger64(i));
    case FieldTypeSingle:
    case FieldTypeDouble:
        return WhereValue::of(f.GetFieldAsDouble(i));
    case FieldTypeDate: {
        int y = 0, m = 0, day = 0, h = 0, mi = 0, tz = 0;
        float s = 0;
        const_cast<OGRFeature&>(f).GetFieldAsDateTime(i, &y, &m, &day, &h, &mi, &s, &tz);
        // Seconds are cut as in readValue, so a clause compares the same date that a caller reads
        // from the row.
        return WhereValue::of(host::com::makeDate(y, m, day, h, mi, int(s)));
    }
    default:
        return WhereValue::of(std::string_view(f.GetFieldAsString(i)));
    }
}

// ---- RowCore ------------------------------------------------------------------------

RowCore::RowCore(ComPtr<TableObject> table, FeaturePtr f, bool stored,
                 std::shared_ptr<const RowView> view, std::shared_ptr<const OGRFeature> shared)
    : table_(std::move(table)), feature_(std::move(f)), shared_(std::move(shared)), stored_(stored),
      view_(std::move(view)) {}

// One of feature_ and shared_ must be set, which the constructor leaves to its caller. The row's
// own feature wins, so changes are seen as soon as ownFeature has made the copy.
const OGRFeature& RowCore::feature() const {
    if (feature_)
        return *feature_;
    return *shared_;
}

// Every change to the row goes through here: a shared row is cloned once and then let go, so other
// readers keep the unchanged one. A reference taken from feature() before this call may point to
// the shared row and must not be used after it.
OGRFeature& RowCore::ownFeature() {
    if (!feature_) {
        feature_.reset(shared_->Clone());
        shared_.reset();
    }
    return *feature_;
}

RowCore::~RowCore() = default;

// Turns a caller's field index into a schema column. With a view the index counts sub-fields: for
// view columns {4, 1}, index 0 gives column 4, index 1 gives column 1, and index 2 is refused even
// if the table has more columns.
int RowCore::column(std::int32_t index) const {
    if (view_) {
        if (index < 0 || size_t(index) >= view_->columns.size())
            fail(E_INVALIDARG, "HostRow", "Field index out of range");
        return view_->columns[size_t(index)];
    }
    const Schema& s = *table_->schema();
    if (index < 0 || size_t(index) >= s.columns.size())
        fail(E_INVALIDARG, "HostRow", "Field index out of range");
    return index;
}

// Has to match the numbering column() uses, so a view's rows show the view's fields.
ComPtr<IHostFields> RowCore::rowFields() const {
    return view_ ? view_->fields : table_->schema()->fields;
}

Variant RowCore::rowValue(std::int32_t index) const {
    int col = column(index);
    const Schema::Column& c = table_->schema()->columns[size_t(col)];
    // Reading the shape as a value hands out the same object as rowShape, and so marks it as
    // possibly changed in place.
    if (c.source == Schema::Source::Shape) {
        auto g = rowShape();
        return g ? Variant(g) : Variant::null();
    }
    return readValue(feature(), c);
}

void RowCore::setRowValue(std::int32_t index, const Variant& v) {
    int col = column(index);
    const Schema::Column& c = table_->schema()->columns[size_t(col)];
    switch (c.source) {
    case Schema::Source::Oid:
        // Relies on fail not returning; control would otherwise run on into the shape case.
        fail(E_INVALIDARG, "HostRow", "The field " + c.name + " cannot be edited");
    case Schema::Source::Shape: {
        if (v.isNull() || v.isEmpty()) {
            setRowShape(nullptr);
            return;
        }
        // The variant may hold any object; one without the geometry interface is refused as a type
        // mismatch.
        auto g = v.toUnknown().as<IHostGeometry>();
        if (!g)
            fail(DISP_E_TYPEMISMATCH, "HostRow", "The value for " + c.name + " is no geometry");
        setRowShape(g.get());
        return;
    }
    case Schema::Source::Attribute:
        writeValue(ownFeature(), c, v);
        return;
    }
}

// Gives -1 for a row without a FID, where readValue gives null.
std::int32_t RowCore::rowOid() const {
    return feature().GetFID() == OGRNullFID ? -1 : std::int32_t(feature().GetFID());
}

ComPtr<IHostGeometry> RowCore::rowShape() const {
    // The geometry is converted on first use and the same object is given out from then on. The
    // flag is separate from shape_ because null is a valid result, for a row without a shape.
    if (!shapeLoaded_) {
        shapeLoaded_ = true;
        shape_ = fromOgr(feature().GetGeometryRef(), table_->schema()->reference.get());
    }
    shapeOut_ = true; // the caller may change it in place before storing
    return shape_;
}

void RowCore::setRowShape(IHostGeometry* g) {
    // Converted at once: the row keeps its own copy in the store's form.
    ownFeature().SetGeometryDirectly(g && !g->isEmpty() ? toOgr(g).release() : nullptr);
    // The cached object is dropped only after the conversion above, since g may be that very
    // object. The feature now holds the current shape, so shapeOut_ is cleared, and later changes
    // to a shape handed out earlier no longer reach the row.
    shape_ = nullptr;
    shapeLoaded_ = false;
    shapeOut_ = false;
}

// The copy is the caller's to change, but it is made through rowShape, so the row still counts its
// shape as handed out.
ComPtr<IHostGeometry> RowCore::rowShapeCopy() const {
    auto g = rowShape();
    return g ? host::geometry::copyAs<IHostGeometry>(g) : nullptr;
}

FeaturePtr RowCore::featureForWrite(OGRFeatureDefn* defn) const {
    FeaturePtr out;
    // The same definition means the same layout, so a clone carries fields, geometry and FID over
    // as they are.
    if (feature().GetDefnRef() == defn) {
        out.reset(feature().Clone());
    } else {
        // With another layout SetFrom matches fields by name, and TRUE lets it go on when a source
        // field has no counterpart. It does not carry the FID over, so that is set afterwards; an
        // update needs it to find the row.
        out.reset(OGRFeature::CreateFeature(defn));
        out->SetFrom(&feature(), TRUE);
        out->SetFID(feature().GetFID());
    }
    // A shape that was handed out may differ from the feature's geometry, so it is converted again
    // and replaces the one just copied. A null or empty shape is written as no geometry.
    if (shapeOut_ && table_->isFeatureClass())
        out->SetGeometryDirectly(shape_ && !shape_->isEmpty() ? toOgr(shape_.get()).release()
                                                              : nullptr);
    return out;
}

// Spares the copy featureForWrite makes. It gives null in just the cases where that method would
// change something, and the caller then has to use featureForWrite. A shared row is cloned first,
// so what is handed out is the row's own.
OGRFeature* RowCore::writableFeature(OGRFeatureDefn* defn) {
    if (feature().GetDefnRef() != defn || (shapeOut_ && table_->isFeatureClass()))
        return nullptr;
    return &ownFeature();
}

void RowCore::storeRow() {
    if (!stored_)
        fail(E_FAIL, "HostRow", "A row buffer is stored by inserting it");
    auto* ws = table_->ws();
    ws->beforeWrite(table_->storedName(), WriteKind::Update);
    OGRLayer* layer = table_->layer();
    // A copy is written and the row keeps its state: shapeOut_ stays set, so further changes made
    // to the shape in place are picked up by the next store.
    FeaturePtr f = featureForWrite(layer->GetLayerDefn());
    // Clears earlier errors, so that a failure reported below is about this write.
    clearGdalError();
    ws->beginBatch();
    OGRErr err = layer->SetFeature(f.get());
    // The batch is closed, with the outcome, before a failure is raised, so that a failed write
    // does not leave it open.
    ws->endBatch(err == OGRERR_NONE);
    if (err != OGRERR_NONE)
        failGdal("HostRow",
                 "Could not store row " + std::to_string(rowOid()) + " of " + table_->storedName());
}

void RowCore::deleteStoredRow() {
    if (!stored_)
        fail(E_FAIL, "HostRow", "A row buffer has no stored row to delete");
    auto* ws = table_->ws();
    ws->beforeWrite(table_->storedName(), WriteKind::Delete);
    clearGdalError();
    // The stored row is found by FID alone. Changes made to this object do not matter, and its
    // values stay readable afterwards.
    if (table_->layer()->DeleteFeature(feature().GetFID()) != OGRERR_NONE)
        failGdal("HostRow", "Could not delete row " + std::to_string(rowOid()) + " of " +
                                table_->storedName());
}

std::vector<std::uint8_t> RowCore::rowShapeWkb() const {
    // Reads the feature's geometry directly, not through rowShape, so asking for the bytes does
    // not mark the shape as handed out. An empty result can mean no shape or one that has to be
    // read with shape().
    const OGRGeometry* g = feature().GetGeometryRef();
    // A shape handed out may have been changed in place; curves are left to shape().
    if (shapeOut_ || !g || g->IsEmpty() || g->hasCurveGeometry())
        return {};
    std::vector<std::uint8_t> wkb(size_t(g->WkbSize()));
    // Little-endian, in the ISO form, where Z adds 1000 and M 2000 to the type code: a point is 1,
    // a point with Z 1001.
    g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    return wkb;
}

ComPtr<IHostEnvelope> RowCore::rowExtent() const {
    auto g = rowShape();
    // A row without a shape gives a new envelope instead of null.
    if (g)
        return g->envelope();
    return host::geometry::newEnvelope();
}

// ---- the four kinds of objects ------------------------------------------------------

namespace {

using host::com::ComObject;
using host::com::NoModule;

// Members are defined once for every kind; each kind's interfaces pick what they declare.
template <class... Interfaces>
class RowObject final : public ComObject<NoModule, Interfaces...>, public RowCore {
public:
    using RowCore::RowCore;

    // None of these is marked override, as that would not compile for a kind whose interfaces lack
    // the member. A signature must match the interface's exactly to implement it.
    ComPtr<IHostFields> fields() const { return rowFields(); }
    Variant value(std::int32_t i) const { return rowValue(i); }
    void setValue(std::int32_t i, const Variant& v) { setRowValue(i, v); }
    bool hasOID() const { return true; }
    std::int32_t oid() const { return rowOid(); }
    ComPtr<IHostTable> table() const { return ComPtr<IHostTable>(tableObject()); }
    void store() { storeRow(); }
    void deleteRow() { deleteStoredRow(); }
    ComPtr<IHostGeometry> shape() const { return rowShape(); }
    void setShape(IHostGeometry* g) { setRowShape(g); }
    ComPtr<IHostGeometry> shapeCopy() const { return rowShapeCopy(); }
    ComPtr<IHostEnvelope> extent() const { return rowExtent(); }
    std::vector<std::uint8_t> shapeWkb() const { return rowShapeWkb(); }
    ComPtr<IHostFeatureClass> featureClass() const {
        return ComPtr<IHostFeatureClass>(tableObject()->featureFace());
    }
};

} // namespace

ComPtr<IUnknown> makeRowObject(ComPtr<TableObject> table, FeaturePtr f, bool stored,
                               std::shared_ptr<const RowView> view,
                               std::shared_ptr<const OGRFeature> shared) {
    // Worked out before table and view are moved from below. Rows with a view are plain rows even
    // when the table is a feature class, so they offer their shape only as a field value.
    bool feature = table->isFeatureClass() && !view;
    if (stored && feature) {
        auto r = host::com::makeObject<
            RowObject<IHostFeature, IHostFeatureBuffer, IHostFeatureShapeWkb>>(
            std::move(table), std::move(f), true, std::move(view), std::move(shared));
        // The object may reach IUnknown through several interfaces, so the cast names the one to
        // go through.
        return ComPtr<IUnknown>(static_cast<IHostFeature*>(r.get()));
    }
    if (stored) {
        auto r = host::com::makeObject<RowObject<IHostRow>>(std::move(table), std::move(f), true,
                                                            std::move(view), std::move(shared));
        return ComPtr<IUnknown>(static_cast<IHostRow*>(r.get()));
    }
    // Buffers are not given the shared row, so f must be set for them.
    if (feature) {
        auto r = host::com::makeObject<RowObject<IHostFeatureBuffer>>(
            std::move(table), std::move(f), false, std::move(view));
        return ComPtr<IUnknown>(static_cast<IHostFeatureBuffer*>(r.get()));
    }
    auto r = host::com::makeObject<RowObject<IHostRowBuffer>>(std::move(table), std::move(f), false,
                                                              std::move(view));
    return ComPtr<IUnknown>(static_cast<IHostRowBuffer*>(r.get()));
}

RowCore* rowCoreOf(IUnknown* p) {
    // A cast across to the other base of RowObject, resolved at run time; null gives null.
    return dynamic_cast<RowCore*>(p);
}

ComPtr<IUnknown> TableObject::makeRow(FeaturePtr f,
                                      std::shared_ptr<const std::vector<int>> projection,
                                      std::shared_ptr<const OGRFeature> shared) {
    // Without a projection the view stays null and the row shows the whole schema. With one, the
    // fields are added in projection order, so {3, 0} makes schema column 3 field 0, in step with
    // RowCore::column.
    std::shared_ptr<const RowView> view;
    if (projection) {
        auto v = std::make_shared<RowView>();
        v->columns = *projection;
        auto fields = createFields();
        auto edit = fields.as<IHostFieldsEdit>();
        for (int c : v->columns)
            edit->addField(schema_->fields->field(c).get());
        v->fields = fields;
        view = v;
    }
    // The row counts as stored, so it can be written back or deleted. The caller passes either f
    // or shared.
    return makeRowObject(ComPtr<TableObject>(this), std::move(f), true, std::move(view),
                         std::move(shared));
}

ComPtr<IUnknown> TableObject::makeBuffer() {
    // Made with the layer's own definition, so writableFeature can give the buffer's feature for
    // that layer without a copy. It has no FID yet, so its oid is -1.
    FeaturePtr f(OGRFeature::CreateFeature(layer()->GetLayerDefn()));
    return makeRowObject(ComPtr<TableObject>(this), std::move(f), false, nullptr);
}

} // namespace host::geodatabase::detail
