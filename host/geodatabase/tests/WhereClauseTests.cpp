// The where-clause evaluator on its own: values by index, no store involved.
#include "host/com/Error.h"
#include "host/geodatabase/WhereClause.h"

#include <gtest/gtest.h>

#include <map>

using host::geodatabase::detail::WhereClause;
using host::geodatabase::detail::WhereField;
using host::geodatabase::detail::WhereValue;

namespace {

// Fields: NUM (numeric, 0), NAME (text, 1), "Odd Name" (text, 2), EMPTY (numeric null, 3).
std::optional<WhereField> resolve(const std::string& n) {
    static const std::map<std::string, WhereField> fields = {
        {"NUM", {0, true}}, {"NAME", {1, false}}, {"ODD NAME", {2, false}}, {"EMPTY", {3, true}}};
    std::string u;
    for (char c : n)
        u += char(std::toupper(static_cast<unsigned char>(c)));
    auto it = fields.find(u);
    return it == fields.end() ? std::nullopt : std::optional<WhereField>(it->second);
}

WhereValue row(int i) {
    switch (i) {
    case 0:
        return WhereValue::of(12.0);
    case 1:
        return WhereValue::of(std::string_view("O'Brien"));
    case 2:
        return WhereValue::of(std::string_view("10"));
    default:
        return WhereValue::null();
    }
}

} // namespace

TEST(WhereClause, EvaluatesTheGrammar) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"NUM = 12", true},
        {"num = '12'", true},
        {"NUM = '12.0'", true},
        {"NUM = ' 1,2 '", true}, // grouping commas are ignored, as in every conversion
        {"NUM = '1.2e1'", true},
        {"NUM <> ''", true},
        {"NUM = ''", false},
        {"NUM = 'twelve'", false},
        {"NUM > 11.5 AND NUM < 12.5", true},
        {"NUM >= 13 OR NAME = 'O''Brien'", true},
        {"NAME = 'o''brien'", false},
        {"NAME < 'P'", true},
        {"\"Odd Name\" = '10'", true},
        {"[Odd Name] = 10", true},    // numeric text compares with a number by value
        {"\"Odd Name\" < '9'", true}, // but with text ordinally
        {"EMPTY IS NULL", true},
        {"EMPTY is not null", false},
        {"EMPTY = 0", false},
        {"EMPTY <> 0", false},
        {"NOT EMPTY = 0", false}, // unknown stays unknown
        {"NOT (NUM = 1)", true},
        {"NUM = 1 OR NUM = 2 OR (NAME IS NOT NULL AND NUM = 12)", true},
        {"NUM = 1 AND NUM = 12 OR NUM = 12", true}, // AND binds tighter
        {"  ", true},
    };
    for (const auto& c : cases) {
        auto w = WhereClause::parse(c.text, resolve);
        EXPECT_EQ(w.matches(row), c.expected) << c.text;
    }
}

TEST(WhereClause, RejectsBadSyntaxAndUnknownFields) {
    for (const char* text :
         {"MISSING = 1", "NUM", "NUM =", "NUM = 'x", "= 1", "NUM = 1 AND", "(NUM = 1", "NUM = 1)",
          "NUM IS 1", "NUM = NAME", "NUM = 1; DROP", "'1' = '1'", "NUM = 1,5", "\"NUM = 1"}) {
        try {
            WhereClause::parse(text, resolve);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.description(), "Invalid where clause") << text;
        }
    }
}

TEST(WhereClause, ReportsTheFieldsItReads) {
    auto w = WhereClause::parse("NUM = 1 OR \"Odd Name\" IS NULL", resolve);
    EXPECT_EQ(w.fieldsUsed(), (std::vector<int>{0, 2}));
}
