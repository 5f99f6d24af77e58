// Library-private: the state every row, feature and buffer object shares.
#pragma once

#include "host/geodatabase/Table.h"

namespace host::geodatabase::detail {

// The fields a query definition's rows show, in sub-field order.
struct RowView {
    std::vector<int> columns; // schema columns
    ComPtr<IHostFields> fields;
};

class RowCore {
public:
    // shared: instead of f, a stored row others read too (rows a table kept), copied on the
    // first change so no one else sees it.
    RowCore(ComPtr<TableObject> table, FeaturePtr f, bool stored,
            std::shared_ptr<const RowView> view,
            std::shared_ptr<const OGRFeature> shared = nullptr);
    virtual ~RowCore();

    TableObject* tableObject() const { return table_.get(); }
    // A copy of the row laid out for defn, with the current shape.
    FeaturePtr featureForWrite(OGRFeatureDefn* defn) const;
    // The row's own feature when it can be written as it is (laid out for defn, shape in
    // the store's form), else null.
    OGRFeature* writableFeature(OGRFeatureDefn* defn);

protected:
    ComPtr<IHostFields> rowFields() const;
    host::com::Variant rowValue(std::int32_t index) const;
    void setRowValue(std::int32_t index, const host::com::Variant& v);
    std::int32_t rowOid() const;
    ComPtr<IHostGeometry> rowShape() const;
    void setRowShape(IHostGeometry* g);
    ComPtr<IHostGeometry> rowShapeCopy() const;
    ComPtr<IHostEnvelope> rowExtent() const;
    std::vector<std::uint8_t> rowShapeWkb() const;
    void storeRow();
    void deleteStoredRow();

private:
    int column(std::int32_t index) const;
    const OGRFeature& feature() const;
    OGRFeature& ownFeature();

    ComPtr<TableObject> table_;
    FeaturePtr feature_;
    std::shared_ptr<const OGRFeature> shared_; // while feature_ is null
    bool stored_;
    std::shared_ptr<const RowView> view_;
    mutable ComPtr<IHostGeometry> shape_;
    mutable bool shapeLoaded_ = false;
    mutable bool shapeOut_ = false;
};

ComPtr<IUnknown> makeRowObject(ComPtr<TableObject> table, FeaturePtr f, bool stored,
                               std::shared_ptr<const RowView> view,
                               std::shared_ptr<const OGRFeature> shared = nullptr);
// Our own row or buffer behind an interface pointer, or null for someone else's.
RowCore* rowCoreOf(IUnknown* p);

} // namespace host::geodatabase::detail
