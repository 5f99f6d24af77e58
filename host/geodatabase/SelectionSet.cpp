// HostSelectionSet: row ids of one table kept apart from it, searched through the table.
#include "host/geodatabase/Table.h"

#include <algorithm>

namespace host::geodatabase::detail {

namespace {

// Ids are kept once each and in the order they were added. The set owns a reference to its table
// and reads rows through it.
class SelectionSet final : public host::com::ComObject<host::com::NoModule, IHostSelectionSet> {
public:
    explicit SelectionSet(ComPtr<TableObject> table) : table_(std::move(table)) {}

    std::int32_t count() const override { return std::int32_t(ids_.size()); }
    std::vector<std::int32_t> ids() const override { return ids_; }
    void add(std::int32_t oid) override {
        // A linear look-up keeps the ids unique: adding 7 to {3, 7} changes nothing.
        if (std::find(ids_.begin(), ids_.end(), oid) == ids_.end())
            ids_.push_back(oid);
    }
    void remove(std::int32_t oid) override { std::erase(ids_, oid); }
    void clear() override { ids_.clear(); }
    ComPtr<IHostTable> target() const override { return ComPtr<IHostTable>(table_.get()); }
    ComPtr<IHostCursor> search(IHostQueryFilter* filter, bool) override {
        // makeCursor takes 64-bit ids, so the list is widened first. An empty set still passes a
        // pointer to an empty list, not null.
        std::vector<std::int64_t> only(ids_.begin(), ids_.end());
        return table_->makeCursor(CursorSearch, filter, false, nullptr, &only).as<IHostCursor>();
    }

private:
    ComPtr<TableObject> table_;
    std::vector<std::int32_t> ids_;
};

} // namespace

ComPtr<IHostSelectionSet> TableObject::select(IHostQueryFilter* filter) {
    auto set = host::com::makeObject<SelectionSet>(ComPtr<TableObject>(this));
    // Going through add, rather than filling the vector directly, keeps the no-duplicates rule
    // here too.
    for (auto id : snapshot(this, filter))
        set->add(std::int32_t(id));
    return ComPtr<IHostSelectionSet>(set.get());
}

} // namespace host::geodatabase::detail
