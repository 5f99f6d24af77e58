// HostFeatureDataset: a named group of a GeoPackage's feature classes, kept in the file's
// pv_feature_datasets / pv_dataset_members tables, with one spatial reference and domain.
#include "host/geodatabase/Table.h"

#include "host/geometry/Geometry.h"

namespace host::geodatabase::detail {

namespace {

using host::com::ComObject;
using host::com::NoModule;

// Presents a dataset as a thin object that holds only its workspace and its name, and asks the
// workspace whenever members, reference or extent are wanted. FeatureDataset passes class creation
// on to the workspace, and its subsets call hands the current member names to a SubsetEnum, which
// opens each table only when the caller reaches it. Both classes hold a counted pointer to the
// workspace, so it outlives them. Member names that no longer resolve are passed over, both in the
// enumeration and in the extent.
class SubsetEnum final : public ComObject<NoModule, IHostSubsetEnum> {
public:
    SubsetEnum(ComPtr<WorkspaceImpl> ws, std::vector<std::string> names)
        : ws_(std::move(ws)), names_(std::move(names)) {}
    void reset() override { pos_ = 0; }
    ComPtr<IHostDataset> next() override {
        while (pos_ < names_.size()) {
            // The position moves on before the table is opened, so if opening throws, the next
            // call goes on with the following member.
            const std::string& n = names_[pos_++];
            if (ws_->resolveName(n).empty())
                continue;
            return ws_->openTable(n).as<IHostDataset>();
        }
        // Null marks the end, and stays the answer until reset is called.
        return nullptr;
    }

private:
    ComPtr<WorkspaceImpl> ws_;
    std::vector<std::string> names_;
    size_t pos_ = 0;
};

class FeatureDataset final : public ComObject<NoModule, IHostFeatureDataset, IHostDataset,
                                              IGeoDataset, IHostDatasetContainer> {
public:
    FeatureDataset(ComPtr<WorkspaceImpl> ws, std::string name)
        : ws_(std::move(ws)), name_(std::move(name)) {}

    ComPtr<IHostFeatureClass> createFeatureClass(const std::string& name, IHostFields* fields,
                                                 IHostUid* classId, IHostUid*,
                                                 std::int32_t featureType,
                                                 const std::string& shapeField,
                                                 const std::string&) override {
        return ws_->createClassIn(name_, name, fields, classId, featureType, shapeField);
    }
    ComPtr<IHostSubsetEnum> subsets() override {
        // The names are a snapshot: a class added to the dataset later does not show up in this
        // enumerator.
        auto e = host::com::makeObject<SubsetEnum>(ws_, ws_->membersOf(name_));
        return ComPtr<IHostSubsetEnum>(e.get());
    }

    std::string name() const override { return name_; }
    ComPtr<IHostWorkspace> workspace() override { return ComPtr<IHostWorkspace>(ws_.get()); }

    ComPtr<IHostSpatialReference> spatialReference() override {
        // Read from the tables on each call, so this throws once the dataset's row is gone.
        return ws_->datasetReference(name_);
    }
    // Joins the members' own extents instead of returning the stored domain, and opens every
    // member that resolves, so the cost grows with the dataset.
    ComPtr<IHostEnvelope> extent() override {
        auto env = host::geometry::newEnvelope();
        for (auto& member : ws_->membersOf(name_)) {
            if (ws_->resolveName(member).empty())
                continue;
            auto geo = ws_->openTable(member).as<IGeoDataset>();
            if (!geo)
                continue;
            auto e = geo->extent();
            // Empty extents are left out so that a class without features cannot affect the
            // result.
            if (!e->isEmpty())
                env->unionWith(e);
        }
        env->setSpatialReference(spatialReference());
        return env;
    }

private:
    ComPtr<WorkspaceImpl> ws_;
    std::string name_;
};

} // namespace

// Does not check that the dataset exists; a wrong name first shows up when the spatial reference
// or extent is asked for.
ComPtr<IHostFeatureDataset> makeFeatureDataset(WorkspaceImpl* ws, const std::string& name) {
    auto d = host::com::makeObject<FeatureDataset>(ComPtr<WorkspaceImpl>(ws), name);
    return ComPtr<IHostFeatureDataset>(d.get());
}

} // namespace host::geodatabase::detail
