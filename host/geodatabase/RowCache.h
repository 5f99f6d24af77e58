// Library-private: the rows of a table's last spatial searches asked for again, kept by its
// workspace so a later search of the same extent, or (in a folder of shapefiles) of one inside,
// is answered without reading the store again. A page drawn after another asks the same layers
// for the same extent (an overview, the same page again) or for one inside it.
#pragma once

#include "host/geodatabase/Table.h"

#include <ogr_core.h>

#include <list>
#include <optional>

namespace host::geodatabase::detail {

// What a search asked for: its table and filter.
struct SearchKey {
    std::string table; // upper-cased stored name
    std::shared_ptr<const Schema> schema;
    std::string where;
    std::string subFields;
    OGREnvelope box; // the query rectangle, in the class's reference
};

// What one search read to its end found, copied: the filter it was made with and its rows
// in the order found.
struct KeptSearch : SearchKey {
    std::uint64_t changeCount = 0;
    std::vector<FeaturePtr> rows;
    size_t bytes = 0;
};

// A search answered from kept rows: its ids and the rows (owned by from), in order.
struct ServedSearch {
    std::shared_ptr<const KeptSearch> from;
    std::vector<std::int64_t> ids;
    std::vector<const OGRFeature*> rows;
};

// One per workspace. Up to two searches a table, within a budget for the whole workspace,
// the most recently used kept longest. Only a search asked for again has its rows kept: the
// keys of a table's last few searches are remembered without rows, so a frame that shows
// the same extent on every page is served from its third page on, and one that moves from
// page to page keeps nothing. Kept rows are served only while nobody, this process or
// another, wrote to the store since they were read.
class RowCache {
public:
    // storageOrder: the store gives every spatial search in storage order (so a search inside
    // a kept one is served in the order a fresh one gives); else only the same envelope is.
    explicit RowCache(bool storageOrder);
    ~RowCache();
    RowCache(const RowCache&) = delete;
    RowCache& operator=(const RowCache&) = delete;

    // The kept rows that pass tests, when a search kept for the table with the same where
    // clause and sub-fields covers tests' spatial step (has its envelope, without storage
    // order); nothing otherwise.
    std::optional<ServedSearch> serve(TableObject* table, IHostQueryFilter* filter,
                                      const FilterTests& tests);
    // Remembers the search asked for and tells whether it repeats a remembered one (the same
    // envelope or, with storage order, one inside it): only then are its rows worth keeping.
    bool askedAgain(const SearchKey& key);
    void keep(std::shared_ptr<KeptSearch> search);
    // Drops the kept rows; what was asked for is still remembered.
    void clear();
    void forget(const std::string& storedName);

private:
    void trim();
    void remember(const SearchKey& key);

    bool storageOrder_;
    std::list<std::shared_ptr<KeptSearch>> kept_; // most recently used first
    size_t bytes_ = 0;
    std::list<SearchKey> asked_; // most recent first
};

// The rows of an open search taken as it reads them (its row objects share them, as those of a
// served search do), kept once it read its last row. Taking costs no copy, so a search kept
// and never used again costs only the memory, for a while.
class RowKeeper {
public:
    // Null when the search is none to keep: no spatial filter with a rectangle and the
    // intersects relation, no budget, or not asked for before (it is remembered then).
    static std::unique_ptr<RowKeeper> start(TableObject* table, IHostQueryFilter* filter,
                                            const FilterTests& tests);
    RowKeeper(std::shared_ptr<KeptSearch> search, TableObject* table);
    // Takes a row the search found and gives where it is now; null, leaving row as it was,
    // once the rows would outgrow the budget (the keeper is done with then).
    const OGRFeature* add(FeaturePtr& row);
    // Takes all the rows or, when they would outgrow the budget or one is missing, none.
    bool addAll(std::vector<FeaturePtr>& rows, std::vector<const OGRFeature*>& taken);
    // What holds the rows taken.
    const std::shared_ptr<KeptSearch>& search() const { return search_; }
    // The search read its last row: its rows are kept, unless the store changed meanwhile.
    void done();

private:
    std::shared_ptr<KeptSearch> search_;
    TableObject* table_; // the cursor's, which holds the keeper
};

// The bytes of rows (as rowBytes counts them) a workspace keeps at most; at 0 nothing is kept
// or served.
size_t rowCacheBudget();
// For benchmarks and tests.
void setRowCacheBudget(size_t bytes);
// Searches answered from kept rows in this process, for tests.
std::uint64_t rowCacheServed();

} // namespace host::geodatabase::detail
