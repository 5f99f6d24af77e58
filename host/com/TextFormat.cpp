// Numbers and dates as text, in the one fixed format.

#include "host/com/TextFormat.h"

#include "host/com/Error.h"
#include "host/com/VariantInternal.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace host::com {

namespace {

// ASCII blanks only and no locale lookup, so a no-break space or a form feed is not trimmed or
// skipped.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Changes A to Z alone; bytes of multi-byte characters pass through untouched, so the length of a
// text never changes.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

namespace detail {

std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = lower(c);
    return r;
}

// The result is a view into the caller's text and lives no longer than it does; a text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace detail

namespace {

using detail::lowered;
using detail::trim;

// Made once on first use and kept for the life of the process, so number reading does not depend
// on what setlocale has chosen.
locale_t cLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Reads a number text already reduced to sign, digits, "." and exponent; out-of-range
// values come back as ±HUGE_VAL or 0, never as a failure.
double readClean(const std::string& clean) {
    // The callers have checked the syntax while building the text, so the end pointer is not asked
    // for. The C locale keeps "." the decimal point.
    return strtod_l(clean.c_str(), nullptr, cLocale());
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Changes only the letter; the exponent keeps the digits to_chars wrote, so "1e-05" becomes
// "1E-05".
std::string trimExponentZeros(std::string s) {
    // to_chars writes "1e+20"; the system's form is "1E+20".
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

} // namespace

namespace detail {

// Strict reading: the whole trimmed text must be one number. It copies the accepted characters
// into clean and converts that, so "1,234.5e3" becomes "1234.5e3" and gives 1234500. A value past
// the double range comes back infinite, which parseNumber then turns into nothing.
std::optional<double> readNumber(std::string_view text) {
    std::string_view s = trim(text);
    std::string clean;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            clean += '-';
        ++i;
    }
    bool digits = false;
    // Integer part: "," groups digits but never starts the number.
    while (i < s.size() && (isDigit(s[i]) || (s[i] == ',' && digits))) {
        // Commas are dropped without checking the group sizes: "1,2" reads as 12.
        if (s[i] != ',')
            clean += s[i], digits = true;
        ++i;
    }
    // Digits may be missing on one side of the point, as in "5." or ".5". A lone "." fails the
    // digits test below, and a comma after the point ends the number and is then refused as a
    // leftover.
    if (i < s.size() && s[i] == '.') {
        clean += '.';
        ++i;
        while (i < s.size() && isDigit(s[i]))
            clean += s[i++], digits = true;
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            clean += s[i++];
        bool expDigits = false;
        while (i < s.size() && isDigit(s[i]))
            clean += s[i++], expDigits = true;
        // An exponent letter without digits spoils the whole text here, while leadingNumber just
        // ignores it.
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return readClean(clean);
}

} // namespace detail

std::optional<double> parseNumber(std::string_view text) {
    // Past the double range the reading is infinite: that text stands for no number.
    auto n = detail::readNumber(text);
    if (n && std::isinf(*n))
        return std::nullopt;
    return n;
}

// Follows the strict reading, so "&HFF" and "1e400" are not numeric although leadingNumber accepts
// both.
bool isNumericText(std::string_view text) {
    return parseNumber(text).has_value();
}

// Lenient reading: takes the longest number at the start and ignores the rest, giving 0 when there
// is none. Blanks are removed everywhere first, so "1 2 3abc" reads as 123. Commas are not
// grouping here: "1,234" gives 1.
double leadingNumber(std::string_view text) {
    std::string s;
    for (char c : text)
        if (!isSpace(c))
            s += c;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        std::uint64_t v = 0;
        std::size_t k = 2;
        // The limit of 18 counts the two prefix characters, leaving 16 hex digits, which just fill
        // the 64 bits of v. "&HFF" gives 255, and "&H" with no digits gives 0.
        for (; k < s.size() && k < 18; ++k) {
            char c = s[k];
            int d = isDigit(c)               ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                break;
            v = v * 16 + unsigned(d);
        }
        return double(v);
    }
    std::string clean;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            clean += '-';
        ++i;
    }
    bool digits = false;
    while (i < s.size() && isDigit(s[i]))
        clean += s[i++], digits = true;
    if (i < s.size() && s[i] == '.') {
        clean += '.';
        ++i;
        while (i < s.size() && isDigit(s[i]))
            clean += s[i++], digits = true;
    }
    if (!digits)
        return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        // The exponent is collected aside and added only once it has a digit, so "3days" still
        // reads as 3. A "D" exponent is rewritten with "e", the letter strtod knows: "1.5D2" gives
        // 150.
        std::size_t k = i + 1;
        std::string exp = "e";
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            exp += s[k++];
        bool expDigits = false;
        while (k < s.size() && isDigit(s[k]))
            exp += s[k++], expDigits = true;
        if (expDigits)
            clean += exp;
    }
    return readClean(clean);
}

// Rounds to 15 significant digits, which hides binary noise: 0.1 + 0.2 prints as "0.3". The
// general form turns to an exponent from 1E+15 upwards and below 0.0001.
std::string formatNumber(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which would otherwise print as "-0".
    if (d == 0)
        return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return trimExponentZeros(std::string(buf, r.ptr));
}

std::string formatNumberExact(double d) {
    std::string text = formatNumber(d);
    // The short text is kept only if it reads back as the same value. 0.1 + 0.2 fails this and
    // becomes "0.30000000000000004". For the largest doubles, 15 digits can round past the range;
    // parseNumber then returns nothing, which never equals d, so the longer form is used.
    if (!std::isfinite(d) || parseNumber(text) == d)
        return text;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d); // the shortest that reads back
    return trimExponentZeros(std::string(buf, r.ptr));
}

std::string formatSingle(float f) {
    if (std::isnan(f) || std::isinf(f))
        return formatNumber(f);
    if (f == 0)
        return "0";
    char buf[64];
    // Converts the float itself with 7 digits; widened to double and given 15, 0.1f would show as
    // 0.100000001490116.
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, 7);
    return trimExponentZeros(std::string(buf, r.ptr));
}

namespace {

// Days between 1970-01-01 and a civil date (proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Counts years from March, so a leap day falls at the year's end; January and February belong
    // to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
    // negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Months are numbered from March as 0. For 1970-01-01 the year is 1969, era 4, yoe 369 and doy
    // 306, so doe is 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

// The inverse of daysFromCivil, with the same eras and March-based years; both must keep the same
// 719468 offset.
void civilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365, so the last day of a leap
    // year does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// Day 0 of a DATE, which is -25569 counted from 1970-01-01. It converts between DATE days and the
// civil functions' days.
const long kEpoch = daysFromCivil(1899, 12, 30);
using detail::kMaxDate;
using detail::kMinDate;

// The month must be 1 to 12, since it indexes the table; tryParseDate tests it before calling.
// 1900 has 28 days in February, 2000 has 29.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

std::string monthName(int month, bool abbreviated) {
    // The locale comes from the environment at the first call and is then kept. If it cannot be
    // opened the C locale is used, and the English table below covers an empty answer.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", locale_t(0));
        return l ? l : newlocale(LC_TIME_MASK, "C", locale_t(0));
    }();
    const char* s = loc ? nl_langinfo_l((abbreviated ? ABMON_1 : MON_1) + month - 1, loc) : nullptr;
    if (s && *s)
        return s;
    static const char* names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    std::string n = names[month - 1];
    return abbreviated ? n.substr(0, 3) : n;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

} // namespace

// Does not check or normalise its arguments. Passing 30 Dec 1899 as the date gives day 0, leaving
// only the time of day: noon is 0.5.
DATE makeDate(int year, int month, int day, int hour, int minute, int second) {
    double days = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch);
    double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the time of day still counts forward: -1.25 is 29 Dec 1899, 06:00.
    return days >= 0 ? days + time : days - time;
}

DateParts splitDate(DATE d) {
    // A damaged document may hold anything; only real dates have parts.
    if (!(d >= kMinDate && d <= kMaxDate))
        throw host::Error(DISP_E_OVERFLOW, "Variant", "Overflow");
    // Truncation goes toward zero and the fraction is taken without its sign, matching makeDate:
    // -1.25 gives day -1 and 21600 seconds.
    double whole = std::trunc(d);
    long day = long(whole);
    long secs = std::lround(std::fabs(d - whole) * 86400.0);
    // Rounding to whole seconds can reach midnight: 1.999999 gives 86400 seconds, which becomes
    // day 2 at 00:00:00 instead of hour 24.
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    DateParts p{};
    civilFromDays(day + kEpoch, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    return p;
}

std::string formatDate(DATE d, std::string_view pattern) {
    DateParts p = splitDate(d);
    bool twelve = false;
    // Looked for before any output, because the hour usually stands ahead of the marker that
    // switches it to twelve-hour form.
    for (std::size_t k = 0; k + 5 <= pattern.size(); ++k)
        if (lowered(pattern.substr(k, 5)) == "am/pm")
            twelve = true;
    std::string out;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < pattern.size() && lower(pattern[i + n]) == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        char c = lower(pattern[i]);
        if (c == 'a' && i + 5 <= pattern.size()) {
            std::string_view t = pattern.substr(i, 5);
            if (lowered(t) == "am/pm") {
                bool pm = p.hour >= 12;
                // The marker's first letter sets the case of the output. An "a" that does not
                // begin a marker is copied as it stands.
                out += t[0] == 'a' ? (pm ? "pm" : "am") : (pm ? "PM" : "AM");
                i += 5;
                continue;
            }
        }
        std::size_t n =
            (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') ? run(c) : 0;
        if (n == 0) {
            out += pattern[i++];
            continue;
        }
        i += n;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        switch (c) {
        case 'y':
            out += n >= 3 ? std::to_string(p.year) : twoDigits(p.year % 100);
            break;
        // Always the month, even next to hours; minutes are written with "n".
        case 'm':
            out += n >= 4   ? monthName(p.month, false)
                   : n == 3 ? monthName(p.month, true)
                   : n == 2 ? twoDigits(p.month)
                            : std::to_string(p.month);
            break;
        case 'd':
            out += n >= 2 ? twoDigits(p.day) : std::to_string(p.day);
            break;
        case 'h':
            out += n >= 2 ? twoDigits(hour) : std::to_string(hour);
            break;
        case 'n':
            out += n >= 2 ? twoDigits(p.minute) : std::to_string(p.minute);
            break;
        case 's':
            out += n >= 2 ? twoDigits(p.second) : std::to_string(p.second);
            break;
        }
    }
    return out;
}

std::string formatDateGeneral(DATE d) {
    DateParts p = splitDate(d);
    bool hasTime = p.hour || p.minute || p.second;
    // Day 0 stands for no date, so 0.5 prints as "12:00:00 PM" and 0 as "12:00:00 AM". The test
    // uses the rounded parts: 0.999999 has moved on to 31 Dec 1899 and prints as "12/31/1899".
    bool hasDate = !(p.year == 1899 && p.month == 12 && p.day == 30);
    if (!hasDate)
        return formatDate(d, "h:nn:ss AM/PM");
    return hasTime ? formatDate(d, "m/d/yyyy h:nn:ss AM/PM") : formatDate(d, "m/d/yyyy");
}

// Reads a date, a time, or a date followed by a time. The first number and the character after it
// choose the form; whatever is left over or out of range gives nothing. A time alone keeps the
// preset 30 Dec 1899.
std::optional<DATE> tryParseDate(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
    // Returns how many digits it took, 0 for none, so callers can tell "5" from "05". The digit
    // limit also keeps v from overflowing.
    auto number = [&](int maxDigits, int& v) {
        std::size_t start = i;
        v = 0;
        while (i < s.size() && isDigit(s[i]) && int(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        return int(i - start);
    };
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int y = 1899, m = 12, d = 30, hh = 0, mm = 0, ss = 0;
    bool date = false;
    std::size_t save = i;
    int a, b, c;
    int na = number(4, a);
    if (na == 4 && expect('-')) { // yyyy-mm-dd
        if (number(2, b) && expect('-') && number(2, c)) {
            y = a, m = b, d = c, date = true;
        } else {
            return std::nullopt;
        }
    } else if (na >= 1 && na <= 2 && expect('/')) { // month first, always
        if (!number(2, b) || !expect('/'))
            return std::nullopt;
        int ny = number(4, c);
        // Two-digit years split at 30: 29 means 2029 and 30 means 1930.
        if (ny == 2)
            c += c < 30 ? 2000 : 1900;
        else if (ny != 4)
            return std::nullopt;
        y = c, m = a, d = b, date = true;
    } else {
        // The number may have been an hour, as in "14:30", so reading starts over for the time.
        i = save;
    }
    if (date) {
        if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
            return std::nullopt;
        while (i < s.size() && isSpace(s[i]))
            ++i;
    }
    bool time = false;
    if (i < s.size()) {
        if (!number(2, hh) || !expect(':') || number(2, mm) != 2)
            return std::nullopt;
        // Seconds may be left out, but a second colon must be followed by two digits.
        if (expect(':') && number(2, ss) != 2)
            return std::nullopt;
        while (i < s.size() && isSpace(s[i]))
            ++i;
        if (i < s.size()) {
            std::string ampm = lowered(s.substr(i));
            if (ampm != "am" && ampm != "pm")
                return std::nullopt;
            if (hh < 1 || hh > 12)
                return std::nullopt;
            // The remainder turns 12 am into 0 and 12 pm into 12; hours outside 1 to 12 were
            // refused just above.
            hh = hh % 12 + (ampm == "pm" ? 12 : 0);
            i = s.size();
        }
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
        time = true;
    }
    if (!date && !time)
        return std::nullopt;
    return makeDate(y, m, d, hh, mm, ss);
}

DATE parseDate(std::string_view text) {
    if (auto d = tryParseDate(text))
        return *d;
    throw host::Error(DISP_E_TYPEMISMATCH, "", "Type mismatch");
}

} // namespace host::com
