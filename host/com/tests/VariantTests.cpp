/*
 * Tests the VARIANT conversion rules, the ownership rules of Variant and the number and date texts
 * behind them. Most tests are tables: a row gives an input and the expected value or error code,
 * and a loop runs the rows under a label. Conversions are mostly checked by calling
 * VariantChangeType directly, so the HRESULT is visible, and the wrapper's exceptions have a test
 * of their own. The small helpers build values of an exact type, and same() compares results by
 * type first and then by value.
 */
#include "host/com/Collection.h"
#include "host/com/ComObject.h"
#include "host/com/Variant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <optional>

using namespace host::com;

namespace {

Variant i4(std::int32_t v) {
    return Variant(v);
}
Variant i2(std::int16_t v) {
    return Variant(v);
}
// The parameter type fixes the stored type: r8(12) is a Double, where Variant(12) would be a Long.
Variant r8(double v) {
    return Variant(v);
}
Variant text(const char* v) {
    // Picks the const char* constructor. Without that overload the pointer would convert to bool,
    // a standard conversion that beats the one to string_view.
    return Variant(v);
}

// Same type and the same value, doubles bit for bit.
::testing::AssertionResult same(const Variant& got, const Variant& want) {
    // The tag is checked first because it decides which union member may be read; a Long 2 and a
    // Double 2 are therefore different results.
    if (got.vt() != want.vt())
        return ::testing::AssertionFailure()
               << "type " << got.typeName() << ", wanted " << want.typeName();
    bool equal = false;
    const VARIANT &a = got.raw(), &b = want.raw();
    switch (got.vt()) {
    case VT_I2:
        equal = a.iVal == b.iVal;
        break;
    case VT_I4:
        equal = a.lVal == b.lVal;
        break;
    case VT_R4:
        equal = a.fltVal == b.fltVal;
        break;
    case VT_R8:
    case VT_DATE:
        // Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == would not. A
        // DATE is a double too, so dblVal reads both types.
        equal = std::bit_cast<std::uint64_t>(a.dblVal) == std::bit_cast<std::uint64_t>(b.dblVal);
        break;
    case VT_BOOL:
        equal = a.boolVal == b.boolVal;
        break;
    case VT_BSTR:
        equal = toUtf8(a.bstrVal) == toUtf8(b.bstrVal);
        break;
    default:
        // Types without a case above, such as objects and Empty, match on the tag alone. For
        // "Nothing stays Nothing" this means that the type is checked but not the pointer.
        equal = true;
    }
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "value " << got.changeType(VT_BSTR).toText() << ", wanted " << want.toText();
}

// An automation object whose default property is a number text.
class Valued : public ComObject<NoModule, IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        // Answers just one kind of call: reading the default property with no arguments and a
        // place for the result. Converting the object to a number has to ask in exactly this way
        // to get a value.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params->cArgs || !result)
            return DISP_E_MEMBERNOTFOUND;
        // The value is a text on purpose, so converting the object to a Long takes two steps:
        // "41.5" is read as 41.5, which then rounds to the even 42. copyTo overwrites result
        // without clearing it.
        Variant("41.5").copyTo(result);
        return S_OK;
    }
};

// One row of the conversion table. from and want are functions, so their values are built when the
// row runs and not when the table is set up; rows that expect a failure leave want null.
struct Conversion {
    const char* rule;
    std::function<Variant()> from;
    VARTYPE to;
    HRESULT hr;
    std::function<Variant()> want; // when it succeeds
};

} // namespace

TEST(Variant, ChangeTypeFollowsTheAutomationRules) {
    // The range is checked after rounding, and ties go to the even number. 2147483647.4 becomes
    // 2147483647 and fits; 2147483647.5 becomes 2147483648 and overflows; -2147483648.5 becomes
    // -2147483648, which still fits. In the same way 32766.5 gives 32766, while 32767.5 gives
    // 32768, one more than an Integer holds. A Date follows the rule as well: 45293.75 becomes
    // 45294, so an evening converts to the next day's number.
    const Conversion cases[] = {
        // Doubles to integers round half to even.
        {"2.5 -> 2", [] { return r8(2.5); }, VT_I4, S_OK, [] { return i4(2); }},
        {"3.5 -> 4", [] { return r8(3.5); }, VT_I4, S_OK, [] { return i4(4); }},
        {"-2.5 -> -2", [] { return r8(-2.5); }, VT_I4, S_OK, [] { return i4(-2); }},
        {"-3.5 -> -4", [] { return r8(-3.5); }, VT_I2, S_OK, [] { return i2(-4); }},
        {"2.5000001 -> 3", [] { return r8(2.5000001); }, VT_I4, S_OK, [] { return i4(3); }},
        {"Single 0.5 -> 0", [] { return Variant(0.5f); }, VT_I2, S_OK, [] { return i2(0); }},
        {"Date keeps days", [] { return Variant::date(45293.75); }, VT_I4, S_OK,
         [] { return i4(45294); }},
        // Out of range is an overflow, after rounding.
        {"Long max", [] { return r8(2147483647.4); }, VT_I4, S_OK, [] { return i4(2147483647); }},
        {"Long max + .5", [] { return r8(2147483647.5); }, VT_I4, DISP_E_OVERFLOW, nullptr},
        {"Long min - .5 is even", [] { return r8(-2147483648.5); }, VT_I4, S_OK,
         [] { return i4(-2147483647 - 1); }},
        {"Integer 32767.5", [] { return r8(32767.5); }, VT_I2, DISP_E_OVERFLOW, nullptr},
        {"Integer 32766.5", [] { return r8(32766.5); }, VT_I2, S_OK, [] { return i2(32766); }},
        {"Long to Integer", [] { return i4(40000); }, VT_I2, DISP_E_OVERFLOW, nullptr},
        {"NaN", [] { return r8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, nullptr},
        {"Double to Single", [] { return r8(1e39); }, VT_R4, DISP_E_OVERFLOW, nullptr},
        {"Double to Date", [] { return r8(3e6); }, VT_DATE, DISP_E_OVERFLOW, nullptr},
        // Texts holding numbers, in the one fixed format.
        {"\"12\"", [] { return text("12"); }, VT_I4, S_OK, [] { return i4(12); }},
        {"\" 1,234.5 \"", [] { return text(" 1,234.5 "); }, VT_R8, S_OK, [] { return r8(1234.5); }},
        {"\"1,5\" groups", [] { return text("1,5"); }, VT_R8, S_OK, [] { return r8(15); }},
        {"\"-1.5E+3\"", [] { return text("-1.5E+3"); }, VT_R8, S_OK, [] { return r8(-1500); }},
        {"\".5\"", [] { return text(".5"); }, VT_R8, S_OK, [] { return r8(0.5); }},
        {"\"2.5\" to Long", [] { return text("2.5"); }, VT_I4, S_OK, [] { return i4(2); }},
        {"\"1e400\"", [] { return text("1e400"); }, VT_R8, DISP_E_OVERFLOW, nullptr},
        {"\"99999\" to Integer", [] { return text("99999"); }, VT_I2, DISP_E_OVERFLOW, nullptr},
        {"\"abc\"", [] { return text("abc"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"\"12abc\"", [] { return text("12abc"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {"\"\"", [] { return text(""); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {"\",5\"", [] { return text(",5"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        {"\"1e\"", [] { return text("1e"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        // Numbers to text: shortest, at most 15 significant digits.
        {"12", [] { return r8(12); }, VT_BSTR, S_OK, [] { return text("12"); }},
        {"12.5", [] { return r8(12.5); }, VT_BSTR, S_OK, [] { return text("12.5"); }},
        {"0.1", [] { return r8(0.1); }, VT_BSTR, S_OK, [] { return text("0.1"); }},
        {"1/3", [] { return r8(1.0 / 3); }, VT_BSTR, S_OK,
         [] { return text("0.333333333333333"); }},
        {"1E+20", [] { return r8(1e20); }, VT_BSTR, S_OK, [] { return text("1E+20"); }},
        {"1E+15", [] { return r8(1e15); }, VT_BSTR, S_OK, [] { return text("1E+15"); }},
        {"1e14", [] { return r8(1e14); }, VT_BSTR, S_OK, [] { return text("100000000000000"); }},
        {"1E-05", [] { return r8(0.00001); }, VT_BSTR, S_OK, [] { return text("1E-05"); }},
        {"-0", [] { return r8(-0.0); }, VT_BSTR, S_OK, [] { return text("0"); }},
        {"Single 0.1", [] { return Variant(0.1f); }, VT_BSTR, S_OK, [] { return text("0.1"); }},
        {"Long", [] { return i4(-42); }, VT_BSTR, S_OK, [] { return text("-42"); }},
        {"Date 2", [] { return Variant::date(2.0); }, VT_BSTR, S_OK,
         [] { return text("1/1/1900"); }},
        // A date no calendar holds (a damaged document) has no text.
        {"Date 3e9", [] { return Variant::date(3e9); }, VT_BSTR, DISP_E_OVERFLOW, nullptr},
        {"Date -1e6", [] { return Variant::date(-1e6); }, VT_BSTR, DISP_E_OVERFLOW, nullptr},
        {"Date NaN", [] { return Variant::date(std::nan("")); }, VT_BSTR, DISP_E_OVERFLOW, nullptr},
        // Booleans are -1 and 0, and any non-zero number is True.
        {"True -> -1", [] { return Variant(true); }, VT_I4, S_OK, [] { return i4(-1); }},
        {"False -> 0", [] { return Variant(false); }, VT_I2, S_OK, [] { return i2(0); }},
        {"True -> -1.0", [] { return Variant(true); }, VT_R8, S_OK, [] { return r8(-1); }},
        {"5 -> True", [] { return i4(5); }, VT_BOOL, S_OK, [] { return Variant(true); }},
        {"0.0 -> False", [] { return r8(0); }, VT_BOOL, S_OK, [] { return Variant(false); }},
        {"\"True\"", [] { return text(" true "); }, VT_BOOL, S_OK, [] { return Variant(true); }},
        {"\"False\"", [] { return text("FALSE"); }, VT_BOOL, S_OK, [] { return Variant(false); }},
        {"\"-1\"", [] { return text("-1"); }, VT_BOOL, S_OK, [] { return Variant(true); }},
        {"\"maybe\"", [] { return text("maybe"); }, VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
        {"True -> \"-1\"", [] { return Variant(true); }, VT_BSTR, S_OK, [] { return text("-1"); }},
        {"\"True\" is no number", [] { return text("True"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        // Empty is zero and the empty text; Null converts to nothing.
        {"Empty -> 0", [] { return Variant(); }, VT_I4, S_OK, [] { return i4(0); }},
        {"Empty -> \"\"", [] { return Variant(); }, VT_BSTR, S_OK, [] { return text(""); }},
        {"Null", [] { return Variant::null(); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"Null to text", [] { return Variant::null(); }, VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
        {"missing", [] { return Variant::missing(); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
        // Dates read month first, always.
        {"\"01/02/2024\"", [] { return text("01/02/2024"); }, VT_DATE, S_OK,
         [] { return Variant::date(45293); }},
        {"\"13/02/2024\"", [] { return text("13/02/2024"); }, VT_DATE, DISP_E_TYPEMISMATCH,
         nullptr},
        // An object without a value is no number; a byte array no text.
        {"object", [] { return Variant(newCollection()); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"object's value", [] { return Variant(makeObject<Valued>()); }, VT_I4, S_OK,
         [] { return i4(42); }},
        {"Nothing", [] { return Variant::nothing(); }, VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
        {"Nothing stays Nothing", [] { return Variant::nothing(); }, VT_UNKNOWN, S_OK,
         [] { return Variant(static_cast<IUnknown*>(nullptr)); }},
        {"bytes", [] { return Variant::bytes(std::vector<std::uint8_t>{1}); }, VT_BSTR,
         DISP_E_TYPEMISMATCH, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Variant from = c.from();
        Variant to;
        // Flags are 0 here, so True becomes "-1"; toText passes VARIANT_ALPHABOOL and gets "True".
        HRESULT hr = VariantChangeType(&to.raw(), &from.raw(), 0, c.to);
        EXPECT_EQ(hr, c.hr);
        // Calling an empty std::function throws, so a row without want is checked by its code
        // alone.
        if (SUCCEEDED(hr) && c.want) {
            EXPECT_TRUE(same(to, c.want()));
        }
        if (FAILED(hr)) {
            // The target began as VT_EMPTY, so any type found here would have been written by the
            // failed call.
            EXPECT_TRUE(to.isEmpty()); // a failed conversion leaves the target alone
        }
    }
}

TEST(Variant, ConvertsInPlaceAndThroughPointers) {
    Variant v("7.5");
    // With one VARIANT as both source and target, the text must be read before it is released and
    // replaced. 7.5 is a tie and goes to the even 8.
    ASSERT_EQ(VariantChangeType(&v.raw(), &v.raw(), 0, VT_I4), S_OK); // source and target one
    EXPECT_TRUE(same(v, i4(8)));

    double d = 2.5;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_R8 | VT_BYREF;
    // byRef only borrows d, so d has to outlive each use, and there is nothing to clear
    // afterwards.
    byRef.byref = &d;
    // The conversion follows the pointer to 2.5 and rounds the tie down to the even 2. The type
    // name is likewise that of the value pointed at, with no sign of the reference.
    EXPECT_EQ(Variant(byRef).changeType(VT_I2).toInt16(), 2);
    EXPECT_EQ(Variant(byRef).typeName(), "Double");
}

TEST(Variant, WrapperThrowsHostErrors) {
    try {
        // A text that merely starts with a number is a type mismatch; the leading 12 is not used.
        Variant("12,x").toInt32();
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(e.description(), "Type mismatch");
    }
    // 1e10 is well past 2147483647, the largest Long.
    EXPECT_THROW(Variant(1e10).toInt32(), host::Error);
    EXPECT_EQ(Variant(true).toText(), "True"); // the system's own conversions spell it out
    EXPECT_EQ(Variant(false).toText(), "False");
    // The text is no boolean word, so it is read as a number, and any number but zero is True.
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_DOUBLE_EQ(Variant(std::int16_t(3)).toDouble(), 3.0);
}

TEST(Variant, TypeNames) {
    // The cast on the null IUnknown pointer selects that constructor and gives VT_UNKNOWN; a bare
    // nullptr would go through nothing() and give VT_DISPATCH. Both are named "Nothing", while a
    // set object is "Object".
    const std::pair<std::function<Variant()>, const char*> cases[] = {
        {[] { return Variant(true); }, "Boolean"},
        {[] { return Variant(std::int16_t(1)); }, "Integer"},
        {[] { return Variant(1); }, "Long"},
        {[] { return Variant(1.0f); }, "Single"},
        {[] { return Variant(1.0); }, "Double"},
        {[] { return Variant("x"); }, "String"},
        {[] { return Variant::date(1.0); }, "Date"},
        {[] { return Variant(newCollection()); }, "Object"},
        {[] { return Variant::nothing(); }, "Nothing"},
        {[] { return Variant(static_cast<IUnknown*>(nullptr)); }, "Nothing"},
        {[] { return Variant(); }, "Empty"},
        {[] { return Variant::null(); }, "Null"},
        {[] {
             return Variant::bytes(std::vector<std::uint8_t>{1, 2});
         },
         "Byte()"},
        {[] { return Variant::missing(); }, "Error"},
    };
    for (auto& [make, name] : cases)
        EXPECT_EQ(make().typeName(), name);
}

TEST(Variant, CopiesOwnTheirValues) {
    auto coll = newCollection();
    Variant a(coll);
    {
        Variant b = a; // a second reference to the same object
        // Copying an object value adds a reference and does not clone the object, so both hold the
        // same pointer.
        EXPECT_EQ(b.raw().pdispVal, a.raw().pdispVal);
        Variant moved = std::move(b);
        // Reading b after the move is deliberate: the move constructor promises to leave VT_EMPTY,
        // so only one of the two releases the reference.
        EXPECT_TRUE(b.isEmpty());
        EXPECT_EQ(moved.toDispatch().get(), static_cast<IDispatch*>(coll.get()));
    }
    Variant s("text"), t = s;
    // Strings, unlike objects, are duplicated. With a shared buffer, the assignment to t below
    // would free the text s still holds.
    EXPECT_NE(s.raw().bstrVal, t.raw().bstrVal);
    t = Variant(3);
    EXPECT_EQ(s.toText(), "text");

    std::vector<std::uint8_t> bytes = {0, 1, 254, 255};
    Variant arr = Variant::bytes(bytes);
    Variant arr2 = arr;
    // Arrays get their own storage as well; the byte check that follows shows that the contents
    // came along.
    EXPECT_NE(arr.raw().parray, arr2.raw().parray);
    EXPECT_EQ(arr2.toBytes(), bytes);
    // Doubles and dates keep every bit through a copy.
    double odd = std::nextafter(0.1, 1.0);
    // odd is the next double above 0.1. Text with 15 significant digits reads "0.1" for both, so a
    // value that passed through such a text would come back with different bits.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Variant(Variant(odd)).toDouble()),
              std::bit_cast<std::uint64_t>(odd));
}

TEST(Variant, NumberTexts) {
    // The two readers differ on purpose. "1,000" is numeric as a whole, yet leadingNumber stops at
    // the comma and gives 1. It skips spaces, so "1 2 3" gives 123, stops at the second point of
    // "3.7.1", and reads "&HFF" as 255, which isNumericText rejects.
    const struct {
        const char* text;
        bool numeric;
        double leading;
    } cases[] = {
        {"12", true, 12},     {" -12.5 ", true, -12.5}, {"1,000", true, 1}, {"1.5e3", true, 1500},
        {"12abc", false, 12}, {"abc", false, 0},        {"", false, 0},     {"1 2 3", false, 123},
        {"&HFF", false, 255}, {"+.5", true, 0.5},       {"-", false, 0},    {"3.7.1", false, 3.7},
    };
    for (auto& c : cases) {
        EXPECT_EQ(isNumericText(c.text), c.numeric) << c.text;
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.leading) << c.text;
    }
    // Rounding to 15 significant digits turns 1.23456789012345678 into 1.23456789012346.
    EXPECT_EQ(formatNumber(123456789012345678.0), "1.23456789012346E+17");
    // Small numbers are not all written with an exponent: this one stays in plain form, while
    // 0.00001 in the conversion table becomes "1E-05".
    EXPECT_EQ(formatNumber(-0.000123), "-0.000123");
}

TEST(Variant, TextsPastTheDoubleRangeAreNoNumbers) {
    // The rows sit close to the limit. 1.8E+308 is just past the largest double, and "1,000e306"
    // is 1e309 once the grouping comma is dropped. Only overflow is refused; a value too close to
    // zero is still a number.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {" 1.8E+308 ", std::nullopt},
        {"1,000e306", std::nullopt},
        {"1.7976931348623157E+308", 1.7976931348623157e308}, // the largest double
        {"-1e308", -1e308},
        {"1e-400", 0.0}, // too small to hold rounds to zero, as every reader does
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty optional equals only another empty one, so an infinite result would fail the
        // rows that expect nothing.
        EXPECT_EQ(parseNumber(c.text), c.value);
        EXPECT_EQ(isNumericText(c.text), c.value.has_value());
    }
    // A conversion still tells the overflow apart from a text that is no number.
    Variant to;
    Variant from("1e400");
    // parseNumber gives nothing for this text, just as it does for "abc", but the conversion must
    // answer overflow here and a type mismatch there.
    EXPECT_EQ(VariantChangeType(&to.raw(), &from.raw(), 0, VT_R8), DISP_E_OVERFLOW);
}

TEST(Variant, DateTexts) {
    // The hour is past noon, and the month, day, minute and second are single digits, so the
    // patterns below show both the 12-hour clock and the zero padding.
    DATE d = makeDate(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(formatDate(d, "mm/dd/yyyy"), "03/05/2024");
    EXPECT_EQ(formatDate(d, "mmm dd, yyyy"), "Mar 05, 2024");
    // Minutes are written nn because m always means the month; with AM/PM in the pattern, hour 14
    // prints as 2.
    EXPECT_EQ(formatDate(d, "m/d/yy h:nn:ss AM/PM"), "3/5/24 2:07:09 PM");
    EXPECT_EQ(formatDateGeneral(d), "3/5/2024 2:07:09 PM");
    // Zero is midnight on the epoch day. The general form then leaves the date out, and hour 0
    // reads as 12 AM.
    EXPECT_EQ(formatDateGeneral(0.0), "12:00:00 AM");
    EXPECT_EQ(formatDate(0.0, "mm/dd/yyyy"), "12/30/1899");
    EXPECT_EQ(formatDate(2.0, "mm/dd/yyyy"), "01/01/1900");
    // Before the epoch the fraction is still the time of day.
    EXPECT_EQ(formatDate(-1.25, "mm/dd/yyyy hh:nn"), "12/29/1899 06:00");
    // The whole part counts days and the size of the fraction is the time, whatever the sign. 29
    // December is -1 and 6:00 is 0.25 of a day, which makes -1.25; plain addition would give -0.75
    // and the wrong time.
    EXPECT_DOUBLE_EQ(makeDate(1899, 12, 29, 6), -1.25);
    // 2000 is a leap year because it divides by 400, although it is a century year.
    EXPECT_EQ(formatDate(makeDate(2000, 2, 29), "dd mmmm yyyy"), "29 February 2000");

    // "mm/dd/yyyy" goes both ways through one fixed pattern: month first.
    EXPECT_DOUBLE_EQ(parseDate("03/05/2024"), makeDate(2024, 3, 5));
    // The pattern carries no time, so the trip through text drops the fraction. floor gives the
    // day here because d lies after the epoch.
    EXPECT_DOUBLE_EQ(parseDate(formatDate(d, "mm/dd/yyyy")), std::floor(d));
    EXPECT_DOUBLE_EQ(parseDate("3/5/2024 2:07:09 PM"), d);
    EXPECT_DOUBLE_EQ(parseDate("2024-03-05"), makeDate(2024, 3, 5));
    // In turn: month 13, a day February lacks, dashes without the year first, no year, a word, and
    // the empty text. None of them may be repaired by swapping day and month.
    for (const char* bad : {"13/05/2024", "02/30/2024", "3-5-2024", "03/05", "tomorrow", ""})
        EXPECT_FALSE(tryParseDate(bad)) << bad;
    EXPECT_THROW(parseDate("31/12/2024"), host::Error);

    // Dates no calendar holds overflow instead of printing garbage.
    for (double bad : {1e10, -1e10, 2958466.0, -657435.0, std::nan("")}) {
        // 2958466 is the day after 31 December 9999, and -657435 the day before 1 January 100. NaN
        // compares false with both limits, so a check that only asks whether the value is too
        // small or too large would let it through.
        try {
            formatDate(bad, "mm/dd/yyyy");
            // ADD_FAILURE records the miss and goes on, so the remaining values are still tried;
            // FAIL would leave the test.
            ADD_FAILURE() << bad;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.number(), DISP_E_OVERFLOW) << bad;
        }
    }
    // Noon on the last day is still valid, so the upper limit has to include that day's fraction.
    EXPECT_EQ(formatDate(2958465.5, "mm/dd/yyyy"), "12/31/9999");
    // The earliest date allowed. yyyy does not pad, so the year 100 prints with three digits.
    EXPECT_EQ(formatDate(-657434.0, "mm/dd/yyyy"), "01/01/100");
}
