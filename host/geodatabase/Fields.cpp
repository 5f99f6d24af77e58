// HostField, HostFields and HostGeometryDef: plain value objects describing a schema.
#include "host/geodatabase/Fields.h"

#include "host/com/ComObject.h"
#include "host/geodatabase/Gdal.h"
#include "host/geometry/Geometry.h"

#include <algorithm>

namespace host::geodatabase {

namespace {

using host::com::ComObject;
using host::com::NoModule;

// Describes a table's schema with in-memory objects: a field list holds fields, and a geometry
// field holds a geometry definition. Each object offers a read interface and an edit interface on
// the same instance, so a change made through one shows at once through the other and in every
// list that holds the object. The factory functions build on this by creating an object, asking it
// for its edit interface and filling it in. copyFields gives a list whose fields can be changed
// without touching the source, and it also accepts field classes other than the one here.
class HostGeometryDef final
    : public ComObject<NoModule, IHostGeometryDef, IHostGeometryDefEdit, IHostCopy> {
public:
    std::int32_t geometryType() const override { return type_; }
    ComPtr<IHostSpatialReference> spatialReference() const override { return reference_; }
    std::int32_t gridCount() const override { return std::int32_t(grids_.size()); }
    double gridSize(std::int32_t i) const override {
        // gridCount is 0 until setGridCount is called, so on a new definition every index fails.
        if (i < 0 || i >= gridCount())
            detail::fail(E_INVALIDARG, "HostGeometryDef", "Grid index out of range");
        return grids_[size_t(i)];
    }
    bool hasM() const override { return hasM_; }
    bool hasZ() const override { return hasZ_; }
    std::int32_t avgNumPoints() const override { return avgPoints_; }

    void setGeometryType(std::int32_t t) override {
        // A range test, which relies on the geometry type constants running from GeometryTypeNull
        // up to GeometryTypePolygon.
        if (t < GeometryTypeNull || t > GeometryTypePolygon)
            detail::fail(E_INVALIDARG, "HostGeometryDef", "Unknown geometry type");
        type_ = t;
    }
    void setSpatialReference(IHostSpatialReference* r) override { reference_ = r; }
    void setGridCount(std::int32_t n) override {
        if (n < 0)
            detail::fail(E_INVALIDARG, "HostGeometryDef", "Grid count must not be negative");
        // Growing adds grids of size 0.0 and keeps the existing sizes; shrinking drops those at
        // the end. The count has to be set before setGridSize can fill the grids.
        grids_.resize(size_t(n), 0.0);
    }
    void setGridSize(std::int32_t i, double v) override {
        if (i < 0 || i >= gridCount())
            detail::fail(E_INVALIDARG, "HostGeometryDef", "Grid index out of range");
        grids_[size_t(i)] = v;
    }
    void setHasM(bool b) override { hasM_ = b; }
    void setHasZ(bool b) override { hasZ_ = b; }
    void setAvgNumPoints(std::int32_t n) override { avgPoints_ = n; }

    ComPtr<IUnknown> copy() const override {
        auto c = host::com::makeObject<HostGeometryDef>();
        c->type_ = type_;
        c->reference_ = reference_; // references are shared, not copied
        c->grids_ = grids_;
        c->hasM_ = hasM_;
        c->hasZ_ = hasZ_;
        c->avgPoints_ = avgPoints_;
        // The class inherits IUnknown through several interfaces, so the cast has to name one of
        // them to be unambiguous.
        return ComPtr<IUnknown>(static_cast<IHostGeometryDef*>(c.get()));
    }

private:
    std::int32_t type_ = GeometryTypeNull;
    ComPtr<IHostSpatialReference> reference_;
    std::vector<double> grids_;
    bool hasM_ = false;
    bool hasZ_ = false;
    std::int32_t avgPoints_ = 0;
};

// The setters store what they are given without checking it against the other properties; only
// setType has side effects, which makes the order of calls matter.
class HostField final : public ComObject<NoModule, IHostField, IHostFieldEdit, IHostCopy> {
public:
    std::string name() const override { return name_; }
    // Without an alias of its own a field shows its name, so the shown alias follows a rename
    // until setAliasName stores some text.
    std::string aliasName() const override { return alias_.empty() ? name_ : alias_; }
    std::int32_t type() const override { return type_; }
    std::int32_t length() const override { return length_; }
    std::int32_t precision() const override { return precision_; }
    std::int32_t scale() const override { return scale_; }
    bool isNullable() const override { return nullable_; }
    bool required() const override { return required_; }
    bool editable() const override { return editable_; }
    ComPtr<IHostGeometryDef> geometryDef() const override { return geometryDef_; }

    void setName(const std::string& n) override { name_ = n; }
    void setAliasName(const std::string& a) override { alias_ = a; }
    void setType(std::int32_t t) override {
        // Relies on the field type constants running from FieldTypeSmallInteger to FieldTypeBlob.
        if (t < FieldTypeSmallInteger || t > FieldTypeBlob)
            detail::fail(E_INVALIDARG, "HostField", "Unknown field type");
        type_ = t;
        // Both types become required, but only geometry may be null. These flags replace earlier
        // settings and are not reset when the type changes again, so setIsNullable and setRequired
        // belong after setType.
        if (t == FieldTypeOID || t == FieldTypeGeometry) {
            required_ = true;
            nullable_ = t == FieldTypeGeometry;
        }
    }
    void setLength(std::int32_t n) override { length_ = n; }
    void setPrecision(std::int32_t n) override { precision_ = n; }
    void setScale(std::int32_t n) override { scale_ = n; }
    void setIsNullable(bool b) override { nullable_ = b; }
    void setRequired(bool b) override { required_ = b; }
    void setEditable(bool b) override { editable_ = b; }
    // Keeps the caller's object, not a copy, so later edits to that definition show in this field
    // too.
    void setGeometryDef(IHostGeometryDef* g) override { geometryDef_ = g; }

    ComPtr<IUnknown> copy() const override {
        auto c = host::com::makeObject<HostField>();
        c->name_ = name_;
        c->alias_ = alias_;
        c->type_ = type_;
        c->length_ = length_;
        c->precision_ = precision_;
        c->scale_ = scale_;
        c->nullable_ = nullable_;
        c->required_ = required_;
        c->editable_ = editable_;
        // The definition gets its own copy, so changing the geometry type of the copied field
        // leaves the source alone. The spatial reference inside remains shared.
        if (geometryDef_)
            c->geometryDef_ = host::geometry::copyAs<IHostGeometryDef>(geometryDef_);
        return ComPtr<IUnknown>(static_cast<IHostField*>(c.get()));
    }

private:
    std::string name_;
    std::string alias_;
    // A new field is a nullable, editable string of length 0 until the setters say otherwise.
    std::int32_t type_ = FieldTypeString;
    std::int32_t length_ = 0;
    std::int32_t precision_ = 0;
    std::int32_t scale_ = 0;
    bool nullable_ = true;
    bool required_ = false;
    bool editable_ = true;
    ComPtr<IHostGeometryDef> geometryDef_;
};

class HostFields final : public ComObject<NoModule, IHostFields, IHostFieldsEdit, IHostCopy> {
public:
    std::int32_t fieldCount() const override { return std::int32_t(fields_.size()); }
    // Returns the stored object itself, so editing it changes the list; the field validator
    // renames fields this way.
    ComPtr<IHostField> field(std::int32_t i) const override {
        if (i < 0 || i >= fieldCount())
            detail::fail(E_INVALIDARG, "HostFields", "Field index out of range");
        return fields_[size_t(i)];
    }
    // Ignores case and returns the first match, or -1 if there is none.
    std::int32_t findField(const std::string& name) const override {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (detail::equalsIgnoringCase(fields_[i]->name(), name))
                return std::int32_t(i);
        return -1;
    }
    // Shares the field with the caller and does not look for duplicate names; createFieldValidator
    // supplies the object that resolves those.
    void addField(IHostField* f) override { fields_.emplace_back(host::com::need(f)); }
    void deleteField(IHostField* f) override {
        // Matches by object identity, not by name: a copy of a field is not found, and a field
        // added twice loses only its first entry.
        auto it = std::find_if(fields_.begin(), fields_.end(),
                               [&](const ComPtr<IHostField>& x) { return x.get() == f; });
        if (it == fields_.end())
            detail::fail(E_INVALIDARG, "HostFields", "The field is not in this list");
        fields_.erase(it);
    }
    ComPtr<IUnknown> copy() const override {
        auto c = host::com::makeObject<HostFields>();
        for (auto& f : fields_)
            c->fields_.push_back(host::geometry::copyAs<IHostField>(f));
        return ComPtr<IUnknown>(static_cast<IHostFields*>(c.get()));
    }

private:
    std::vector<ComPtr<IHostField>> fields_;
};

} // namespace

ComPtr<IHostFields> createFields() {
    auto f = host::com::makeObject<HostFields>();
    return ComPtr<IHostFields>(f.get());
}

ComPtr<IHostField> createField() {
    auto f = host::com::makeObject<HostField>();
    return ComPtr<IHostField>(f.get());
}

ComPtr<IHostField> createField(const std::string& name, std::int32_t type, std::int32_t length) {
    auto f = createField();
    auto e = f.as<IHostFieldEdit>();
    e->setName(name);
    e->setType(type);
    // A length of 0 or less leaves the default of 0, so callers can omit it for types that need
    // none.
    if (length > 0)
        e->setLength(length);
    return f;
}

// The order is fixed: object id at index 0, SHAPE at index 1, then the attributes as given, so the
// first attribute is at index 2. The attribute fields are shared with the caller, not copied.
ComPtr<IHostFields> createFeatureClassFields(const std::string& oidName, std::int32_t geometryType,
                                             IHostSpatialReference* reference,
                                             const std::vector<ComPtr<IHostField>>& attributes) {
    auto fields = createFields();
    auto edit = fields.as<IHostFieldsEdit>();
    edit->addField(createField(oidName, FieldTypeOID).get());
    auto def = createGeometryDef();
    auto defEdit = def.as<IHostGeometryDefEdit>();
    defEdit->setGeometryType(geometryType);
    // Without a reference the definition's pointer stays null, which tells a reader that none was
    // given.
    if (reference)
        defEdit->setSpatialReference(reference);
    auto shape = createField("SHAPE", FieldTypeGeometry);
    shape.as<IHostFieldEdit>()->setGeometryDef(def.get());
    edit->addField(shape.get());
    for (const auto& a : attributes)
        edit->addField(a.get());
    return fields;
}

ComPtr<IHostGeometryDef> createGeometryDef() {
    auto g = host::com::makeObject<HostGeometryDef>();
    return ComPtr<IHostGeometryDef>(g.get());
}

// Walks the source through IHostFields alone, so any implementation of that interface will do. The
// order is kept, and an index means the same field in both lists.
ComPtr<IHostFields> copyFields(IHostFields* fields) {
    host::com::need(fields);
    auto out = createFields();
    auto edit = out.as<IHostFieldsEdit>();
    for (std::int32_t i = 0; i < fields->fieldCount(); ++i) {
        auto f = fields->field(i);
        auto c = host::geometry::copyAs<IHostField>(f);
        if (!c) { // someone else's field: copy through the interface
            c = createField();
            auto e = c.as<IHostFieldEdit>();
            e->setName(f->name());
            // The alias becomes text of its own here, so if it is not empty it no longer follows a
            // later setName.
            e->setAliasName(f->aliasName());
            // The type goes before the flags because setType overwrites nullable and required for
            // object id and geometry fields; the source's values then win.
            e->setType(f->type());
            e->setLength(f->length());
            e->setPrecision(f->precision());
            e->setScale(f->scale());
            e->setIsNullable(f->isNullable());
            e->setRequired(f->required());
            e->setEditable(f->editable());
            // On this path the geometry definition is shared with the source field, unlike in
            // HostField's own copy. The temporary pointer lasts until the call ends, by which time
            // the field holds its own reference.
            e->setGeometryDef(f->geometryDef().get());
        }
        edit->addField(c.get());
    }
    return out;
}

namespace detail {

// Sets every property in one call and, unlike createField with a length, stores the length as
// given, even when it is negative.
ComPtr<IHostField> makeField(const std::string& name, std::int32_t type, std::int32_t length,
                             std::int32_t precision, std::int32_t scale, bool nullable,
                             IHostGeometryDef* geometryDef, const std::string& alias) {
    auto f = createField();
    auto e = f.as<IHostFieldEdit>();
    e->setName(name);
    e->setType(type);
    e->setLength(length);
    e->setPrecision(precision);
    e->setScale(scale);
    // Placed after setType so that the caller's choice replaces the nullable flag that setType
    // gives object id and geometry fields.
    e->setIsNullable(nullable);
    e->setGeometryDef(geometryDef);
    // Skipping an empty alias keeps the fallback to the field's name.
    if (!alias.empty())
        e->setAliasName(alias);
    // setType leaves the editable flag alone, so it is cleared here; a field made with createField
    // stays editable even for these two types.
    if (type == FieldTypeOID || type == FieldTypeGeometry)
        e->setEditable(false);
    return f;
}

} // namespace detail

} // namespace host::geodatabase
