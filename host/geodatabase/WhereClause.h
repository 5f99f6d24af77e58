// The where-clause language of query filters, parsed and evaluated here against row values;
// it never reaches a database as text, so field and value texts cannot change a query
// beyond this grammar.
//
//   clause := term {OR term};  term := cond {AND cond}   (NOT and brackets nest at most 256 deep)
//   cond   := field op literal | field IS [NOT] NULL | NOT cond | ( clause )
//   op     := = <> < <= > >=
//   field  := name (ignoring case) | "quoted" ("" inside) | [bracketed]
//   literal:= 'text' ('' inside) | number
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::geodatabase::detail {

// A row value as the evaluator sees it. Integers are kept exact: 64-bit values do not all
// fit a double.
struct WhereValue {
    enum Kind { Null, Number, Integer, Text } kind = Null;
    double number = 0;
    std::string_view text;
    std::int64_t integer = 0;

    static WhereValue null() { return {}; }
    static WhereValue of(double v) { return {Number, v, {}}; }
    static WhereValue of(std::string_view t) { return {Text, 0, t}; }
    static WhereValue ofInteger(std::int64_t v) { return {Integer, double(v), {}, v}; }
};

struct WhereField {
    int index = -1;       // the caller's field index
    bool numeric = false; // numbers, dates and ids compare by value
    bool date = false;    // a quoted date ("2020-01-31", "01/31/2020") compares as a date
};

// Text to number by the system's fixed format (host::com::parseNumber).
bool parseNumberText(std::string_view text, double& out);

class WhereClause {
public:
    // Resolves a field name (already unquoted) to its index, or nothing when unknown.
    using Resolver = std::function<std::optional<WhereField>(const std::string& name)>;
    using Getter = std::function<WhereValue(int index)>;

    WhereClause();
    ~WhereClause();
    WhereClause(WhereClause&&) noexcept;
    WhereClause& operator=(WhereClause&&) noexcept;

    // Throws host::Error E_INVALIDARG "Invalid where clause" on bad syntax or an unknown
    // field. Blank text gives the clause every row satisfies.
    static WhereClause parse(const std::string& text, const Resolver& resolve);

    bool empty() const;
    bool matches(const Getter& value) const;
    // The caller's indexes of the fields the clause reads.
    const std::vector<int>& fieldsUsed() const { return fields_; }

    struct Node;

private:
    std::unique_ptr<Node> root_;
    std::vector<int> fields_;
};

} // namespace host::geodatabase::detail
