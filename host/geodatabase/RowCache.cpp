#include "host/geodatabase/RowCache.h"

#include "host/geodatabase/SpatialTest.h"

#include <ogrsf_frmts.h>

#include <atomic>

namespace host::geodatabase::detail {

namespace {

// A few pages' worth of a town's streets and parcels; a search that needs more keeps nothing.
std::atomic<size_t> budget{size_t(4) << 20};
std::atomic<std::uint64_t> served{0};

constexpr int kPerTable = 2;
// Searches a table remembers: a page draws a layer in a few frames at most.
constexpr int kAskedPerTable = 4;

bool inside(const OGREnvelope& inner, const OGREnvelope& outer) {
    return inner.MinX >= outer.MinX && inner.MaxX <= outer.MaxX && inner.MinY >= outer.MinY &&
           inner.MaxY <= outer.MaxY;
}

bool sameEnvelope(const OGREnvelope& a, const OGREnvelope& b) {
    return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

bool sameFilter(const SearchKey& a, const SearchKey& b) {
    return a.table == b.table && a.schema == b.schema && a.where == b.where &&
           a.subFields == b.subFields;
}

// What a search of table with filter over box asks for.
void describe(SearchKey& key, TableObject* table, IHostQueryFilter* filter,
              const OGREnvelope& box) {
    key.table = upper(table->storedName());
    key.schema = table->schema();
    key.where = filter->whereClause();
    key.subFields = filter->subFields();
    key.box = box;
}

} // namespace

size_t rowCacheBudget() {
    return budget.load();
}

void setRowCacheBudget(size_t bytes) {
    budget.store(bytes);
}

std::uint64_t rowCacheServed() {
    return served.load();
}

RowCache::RowCache(bool storageOrder) : storageOrder_(storageOrder) {}
RowCache::~RowCache() = default;

std::optional<ServedSearch> RowCache::serve(TableObject* table, IHostQueryFilter* filter,
                                            const FilterTests& tests) {
    if (kept_.empty() || !filter || !tests.spatial || rowCacheBudget() == 0)
        return std::nullopt;
    // Kept rows go once anyone else wrote to the store.
    table->ws()->noticeOutsideWrites(table->storedName());
    if (kept_.empty())
        return std::nullopt;
    // Every row meeting the query within the tolerance meets a rectangle around it too, so
    // the kept rows hold all a fresh search would find, whatever the relation. They hold them
    // in the order a fresh search gives when both come in storage order, as a folder's
    // shapefiles give them. A GeoPackage gives a search by its R-tree in the tree's order (or
    // in storage order when the rectangle covers the whole layer), so there kept rows are in
    // a fresh search's order only for a query of the same envelope: the store would be asked
    // for the same rectangle again.
    const OGREnvelope& q = tests.spatial->envelope();
    SearchKey wanted;
    describe(wanted, table, filter, q);
    std::uint64_t count = table->ws()->changeCount();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        const KeptSearch& k = **it;
        if (k.changeCount != count || !sameFilter(k, wanted))
            continue;
        if (storageOrder_ ? !inside(q, k.box) : !sameEnvelope(q, k.box))
            continue;
        kept_.splice(kept_.begin(), kept_, it);
        remember(k);
        ServedSearch out;
        out.from = kept_.front();
        // The index's step of a fresh search, then the filter's own tests.
        const Schema& schema = *table->schema();
        for (const FeaturePtr& row : k.rows) {
            if (!tests.passes(schema, *row, true))
                continue;
            out.ids.push_back(row->GetFID());
            out.rows.push_back(row.get());
        }
        ++served;
        return out;
    }
    return std::nullopt;
}

bool RowCache::askedAgain(const SearchKey& key) {
    bool again = false;
    for (const SearchKey& k : asked_)
        if (sameFilter(k, key) &&
            (storageOrder_ ? inside(key.box, k.box) : sameEnvelope(key.box, k.box))) {
            again = true;
            break;
        }
    remember(key);
    return again;
}

void RowCache::remember(const SearchKey& key) {
    int sameTable = 0;
    for (auto it = asked_.begin(); it != asked_.end();) {
        bool same = it->table == key.table;
        if (same && (sameTable >= kAskedPerTable - 1 ||
                     (sameFilter(*it, key) && sameEnvelope(it->box, key.box)))) {
            it = asked_.erase(it);
        } else {
            sameTable += same;
            ++it;
        }
    }
    asked_.push_front(key);
}

void RowCache::keep(std::shared_ptr<KeptSearch> search) {
    // A search of the table inside the new one adds nothing, where it is served from the new
    // one; a table keeps its latest two.
    int sameTable = 0;
    for (auto it = kept_.begin(); it != kept_.end();) {
        const KeptSearch& k = **it;
        bool drop = false;
        if (k.table == search->table) {
            drop = (storageOrder_ && sameFilter(k, *search) && inside(k.box, search->box)) ||
                   sameTable >= kPerTable - 1;
            if (!drop)
                ++sameTable;
        }
        if (drop) {
            bytes_ -= k.bytes;
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    bytes_ += search->bytes;
    kept_.push_front(std::move(search));
    trim();
}

void RowCache::trim() {
    size_t most = rowCacheBudget();
    while (bytes_ > most && !kept_.empty()) {
        bytes_ -= kept_.back()->bytes;
        kept_.pop_back();
    }
}

void RowCache::clear() {
    kept_.clear();
    bytes_ = 0;
}

void RowCache::forget(const std::string& storedName) {
    std::string key = upper(storedName);
    for (auto it = kept_.begin(); it != kept_.end();) {
        if ((*it)->table == key) {
            bytes_ -= (*it)->bytes;
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    asked_.remove_if([&](const SearchKey& k) { return k.table == key; });
}

std::unique_ptr<RowKeeper> RowKeeper::start(TableObject* table, IHostQueryFilter* filter,
                                            const FilterTests& tests) {
    if (!filter || !tests.spatial || tests.spatial->relation() != SpatialRelIntersects ||
        !tests.spatial->rectangle() || rowCacheBudget() == 0)
        return nullptr;
    auto search = std::make_shared<KeptSearch>();
    describe(*search, table, filter, tests.spatial->envelope());
    search->changeCount = table->ws()->changeCount();
    // Asked for once, the rows would most likely never be served.
    if (!table->ws()->rowCache().askedAgain(*search))
        return nullptr;
    return std::make_unique<RowKeeper>(std::move(search), table);
}

RowKeeper::RowKeeper(std::shared_ptr<KeptSearch> search, TableObject* table)
    : search_(std::move(search)), table_(table) {}

const OGRFeature* RowKeeper::add(FeaturePtr& row) {
    size_t bytes = rowBytes(*row);
    if (search_->bytes + bytes > rowCacheBudget())
        return nullptr;
    search_->rows.push_back(std::move(row));
    search_->bytes += bytes;
    return search_->rows.back().get();
}

bool RowKeeper::addAll(std::vector<FeaturePtr>& rows, std::vector<const OGRFeature*>& taken) {
    size_t bytes = search_->bytes;
    for (const FeaturePtr& row : rows) {
        if (!row)
            return false;
        bytes += rowBytes(*row);
    }
    if (bytes > rowCacheBudget())
        return false;
    search_->rows.reserve(search_->rows.size() + rows.size());
    taken.reserve(rows.size());
    for (FeaturePtr& row : rows) {
        taken.push_back(row.get());
        search_->rows.push_back(std::move(row));
    }
    search_->bytes = bytes;
    rows.clear();
    return true;
}

void RowKeeper::done() {
    WorkspaceImpl* ws = table_->ws();
    if (ws->changeCount() == search_->changeCount)
        ws->rowCache().keep(std::move(search_));
}

} // namespace host::geodatabase::detail
