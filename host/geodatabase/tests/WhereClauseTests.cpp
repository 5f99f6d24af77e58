// The where-clause evaluator on its own: values by index, no store involved.
#include "host/com/Error.h"
#include "host/com/Variant.h"
#include "host/geodatabase/WhereClause.h"

#include <gtest/gtest.h>

#include <map>

using host::geodatabase::detail::WhereClause;
using host::geodatabase::detail::WhereField;
using host::geodatabase::detail::WhereValue;

namespace {

// Fields: NUM (numeric, 0), NAME (text, 1), "Odd Name" (text, 2), EMPTY (numeric null, 3),
// BIG (64-bit integer, 4), DAY (date, 5), SMALL (integer, 6).
std::optional<WhereField> resolve(const std::string& n) {
    // Keys are in upper case because the lookup folds the name first. The index is the one row()
    // answers to, the second value is false for the text fields, and only DAY has the third set.
    // DAY counts as numeric as well, and the cases below compare it with a plain number.
    static const std::map<std::string, WhereField> fields = {
        {"NUM", {0, true}},   {"NAME", {1, false}}, {"ODD NAME", {2, false}},
        {"EMPTY", {3, true}}, {"BIG", {4, true}},   {"DAY", {5, true, true}},
        {"SMALL", {6, true}}};
    std::string u;
    // The cast to unsigned char matters: std::toupper is undefined for a negative value other than
    // EOF, which a plain char can be for a byte above 127.
    for (char c : n)
        u += char(std::toupper(static_cast<unsigned char>(c)));
    auto it = fields.find(u);
    // An unknown name gives an empty optional, not an exception; the clause "MISSING = 1" relies
    // on parse turning that into its own error.
    return it == fields.end() ? std::nullopt : std::optional<WhereField>(it->second);
}

// The one row all clauses are matched against. The indexes must stay in step with those in
// resolve; index 3, EMPTY, has no case and falls to the null default. The string views point at
// literals, so they outlive the call.
WhereValue row(int i) {
    switch (i) {
    case 0:
        return WhereValue::of(12.0);
    case 1:
        return WhereValue::of(std::string_view("O'Brien"));
    case 2:
        return WhereValue::of(std::string_view("10"));
    case 4:
        // This is 2^53 + 1, the first integer a double cannot hold. Passed as a double it would
        // round to 9007199254740992, and the case that expects "BIG = 9007199254740992" to be
        // false would fail.
        return WhereValue::ofInteger(9007199254740993);
    case 5:
        return WhereValue::of(host::com::makeDate(2020, 1, 1));
    case 6:
        return WhereValue::ofInteger(-3);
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
    // A false here stands for both false and unknown: "EMPTY = 0", "EMPTY <> 0" and "NOT EMPTY =
    // 0" all fail to match, since negating unknown does not make it true. The precedence case
    // works because (false AND true) OR true is true, whereas false AND (true OR true) would be
    // false.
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
        // 64-bit integers compare exactly, with integer and decimal literals alike.
        {"BIG = 9007199254740993", true},
        {"BIG = 9007199254740992", false},
        {"BIG > 9007199254740992", true},
        {"BIG = '9007199254740993'", true},
        {"BIG < 9007199254740993.5", true},
        {"BIG <= 9.007199254740993e15", false}, // that double is 9007199254740992
        {"SMALL = -3", true},
        {"SMALL = -3.0", true},
        {"SMALL > -3.5", true},
        {"[Odd Name] = 10", true},
        // A date field against quoted dates, ISO or month first.
        {"DAY = '2020-01-01'", true},
        {"DAY = '01/01/2020'", true},
        {"DAY < '2020-01-02'", true},
        {"DAY > '12/31/2019'", true},
        {"DAY = '2020-01-02'", false},
        {"DAY <> 'soon'", true},
        {"DAY = 43831", true}, // the date's number
        {"NOT NOT NOT (NUM = 1)", true},
    };
    for (const auto& c : cases) {
        auto w = WhereClause::parse(c.text, resolve);
        EXPECT_EQ(w.matches(row), c.expected) << c.text;
    }
}

TEST(WhereClause, RejectsBadSyntaxAndUnknownFields) {
    // Quoting decides some of these: "NUM = 1,5" is refused, while the quoted ' 1,2 ' above reads
    // as 12. "NUM = NAME" and "'1' = '1'" show that a comparison takes a field on the left and a
    // literal on the right.
    for (const char* text :
         {"MISSING = 1", "NUM", "NUM =", "NUM = 'x", "= 1", "NUM = 1 AND", "(NUM = 1", "NUM = 1)",
          "NUM IS 1", "NUM = NAME", "NUM = 1; DROP", "'1' = '1'", "NUM = 1,5", "\"NUM = 1"}) {
        try {
            // The result is dropped because only the throw matters; reaching the next line means
            // the clause was accepted.
            WhereClause::parse(text, resolve);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.description(), "Invalid where clause") << text;
        }
    }
}

TEST(WhereClause, DeepNestingFailsClearlyAndLongChainsEvaluate) {
    auto repeated = [](const std::string& piece, int n) {
        std::string s;
        s.reserve(piece.size() * std::size_t(n));
        for (int i = 0; i < n; ++i)
            s += piece;
        return s;
    };
    // A run of NOT nests as parentheses do, so both must end in an ordinary error and not exhaust
    // the stack.
    for (const std::string& text : {repeated("(", 100000) + "NUM = 12" + repeated(")", 100000),
                                    repeated("NOT ", 100000) + "NUM = 12"}) {
        try {
            WhereClause::parse(text, resolve);
            ADD_FAILURE() << "accepted";
        } catch (const host::Error& e) {
            EXPECT_EQ(e.number(), E_INVALIDARG);
            EXPECT_EQ(e.description(), "Invalid where clause: it is nested too deeply");
        }
    }
    // Together with the loop above, this puts the depth limit somewhere from 200 up to, but not
    // including, 100000.
    EXPECT_TRUE(WhereClause::parse(repeated("(", 200) + "NUM = 12" + repeated(")", 200), resolve)
                    .matches(row));
    // Long chains need no depth to build, evaluate or free.
    std::string all = "NUM = 12" + repeated(" AND NUM > 1", 30000);
    // With NUM at 12 all 30001 comparisons hold, so no early false can cut the chain short.
    EXPECT_TRUE(WhereClause::parse(all, resolve).matches(row));
    // Only the last term is true, as NUM is neither 1 nor 2, so the result depends on getting
    // through all the OR terms before it.
    std::string any = "NUM = 1" + repeated(" OR NUM = 2 AND NAME IS NULL", 30000) + " OR NUM = 12";
    EXPECT_TRUE(WhereClause::parse(any, resolve).matches(row));
}

TEST(WhereClause, ReportsTheFieldsItReads) {
    auto w = WhereClause::parse("NUM = 1 OR \"Odd Name\" IS NULL", resolve);
    // These are the indexes resolve gave for NUM and Odd Name, not positions in the clause.
    EXPECT_EQ(w.fieldsUsed(), (std::vector<int>{0, 2}));
}
