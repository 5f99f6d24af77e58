/*
 * Turns the text of a where clause into a tree of conditions and tests rows against that tree.
 * Parsing is a single pass: the parser holds one token of lookahead from the lexer, builds nodes
 * by recursive descent and resolves field names as it meets them, recording their indexes for the
 * caller. Matching walks the tree from the root with true, false and unknown, asking the caller's
 * getter for a value when a condition needs it. A row matches when the root comes out true, so
 * unknown counts as no match. Syntax errors leave as exceptions, and the half-built clause goes
 * with them.
 */
#include "host/geodatabase/WhereClause.h"

#include "host/com/Error.h"
#include "host/com/TextFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace host::geodatabase::detail {

namespace {

[[noreturn]] void invalid() {
    throw host::Error(E_INVALIDARG, "HostQueryFilter", "Invalid where clause");
}

// Bytes from 0x80 up count as letters, so names in UTF-8 need no quotes. The cast matters: a
// negative char passed to isalpha is undefined behaviour.
bool isIdentStart(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || u >= 0x80;
}
bool isIdentChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// A token left at its default kind, End, is how the lexer reports that the text has run out. For a
// number, text keeps the spelling as written, because the double beside it may already have
// rounded a long integer.
struct Token {
    enum Kind { End, Name, QuotedName, Text, Number, Op, LParen, RParen } kind = End;
    std::string text;
    double number = 0;
};

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}

    Token next() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        Token t;
        if (pos_ >= s_.size())
            return t;
        char c = s_[pos_];
        if (c == '(' || c == ')') {
            ++pos_;
            t.kind = c == '(' ? Token::LParen : Token::RParen;
            return t;
        }
        if (c == '\'' || c == '"') {
            t.kind = c == '\'' ? Token::Text : Token::QuotedName;
            t.text = quoted(c, c);
            return t;
        }
        if (c == '[') {
            t.kind = Token::QuotedName;
            t.text = quoted('[', ']');
            return t;
        }
        // An equals sign stands alone, while < may take = or > and > may take =. So "a<>5" gives
        // one operator, but "a==5" gives two, and the parser refuses the second because it wants a
        // literal there.
        if (c == '=' || c == '<' || c == '>') {
            t.kind = Token::Op;
            t.text = c;
            ++pos_;
            if (pos_ < s_.size() && c != '=' &&
                (s_[pos_] == '=' || (c == '<' && s_[pos_] == '>'))) {
                t.text += s_[pos_];
                ++pos_;
            }
            return t;
        }
        // Stored as "<>", so the evaluator has one spelling of "not equal" to know.
        if (c == '!' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') {
            pos_ += 2;
            t.kind = Token::Op;
            t.text = "<>";
            return t;
        }
        // The language has no arithmetic, so a sign can only open a number. Digits and dots are
        // taken greedily, and parseNumberText then judges the whole piece.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
            size_t start = pos_;
            if (c == '-' || c == '+')
                ++pos_;
            while (pos_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
                ++pos_;
            // An exponent counts only when a digit follows the e and its optional sign. "1e5" is
            // one number; for "2e+" the position goes back to the e, leaving the number "2" and a
            // name "e" for the next call.
            if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
                size_t save = pos_++;
                if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+'))
                    ++pos_;
                if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                        ++pos_;
                } else {
                    pos_ = save;
                }
            }
            std::string text = s_.substr(start, pos_ - start);
            if (!parseNumberText(text, t.number) || text.find(',') != std::string::npos)
                invalid();
            t.kind = Token::Number;
            t.text = text;
            return t;
        }
        if (isIdentStart(c)) {
            size_t start = pos_;
            while (pos_ < s_.size() && isIdentChar(s_[pos_]))
                ++pos_;
            t.kind = Token::Name;
            t.text = s_.substr(start, pos_ - start);
            return t;
        }
        invalid();
    }

private:
    // Starts on the opening mark and returns the content without its marks. A doubled closing mark
    // stands for itself when both marks are the same: 'O''Brien' gives O'Brien. Brackets have no
    // such escape, so the first ] ends the name. Text that runs out before the closing mark is an
    // error.
    std::string quoted(char open, char close) {
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= s_.size())
                invalid();
            char c = s_[pos_++];
            if (c == close) {
                if (open == close && pos_ < s_.size() && s_[pos_] == close) {
                    out += close;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    // A reference, not a copy: the clause text must outlive the lexer and the parser that holds
    // it.
    const std::string& s_;
    size_t pos_ = 0;
};

// Brackets and NOTs inside each other; far more than any real clause.
constexpr int maxNesting = 256;

// A whole number written plainly ("-12", "9007199254740993"), exactly.
bool integerText(std::string_view text, std::int64_t& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // std::from_chars does not accept a leading plus, so one is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    // The whole text must be used up, so "12.0" and "1e3" are refused here, as is a value beyond
    // 64 bits. Callers then fall back on the double.
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int orderOf(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int orderOf(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An integer against a double without rounding the integer.
int orderOf(std::int64_t a, double b) {
    if (std::isnan(b))
        return 1; // never equal
    // These bounds keep the cast below defined. 2^63 is one past the largest 64-bit integer, so it
    // is already too big, while -2^63 still fits and is let through.
    if (b >= 9223372036854775808.0)
        return -1;
    if (b < -9223372036854775808.0)
        return 1;
    // Compares with the floor first and lets the fraction break a tie. For 3 against 3.5 the floor
    // is 3, equal, and the fraction makes the integer smaller. For -3 against -3.5 the floor is
    // -4, so the integer is larger.
    double whole = std::floor(b);
    auto w = static_cast<std::int64_t>(whole);
    if (a != w)
        return a < w ? -1 : 1;
    return whole < b ? -1 : 0;
}

enum class Tri { False, True, Unknown };

// Unknown stays unknown, so NOT (a = 1) does not match a row whose a is null.
Tri notOf(Tri t) {
    return t == Tri::Unknown ? Tri::Unknown : (t == Tri::True ? Tri::False : Tri::True);
}

} // namespace

// One condition or connective; kind decides which members count. And, Or and Not use items, the
// null tests use field, and Compare uses field, op and the literal. A whole-number literal fills
// both integer and number, since a row text such as "12.5" is still compared as a double.
struct WhereClause::Node {
    enum Kind { And, Or, Not, Compare, IsNull, IsNotNull } kind = Compare;
    // AND and OR hold their whole chain, so a long chain costs no depth; NOT holds one.
    std::vector<std::unique_ptr<Node>> items;
    WhereField field;
    std::string op;
    bool literalIsText = false;
    std::string text;
    double number = 0;
    bool textIsNumber = false;     // a quoted literal holding a number
    bool literalIsInteger = false; // a whole number, in `integer` exactly
    std::int64_t integer = 0;

    Tri eval(const Getter& get) const {
        switch (kind) {
        // False settles the chain at once, but unknown is only remembered, because a later false
        // still wins: unknown AND false is false, unknown AND true is unknown.
        case And: {
            Tri all = Tri::True;
            for (auto& item : items) {
                Tri t = item->eval(get);
                if (t == Tri::False)
                    return Tri::False;
                if (t == Tri::Unknown)
                    all = Tri::Unknown;
            }
            return all;
        }
        // The mirror of And: true settles it, and unknown holds unless a later item is true.
        case Or: {
            Tri any = Tri::False;
            for (auto& item : items) {
                Tri t = item->eval(get);
                if (t == Tri::True)
                    return Tri::True;
                if (t == Tri::Unknown)
                    any = Tri::Unknown;
            }
            return any;
        }
        case Not:
            return notOf(items.front()->eval(get));
        case IsNull:
            // The null tests never give unknown, so they can be negated with NOT and still pick
            // rows.
            return get(field.index).kind == WhereValue::Null ? Tri::True : Tri::False;
        case IsNotNull:
            return get(field.index).kind == WhereValue::Null ? Tri::False : Tri::True;
        case Compare:
            return compare(get(field.index));
        }
        return Tri::Unknown;
    }

    // The kind of the row's value, not the field's declared type, picks the comparison. A null
    // makes the result unknown whatever the operator. Otherwise order holds the sign of row value
    // against literal, and the operator is applied to that at the end.
    Tri compare(const WhereValue& v) const {
        if (v.kind == WhereValue::Null)
            return Tri::Unknown;
        int order = 0;
        bool comparable = true;
        // Two whole numbers are compared as 64-bit integers, since a double would turn
        // 9007199254740993 into 9007199254740992. When the row holds a double and the literal is
        // whole, the mixed comparison runs with its sides swapped, hence the minus sign.
        if (v.kind == WhereValue::Number || v.kind == WhereValue::Integer) {
            if (literalIsText && !textIsNumber)
                comparable = false;
            else if (v.kind == WhereValue::Integer)
                order = literalIsInteger ? orderOf(v.integer, integer) : orderOf(v.integer, number);
            else
                order = literalIsInteger ? -orderOf(integer, v.number) : orderOf(v.number, number);
        } else if (literalIsText) {
            // Two texts compare byte by byte, with case, even when both look like numbers: the
            // text "10" sorts before '9'.
            int c = v.text.compare(text);
            order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            double d = 0;
            std::int64_t n = 0;
            // A text value against an unquoted number is read as a number: exactly when both are
            // whole, as a double otherwise.
            if (literalIsInteger && integerText(v.text, n))
                order = orderOf(n, integer);
            else if (!parseNumberText(v.text, d))
                comparable = false;
            else
                order = orderOf(d, number);
        }
        if (!comparable) // a text that is no number equals no number
            return op == "<>" ? Tri::True : Tri::False;
        // The lexer produces six operators, so what is left for the last branch is ">=".
        bool r = (op == "=")    ? order == 0
                 : (op == "<>") ? order != 0
                 : (op == "<")  ? order < 0
                 : (op == "<=") ? order <= 0
                 : (op == ">")  ? order > 0
                                : order >= 0;
        return r ? Tri::True : Tri::False;
    }
};

namespace {

// Recursive descent with one method per level of precedence. Between calls tok_ is the first token
// not yet used, and each parsing method leaves it just past what it consumed.
class Parser {
public:
    Parser(const std::string& text, const WhereClause::Resolver& resolve, std::vector<int>& fields)
        : lex_(text), resolve_(resolve), fields_(fields) {
        advance();
    }

    // OR binds loosest, so "a = 1 OR b = 2 AND c = 3" becomes an Or of the first condition and an
    // And of the other two.
    std::unique_ptr<WhereClause::Node> clause() {
        return chain(WhereClause::Node::Or, "OR", [this] { return term(); });
    }

    // A clause stops quietly at the first token it cannot use, so the caller must check this to
    // catch trailing text such as "a = 1 b".
    bool atEnd() const { return tok_.kind == Token::End; }

private:
    using Node = WhereClause::Node;

    // One operand, or all of a chain joined by one keyword in a single node.
    template <class Next>
    std::unique_ptr<Node> chain(Node::Kind kind, const char* keyword, const Next& next) {
        // A lone operand is returned as it is, without a wrapping node.
        auto first = next();
        if (!isKeyword(keyword))
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->items.push_back(std::move(first));
        while (isKeyword(keyword)) {
            advance();
            n->items.push_back(next());
        }
        return n;
    }

    std::unique_ptr<Node> term() {
        return chain(Node::And, "AND", [this] { return cond(); });
    }

    // Counts a level for as long as it lives and gives it back on the way out. The limit bounds
    // the recursion of the parser, and with it that of the later walk over the finished tree.
    struct Deeper {
        explicit Deeper(int& d) : depth(d) {
            if (++depth > maxNesting)
                throw host::Error(E_INVALIDARG, "HostQueryFilter",
                                  "Invalid where clause: it is nested too deeply");
        }
        ~Deeper() { --depth; }
        int& depth;
    };

    std::unique_ptr<Node> cond() {
        // NOT takes one condition, not the rest of the chain: "NOT a = 1 AND b = 2" means (NOT a =
        // 1) AND b = 2.
        if (isKeyword("NOT")) {
            Deeper deeper(depth_);
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->items.push_back(cond());
            return n;
        }
        // Brackets leave no node behind; they only decide how the inner clause is grouped.
        if (tok_.kind == Token::LParen) {
            Deeper deeper(depth_);
            advance();
            auto inner = clause();
            if (tok_.kind != Token::RParen)
                invalid();
            advance();
            return inner;
        }
        if (tok_.kind != Token::Name && tok_.kind != Token::QuotedName)
            invalid();
        // Reserved words are refused only when bare, so a field called Not can still be reached as
        // [Not].
        if (tok_.kind == Token::Name && isReserved(tok_.text))
            invalid();
        auto field = resolve_(tok_.text);
        if (!field)
            invalid();
        // Added once per mention, so "a > 1 AND a < 5" lists the same index twice.
        fields_.push_back(field->index);
        advance();
        auto n = std::make_unique<Node>();
        n->field = *field;
        if (isKeyword("IS")) {
            advance();
            n->kind = Node::IsNull;
            if (isKeyword("NOT")) {
                advance();
                n->kind = Node::IsNotNull;
            }
            if (!isKeyword("NULL"))
                invalid();
            advance();
            return n;
        }
        if (tok_.kind != Token::Op)
            invalid();
        n->kind = Node::Compare;
        n->op = tok_.text;
        advance();
        // A quoted literal keeps its text and, where it reads as a number, its value too, because
        // which one is needed depends on the value each row brings.
        if (tok_.kind == Token::Text) {
            n->literalIsText = true;
            n->text = tok_.text;
            n->textIsNumber = parseNumberText(n->text, n->number);
            if (n->field.date && !n->textIsNumber) {
                // A date field against a quoted date: compared as dates.
                if (auto d = host::com::tryParseDate(n->text)) {
                    n->number = *d;
                    n->textIsNumber = true;
                }
            }
            n->literalIsInteger = n->textIsNumber && integerText(n->text, n->integer);
        } else if (tok_.kind == Token::Number) {
            n->number = tok_.number;
            n->literalIsInteger = integerText(tok_.text, n->integer);
        } else {
            invalid();
        }
        advance();
        return n;
    }

    static bool isReserved(const std::string& s) {
        for (const char* k : {"AND", "OR", "NOT", "IS", "NULL"})
            if (equalsKeyword(s, k))
                return true;
        return false;
    }
    // The keyword must be given in capitals, since only s is converted. The length test at the end
    // keeps ANDY from passing as AND.
    static bool equalsKeyword(const std::string& s, const char* k) {
        size_t i = 0;
        for (; k[i]; ++i)
            if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != k[i])
                return false;
        return i == s.size();
    }
    bool isKeyword(const char* k) const {
        return tok_.kind == Token::Name && equalsKeyword(tok_.text, k);
    }
    void advance() { tok_ = lex_.next(); }

    Lexer lex_;
    const WhereClause::Resolver& resolve_;
    std::vector<int>& fields_;
    Token tok_;
    int depth_ = 0;
};

} // namespace

bool parseNumberText(std::string_view text, double& out) {
    // The system's one text-to-number rule, so quoted page names find their tiles.
    auto v = host::com::parseNumber(text);
    // On failure out is left untouched.
    if (!v)
        return false;
    out = *v;
    return true;
}

// Defined here rather than in the header because destroying the root needs the complete Node type.
WhereClause::WhereClause() = default;
WhereClause::~WhereClause() = default;
WhereClause::WhereClause(WhereClause&&) noexcept = default;
WhereClause& WhereClause::operator=(WhereClause&&) noexcept = default;

WhereClause WhereClause::parse(const std::string& text, const Resolver& resolve) {
    WhereClause w;
    bool blank = true;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            blank = false;
    // A blank clause has no root and lists no fields.
    if (blank)
        return w;
    Parser p(text, resolve, w.fields_);
    w.root_ = p.clause();
    if (!p.atEnd())
        invalid();
    return w;
}

bool WhereClause::empty() const {
    return !root_;
}

// Unknown is not a match, so a null in a compared field keeps the row out unless another condition
// decides.
bool WhereClause::matches(const Getter& value) const {
    return !root_ || root_->eval(value) == Tri::True;
}

} // namespace host::geodatabase::detail
