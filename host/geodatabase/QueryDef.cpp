// HostQueryDef: the named sub-fields of one table, in their order. Built on the table's
// own search, so no query text is ever composed from the names.
#include "host/geodatabase/Table.h"

#include <cctype>

namespace host::geodatabase::detail {

namespace {

// Each item is trimmed, then loses one surrounding pair of double quotes, and is dropped if
// nothing is left. ` "A B" , ,c` gives `A B` and `c`; an empty text gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    auto push = [&] {
        size_t b = 0, e = cur.size();
        while (b < e && std::isspace(static_cast<unsigned char>(cur[b])))
            ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(cur[e - 1])))
            --e;
        std::string item = cur.substr(b, e - b);
        // Two characters at least, so that a lone quote is not taken for both ends of a pair.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        if (!item.empty())
            out.push_back(item);
        cur.clear();
    };
    for (char c : text) {
        if (c == ',')
            push();
        else
            cur += c;
    }
    // The last item has no comma after it to push it.
    push();
    return out;
}

class QueryDef final : public host::com::ComObject<host::com::NoModule, IHostQueryDef> {
public:
    explicit QueryDef(ComPtr<WorkspaceImpl> ws) : ws_(std::move(ws)) {}

    std::string tables() const override { return tables_; }
    void setTables(const std::string& t) override { tables_ = t; }
    std::string subFields() const override { return subFields_; }
    void setSubFields(const std::string& s) override { subFields_ = s; }
    std::string whereClause() const override { return where_; }
    void setWhereClause(const std::string& w) override { where_ = w; }

    // The setters only store text, so bad names first show here, where they are resolved to schema
    // columns.
    ComPtr<IHostCursor> evaluate() override {
        auto names = splitList(tables_);
        // An empty table list is refused here as well as a join of two.
        if (names.size() != 1)
            fail(E_INVALIDARG, "HostQueryDef", "A query definition reads exactly one table");
        auto table = ws_->openTable(names.front());
        auto* object = static_cast<TableObject*>(table.get());
        std::vector<int> projection;
        auto fields = splitList(subFields_);
        // A star means every column only when it stands alone; in a longer list it is looked up as
        // a field name.
        if (fields.empty() || (fields.size() == 1 && fields.front() == "*")) {
            for (size_t i = 0; i < object->schema()->columns.size(); ++i)
                projection.push_back(int(i));
        } else {
            // Order and repeats are kept: "B,A,B" gives three columns, the first and third the
            // same.
            for (auto& f : fields) {
                int c = object->schema()->find(f);
                if (c < 0)
                    fail(E_INVALIDARG, "HostQueryDef",
                         "No field " + f + " in " + object->storedName());
                projection.push_back(c);
            }
        }
        // The where clause goes to the table's search unchanged, as an ordinary query filter would
        // carry it.
        auto filter = createQueryFilter();
        filter->setWhereClause(where_);
        return object->makeCursor(CursorSearch, filter.get(), false, &projection).as<IHostCursor>();
    }

private:
    ComPtr<WorkspaceImpl> ws_;
    std::string tables_;
    std::string subFields_ = "*";
    std::string where_;
};

} // namespace

ComPtr<IHostQueryDef> makeQueryDef(WorkspaceImpl* ws) {
    auto q = host::com::makeObject<QueryDef>(ComPtr<WorkspaceImpl>(ws));
    return ComPtr<IHostQueryDef>(q.get());
}

} // namespace host::geodatabase::detail
