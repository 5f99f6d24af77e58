// Search, update and insert cursors. Searches snapshot the matching ids, so deleting rows
// while walking never skips or repeats one. A search cursor reads its matches from the layer
// as it advances (a caller wanting the first pays for one) until anything else would use
// that layer or change the workspace: then it reads the rest at once, and from there keeps
// the rows it read and hands those out while nothing in the workspace changed. Update
// cursors, and searches after a change, read each row by id when it is asked for. A spatial
// search that rows its table kept cover (RowCache.h) hands out those rows instead, each row
// object copying its row before any change.
#include "host/com/Variant.h"
#include "host/geodatabase/Row.h"
#include "host/geodatabase/RowCache.h"
#include "host/geometry/Geometry.h"

#include <ogrsf_frmts.h>

#include <exception>
#include <type_traits>
#include <unordered_set>

namespace host::geodatabase::detail {

namespace {

using host::com::ComObject;
using host::com::NoModule;

// Rows written in one go when a buffered cursor holds this many.
constexpr size_t kFlushEvery = 1000;

template <bool Feature>
using CursorBase = std::conditional_t<Feature, ComObject<NoModule, IHostCursor, IHostFeatureCursor>,
                                      ComObject<NoModule, IHostCursor>>;

template <bool Feature>
class CursorObject final : public CursorBase<Feature>, public InsertCursorState, public OpenSearch {
public:
    CursorObject(ComPtr<TableObject> table, int mode, IHostQueryFilter* filter, bool buffered,
                 const std::vector<int>* projection, const std::vector<std::int64_t>* only)
        : table_(std::move(table)), mode_(mode), buffered_(buffered) {
        if (projection)
            projection_ = std::make_shared<const std::vector<int>>(*projection);
        if (mode_ == CursorInsert) {
            table_->ws()->addInsertCursor(this);
            return;
        }
        changeCount_ = table_->ws()->rowChangeCount();
        if (mode_ == CursorSearch && !only) {
            FilterTests tests = filterTests(table_.get(), filter);
            if (auto served = table_->ws()->rowCache().serve(table_.get(), filter, tests)) {
                ids_ = std::move(served->ids);
                keptRows_ = std::move(served->rows);
                keptFrom_ = std::move(served->from);
                return;
            }
            open_ = std::make_unique<SearchRun>(table_.get(), filter, true);
            keeper_ = RowKeeper::start(table_.get(), filter, tests);
            table_->ws()->addOpenSearch(this);
            return;
        }
        std::unordered_set<std::int64_t> keep;
        if (only)
            keep.insert(only->begin(), only->end());
        Found found =
            searchRows(table_.get(), filter, mode_ == CursorSearch, only ? &keep : nullptr);
        ids_ = std::move(found.ids);
        rows_ = std::move(found.rows);
    }

    ~CursorObject() override {
        if (mode_ == CursorInsert) {
            try {
                flushPending();
            } catch (...) {
                // a destructor cannot report; the rows are lost as on a failed flush
            }
            table_->ws()->removeInsertCursor(this);
        }
        close();
    }

    // OpenSearch
    const std::string& tableName() const override { return table_->storedName(); }
    void finish() noexcept override {
        if (!open_)
            return;
        try {
            Found rest;
            open_->readRest(rest);
            ids_ = std::move(rest.ids);
            rows_ = std::move(rest.rows);
            pos_ = 0;
            // All read ahead and within the budget: kept, and handed out from there.
            if (keeper_ && keeper_->addAll(rows_, keptRows_)) {
                keptFrom_ = keeper_->search();
                std::exchange(keeper_, nullptr)->done();
            }
            keeper_.reset();
        } catch (...) {
            failure_ = std::current_exception();
        }
        close();
    }

    ComPtr<IHostFields> fields() const override {
        if (projection_)
            return viewFields();
        return table_->fields();
    }

    ComPtr<IHostRow> nextRow() override { return next().template as<IHostRow>(); }
    std::int32_t insertRow(IHostRowBuffer* buffer) override { return insertAny(buffer); }
    void updateRow(IHostRow* row) override { updateAny(row); }
    void deleteRow() override { deleteCurrent(); }
    void flush() override { flushPending(); }

    // IHostFeatureCursor (only answered by feature-class cursors)
    ComPtr<IHostFeature> nextFeature() { return next().template as<IHostFeature>(); }
    std::int32_t insertFeature(IHostFeatureBuffer* buffer) { return insertAny(buffer); }
    void updateFeature(IHostFeature* f) { updateAny(f); }
    void deleteFeature() { deleteCurrent(); }

    void flushPending() override {
        if (pending_.empty())
            return;
        std::vector<FeaturePtr> rows = std::move(pending_);
        pending_.clear();
        std::vector<OGRFeature*> raw;
        for (auto& f : rows)
            raw.push_back(f.get());
        write(raw);
    }
    void dropPending() override { pending_.clear(); }

private:
    ComPtr<IHostFields> viewFields() const {
        auto f = createFields();
        auto e = f.as<IHostFieldsEdit>();
        for (int c : *projection_)
            e->addField(table_->schema()->fields->field(c).get());
        return f;
    }

    ComPtr<IUnknown> next() {
        if (mode_ == CursorInsert)
            fail(E_FAIL, "HostCursor", "An insert cursor returns no rows");
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        if (open_) {
            // Still reading the layer, so nothing changed since the search was made.
            FeaturePtr f;
            try {
                f = open_->next();
            } catch (...) {
                close();
                throw;
            }
            if (f) {
                current_ = f->GetFID();
                if (keeper_) {
                    if (const OGRFeature* kept = keeper_->add(f))
                        return table_->makeRow(
                            nullptr, projection_,
                            std::shared_ptr<const OGRFeature>(keeper_->search(), kept));
                    keeper_.reset(); // too many to keep
                }
                return table_->makeRow(std::move(f), projection_);
            }
            if (keeper_)
                std::exchange(keeper_, nullptr)->done();
            close();
            current_ = -1;
            return nullptr;
        }
        // A row read ahead or kept may be out of date once a stored row changed since the
        // snapshot.
        if ((!rows_.empty() || !keptRows_.empty()) &&
            table_->ws()->rowChangeCount() != changeCount_)
            dropRows();
        while (pos_ < ids_.size()) {
            size_t i = pos_++;
            std::int64_t id = ids_[i];
            FeaturePtr f;
            if (i < rows_.size()) {
                f = std::move(rows_[i]);
            } else if (i < keptRows_.size()) {
                // The row object reads the kept row and copies it before any change.
                current_ = id;
                return table_->makeRow(nullptr, projection_,
                                       std::shared_ptr<const OGRFeature>(keptFrom_, keptRows_[i]));
            }
            if (!f) {
                clearGdalError();
                f.reset(table_->layer()->GetFeature(id));
                if (!f)
                    continue; // deleted since the snapshot
            }
            current_ = id;
            return table_->makeRow(std::move(f), projection_);
        }
        dropRows();
        clearGdalError();
        current_ = -1;
        return nullptr;
    }

    std::int32_t insertAny(IHostRowBuffer* buffer) {
        if (mode_ != CursorInsert)
            fail(E_FAIL, "HostCursor", "Rows are inserted through an insert cursor");
        host::com::need(buffer);
        OGRFeatureDefn* defn = table_->layer()->GetLayerDefn();
        RowCore* core = rowCoreOf(buffer);
        // Inside a session a buffered row is as good as written (an unsaved end undoes
        // both), so our own buffers go straight to the store without a copy.
        bool now = !buffered_ || table_->ws()->isBeingEdited();
        if (core && now && pending_.empty()) {
            if (OGRFeature* direct = core->writableFeature(defn)) {
                GIntBig keep = direct->GetFID();
                direct->SetFID(OGRNullFID);
                std::vector<OGRFeature*> one = {direct};
                try {
                    write(one);
                } catch (...) {
                    direct->SetFID(keep);
                    throw;
                }
                GIntBig id = direct->GetFID();
                direct->SetFID(keep);
                return std::int32_t(id);
            }
        }
        FeaturePtr f;
        if (core) {
            f = core->featureForWrite(defn);
        } else {
            // someone else's buffer: copy the values field by field, by name
            f.reset(OGRFeature::CreateFeature(defn));
            auto src = buffer->fields();
            const Schema& s = *table_->schema();
            for (std::int32_t i = 0; i < src->fieldCount(); ++i) {
                int c = s.find(src->field(i)->name());
                if (c < 0 || s.columns[size_t(c)].source == Schema::Source::Oid)
                    continue;
                auto v = buffer->value(i);
                if (s.columns[size_t(c)].source == Schema::Source::Shape) {
                    auto g = v.isObject() ? v.toUnknown().as<IHostGeometry>() : nullptr;
                    f->SetGeometryDirectly(g && !g->isEmpty() ? toOgr(g.get()).release() : nullptr);
                } else {
                    writeValue(*f, s.columns[size_t(c)], v);
                }
            }
        }
        f->SetFID(OGRNullFID);
        if (!now) {
            pending_.push_back(std::move(f));
            if (pending_.size() >= kFlushEvery)
                flushPending();
            return -1; // known once written
        }
        std::vector<OGRFeature*> one = {f.get()};
        write(one);
        return std::int32_t(f->GetFID());
    }

    void write(const std::vector<OGRFeature*>& rows) {
        auto* ws = table_->ws();
        ws->beforeWrite(table_->storedName(), WriteKind::Insert);
        OGRLayer* layer = table_->layer();
        ws->beginBatch();
        for (OGRFeature* f : rows) {
            clearGdalError();
            if (layer->CreateFeature(f) != OGRERR_NONE) {
                std::string detail = gdalError();
                ws->endBatch(false);
                fail(E_FAIL, "HostCursor",
                     "Could not insert a row into " + table_->storedName() +
                         (detail.empty() ? "" : ": " + detail));
            }
        }
        ws->endBatch(true);
    }

    void updateAny(IHostRow* row) {
        if (mode_ != CursorUpdate)
            fail(E_FAIL, "HostCursor", "Rows are updated through an update cursor");
        RowCore* core = rowCoreOf(host::com::need(row));
        if (!core || core->tableObject() != table_.get())
            fail(E_INVALIDARG, "HostCursor", "The row is not of this cursor's table");
        row->store();
    }

    void deleteCurrent() {
        if (mode_ == CursorInsert || current_ < 0)
            fail(E_FAIL, "HostCursor", "There is no current row to delete");
        auto* ws = table_->ws();
        ws->beforeWrite(table_->storedName(), WriteKind::Delete);
        clearGdalError();
        if (table_->layer()->DeleteFeature(current_) != OGRERR_NONE)
            failGdal("HostCursor", "Could not delete row " + std::to_string(current_) + " of " +
                                       table_->storedName());
        current_ = -1;
    }

    void dropRows() {
        rows_.clear();
        keptRows_.clear();
        keptFrom_.reset();
    }

    // Gives the layer back once the open search ended (a search left part way keeps none
    // of its rows).
    void close() {
        keeper_.reset();
        if (!open_)
            return;
        open_.reset();
        table_->ws()->removeOpenSearch(this);
    }

    ComPtr<TableObject> table_;
    int mode_;
    bool buffered_;
    std::shared_ptr<const std::vector<int>> projection_;
    std::vector<std::int64_t> ids_;
    std::vector<FeaturePtr> rows_; // read ahead, beside ids_ (or empty)
    // Or rows of a kept search (held by keptFrom_), beside ids_.
    std::vector<const OGRFeature*> keptRows_;
    std::shared_ptr<const KeptSearch> keptFrom_;
    std::uint64_t changeCount_ = 0;
    size_t pos_ = 0;
    std::int64_t current_ = -1;
    std::vector<FeaturePtr> pending_;
    std::unique_ptr<SearchRun> open_;   // reading the layer still (a search, until finished)
    std::unique_ptr<RowKeeper> keeper_; // taking what open_ finds, when it may be kept
    std::exception_ptr failure_;        // of reading the rest, for the next call
};

} // namespace

ComPtr<IUnknown> TableObject::makeCursor(int mode, IHostQueryFilter* filter, bool buffered,
                                         const std::vector<int>* projection,
                                         const std::vector<std::int64_t>* only) {
    ComPtr<TableObject> self(this);
    if (isFeatureClass() && !projection) {
        auto c = host::com::makeObject<CursorObject<true>>(self, mode, filter, buffered, projection,
                                                           only);
        return ComPtr<IUnknown>(static_cast<IHostCursor*>(c.get()));
    }
    auto c =
        host::com::makeObject<CursorObject<false>>(self, mode, filter, buffered, projection, only);
    return ComPtr<IUnknown>(static_cast<IHostCursor*>(c.get()));
}

} // namespace host::geodatabase::detail
