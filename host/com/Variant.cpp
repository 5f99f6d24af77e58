#include "host/com/Variant.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

// ---- VARIANT and SAFEARRAY basics -------------------------------------------------------

namespace {

std::size_t elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The descriptor sits at the end of a block whose last 4 bytes before it hold the element
// type, where FADF_HAVEVARTYPE readers look for it.
struct ArrayBlock {
    std::uint32_t reserved[3];
    std::uint32_t vt;
    SAFEARRAY sa;
};

ArrayBlock* blockOf(SAFEARRAY* sa) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(sa) - offsetof(ArrayBlock, sa));
}

void clearElements(SAFEARRAY* sa) {
    auto* data = static_cast<char*>(sa->pvData);
    ULONG n = sa->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        char* e = data + std::size_t(i) * sa->cbElements;
        if (sa->fFeatures & FADF_BSTR) {
            BSTR b;
            std::memcpy(&b, e, sizeof b);
            SysFreeString(b);
        } else if (sa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            IUnknown* p;
            std::memcpy(&p, e, sizeof p);
            if (p)
                p->Release();
        } else if (sa->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(e));
        }
    }
}

// The lowest or highest index of a vector's one dimension.
HRESULT getBound(SAFEARRAY* sa, UINT dim, LONG* out, bool upper) {
    if (!sa || !out)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = sa->rgsabound[0];
    *out = upper ? LONG(b.lLbound + LONG(b.cElements) - 1) : b.lLbound;
    return S_OK;
}

} // namespace

extern "C" {

void VariantInit(VARIANT* v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                HRESULT hr = SafeArrayDestroy(v->parray);
                if (FAILED(hr))
                    return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR:
                SysFreeString(v->bstrVal);
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (v->punkVal)
                    v->punkVal->Release();
                break;
            default:
                break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (src->vt == VT_BSTR) {
            copy.bstrVal = nullptr;
            if (src->bstrVal) {
                copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG n) {
    std::size_t size = elementSize(vt);
    if (!size)
        return nullptr;
    auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block)
        return nullptr;
    void* data = std::calloc(n ? n : 1, size);
    if (!data) {
        std::free(block);
        return nullptr;
    }
    block->vt = vt;
    SAFEARRAY* sa = &block->sa;
    sa->cDims = 1;
    sa->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR)
        sa->fFeatures |= FADF_BSTR;
    else if (vt == VT_UNKNOWN)
        sa->fFeatures |= FADF_UNKNOWN;
    else if (vt == VT_DISPATCH)
        sa->fFeatures |= FADF_DISPATCH;
    else if (vt == VT_VARIANT)
        sa->fFeatures |= FADF_VARIANT;
    sa->cbElements = ULONG(size);
    sa->pvData = data;
    sa->rgsabound[0].cElements = n;
    sa->rgsabound[0].lLbound = lbound;
    return sa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* sa) {
    if (!sa)
        return S_OK;
    if (sa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    clearElements(sa);
    std::free(sa->pvData);
    std::free(blockOf(sa));
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* sa, VARTYPE* vt) {
    if (!sa || !vt)
        return E_INVALIDARG;
    *vt = VARTYPE(blockOf(sa)->vt);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* sa, SAFEARRAY** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!sa)
        return S_OK;
    VARTYPE vt = VARTYPE(blockOf(sa)->vt);
    ULONG n = sa->rgsabound[0].cElements;
    SAFEARRAY* c = SafeArrayCreateVector(vt, sa->rgsabound[0].lLbound, n);
    if (!c)
        return E_OUTOFMEMORY;
    auto* from = static_cast<char*>(sa->pvData);
    auto* to = static_cast<char*>(c->pvData);
    for (ULONG i = 0; i < n; ++i) {
        char* s = from + std::size_t(i) * sa->cbElements;
        char* d = to + std::size_t(i) * c->cbElements;
        if (vt == VT_BSTR) {
            BSTR b;
            std::memcpy(&b, s, sizeof b);
            BSTR dup = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
            std::memcpy(d, &dup, sizeof dup);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* p;
            std::memcpy(&p, s, sizeof p);
            if (p)
                p->AddRef();
            std::memcpy(d, &p, sizeof p);
        } else if (vt == VT_VARIANT) {
            VariantInit(reinterpret_cast<VARIANT*>(d));
            VariantCopy(reinterpret_cast<VARIANT*>(d), reinterpret_cast<VARIANT*>(s));
        } else {
            std::memcpy(d, s, c->cbElements);
        }
    }
    *out = c;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* sa, UINT dim, LONG* lb) {
    return getBound(sa, dim, lb, false);
}

HRESULT SafeArrayGetUBound(SAFEARRAY* sa, UINT dim, LONG* ub) {
    return getBound(sa, dim, ub, true);
}

HRESULT SafeArrayAccessData(SAFEARRAY* sa, void** data) {
    if (!sa || !data)
        return E_INVALIDARG;
    ++sa->cLocks;
    *data = sa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* sa) {
    if (!sa)
        return E_INVALIDARG;
    if (!sa->cLocks)
        return E_UNEXPECTED;
    --sa->cLocks;
    return S_OK;
}

} // extern "C"

// ---- numbers and dates as text --------------------------------------------------------

namespace host::com {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = lower(c);
    return r;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

locale_t cLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Reads a number text already reduced to sign, digits, "." and exponent; out-of-range
// values come back as ±HUGE_VAL or 0, never as a failure.
double readClean(const std::string& clean) {
    return strtod_l(clean.c_str(), nullptr, cLocale());
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string trimExponentZeros(std::string s) {
    // to_chars writes "1e+20"; the system's form is "1E+20".
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

} // namespace

std::optional<double> parseNumber(std::string_view text) {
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
        if (s[i] != ',')
            clean += s[i], digits = true;
        ++i;
    }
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
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return readClean(clean);
}

bool isNumericText(std::string_view text) {
    return parseNumber(text).has_value();
}

double leadingNumber(std::string_view text) {
    std::string s;
    for (char c : text)
        if (!isSpace(c))
            s += c;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        std::uint64_t v = 0;
        std::size_t k = 2;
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

std::string formatNumber(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0)
        return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return trimExponentZeros(std::string(buf, r.ptr));
}

std::string formatSingle(float f) {
    if (std::isnan(f) || std::isinf(f))
        return formatNumber(f);
    if (f == 0)
        return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, 7);
    return trimExponentZeros(std::string(buf, r.ptr));
}

namespace {

// Days between 1970-01-01 and a civil date (proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

const long kEpoch = daysFromCivil(1899, 12, 30);
constexpr double kMinDate = -657434.0;        // 1 January 100
constexpr double kMaxDate = 2958465.99999999; // 31 December 9999, end of day

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

std::string monthName(int month, bool abbreviated) {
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
    double whole = std::trunc(d);
    long day = long(whole);
    long secs = std::lround(std::fabs(d - whole) * 86400.0);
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
        int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        switch (c) {
        case 'y':
            out += n >= 3 ? std::to_string(p.year) : twoDigits(p.year % 100);
            break;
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
    bool hasDate = !(p.year == 1899 && p.month == 12 && p.day == 30);
    if (!hasDate)
        return formatDate(d, "h:nn:ss AM/PM");
    return hasTime ? formatDate(d, "m/d/yyyy h:nn:ss AM/PM") : formatDate(d, "m/d/yyyy");
}

std::optional<DATE> tryParseDate(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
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
        if (ny == 2)
            c += c < 30 ? 2000 : 1900;
        else if (ny != 4)
            return std::nullopt;
        y = c, m = a, d = b, date = true;
    } else {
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

// ---- conversions -----------------------------------------------------------------------

namespace {

// The value a VT_BYREF variant points at, as a plain (not owning) variant.
bool dereference(const VARIANT& in, VARIANT& out) {
    out = VARIANT{};
    VARTYPE vt = in.vt & ~VT_BYREF;
    if (!(in.vt & VT_BYREF)) {
        out = in;
        return true;
    }
    if (!in.byref)
        return false;
    out.vt = vt;
    if (vt & VT_ARRAY) {
        out.parray = *static_cast<SAFEARRAY**>(in.byref);
        return true;
    }
    if (vt == VT_VARIANT)
        return dereference(*static_cast<VARIANT*>(in.byref), out);
    std::size_t n = elementSize(vt);
    if (!n)
        return false;
    std::memcpy(&out.llVal, in.byref, n);
    return true;
}

bool isObject(VARTYPE vt) {
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

// Numeric reading of a scalar source; false when it has no number.
bool numberOf(const VARIANT& v, double& x, bool& integral) {
    integral = true;
    switch (v.vt) {
    case VT_EMPTY:
        x = 0;
        return true;
    case VT_BOOL:
        x = v.boolVal ? -1 : 0;
        return true;
    case VT_I1:
        x = static_cast<std::int8_t>(v.bVal);
        return true;
    case VT_UI1:
        x = v.bVal;
        return true;
    case VT_I2:
        x = v.iVal;
        return true;
    case VT_UI2:
        x = static_cast<std::uint16_t>(v.iVal);
        return true;
    case VT_I4:
    case VT_INT:
        x = v.lVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        x = static_cast<std::uint32_t>(v.lVal);
        return true;
    case VT_I8:
        x = double(v.llVal);
        return true;
    case VT_UI8:
        x = double(static_cast<std::uint64_t>(v.llVal));
        return true;
    case VT_CY:
        x = double(v.llVal) / 10000.0;
        integral = false;
        return true;
    case VT_R4:
        x = v.fltVal;
        integral = false;
        return true;
    case VT_R8:
        x = v.dblVal;
        integral = false;
        return true;
    case VT_DATE:
        x = v.date;
        integral = false;
        return true;
    default:
        return false;
    }
}

HRESULT toInteger(double x, double lo, double hi, double& out) {
    if (std::isnan(x))
        return DISP_E_OVERFLOW;
    double r = std::nearbyint(x); // the default rounding mode: half to even
    if (r < lo || r > hi)
        return DISP_E_OVERFLOW;
    out = r;
    return S_OK;
}

HRESULT coerce(VARIANT& out, const VARIANT& inRef, USHORT flags, VARTYPE vt, int depth);

// An object's value: its default property (DISPID_VALUE), unless the caller said not to ask.
HRESULT valueOf(const VARIANT& in, USHORT flags, VARIANT& value) {
    if ((flags & VARIANT_NOVALUEPROP) || !in.punkVal)
        return DISP_E_TYPEMISMATCH;
    ComPtr<IDispatch> disp;
    if (in.vt == VT_DISPATCH)
        disp = in.pdispVal;
    else if (FAILED(in.punkVal->QueryInterface(IDispatch::iid, disp.putVoid())))
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&value);
    HRESULT hr = disp->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr);
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT coerce(VARIANT& out, const VARIANT& inRef, USHORT flags, VARTYPE vt, int depth) {
    VariantInit(&out);
    VARIANT in;
    if (!dereference(inRef, in))
        return DISP_E_BADVARTYPE;
    if (in.vt == vt)
        return VariantCopy(&out, &in);
    if ((vt & VT_ARRAY) || (in.vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (in.vt == VT_EMPTY) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        if (!isObject(in.vt))
            return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        if (!in.punkVal) {
            out.punkVal = nullptr;
            return S_OK;
        }
        return in.punkVal->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid,
                                          reinterpret_cast<void**>(&out.punkVal));
    }
    if (isObject(in.vt)) {
        if (depth > 4)
            return DISP_E_TYPEMISMATCH;
        VARIANT value;
        HRESULT hr = valueOf(in, flags, value);
        if (FAILED(hr))
            return hr;
        hr = coerce(out, value, flags, vt, depth + 1);
        VariantClear(&value);
        return hr;
    }
    if (in.vt == VT_NULL || in.vt == VT_ERROR || vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;

    // Text sources are read in the fixed format; everything else has a number.
    double x = 0;
    bool integral = true;
    std::string text;
    bool fromText = in.vt == VT_BSTR;
    if (fromText) {
        text = toUtf8(in.bstrVal);
    } else if (!numberOf(in, x, integral)) {
        return DISP_E_BADVARTYPE;
    }

    switch (vt) {
    case VT_BSTR: {
        std::string s;
        if (in.vt == VT_EMPTY)
            s = "";
        else if (in.vt == VT_BOOL)
            s = (flags & VARIANT_ALPHABOOL) ? (in.boolVal ? "True" : "False")
                                            : (in.boolVal ? "-1" : "0");
        else if (in.vt == VT_DATE && !(in.date >= kMinDate && in.date <= kMaxDate))
            return DISP_E_OVERFLOW;
        else if (in.vt == VT_DATE)
            s = formatDateGeneral(in.date);
        else if (in.vt == VT_R4)
            s = formatSingle(in.fltVal);
        else if (in.vt == VT_I8)
            s = std::to_string(in.llVal);
        else if (in.vt == VT_UI8)
            s = std::to_string(static_cast<std::uint64_t>(in.llVal));
        else
            s = formatNumber(x);
        out.vt = VT_BSTR;
        out.bstrVal = allocBstr(s);
        return S_OK;
    }
    case VT_BOOL: {
        if (fromText) {
            std::string t = lowered(trim(text));
            if (t == "true" || t == "#true#")
                x = 1;
            else if (t == "false" || t == "#false#")
                x = 0;
            else if (auto n = parseNumber(text))
                x = *n;
            else
                return DISP_E_TYPEMISMATCH;
        }
        out.vt = VT_BOOL;
        out.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    case VT_DATE: {
        if (fromText) {
            auto d = tryParseDate(text);
            if (!d)
                return DISP_E_TYPEMISMATCH;
            x = *d;
        }
        if (!(x >= kMinDate && x <= kMaxDate))
            return DISP_E_OVERFLOW;
        out.vt = VT_DATE;
        out.date = x;
        return S_OK;
    }
    default:
        break;
    }

    if (fromText) {
        auto n = parseNumber(text);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        x = *n;
        if (std::isinf(x))
            return DISP_E_OVERFLOW;
    }
    double r;
    HRESULT hr;
    switch (vt) {
    case VT_UI1:
        if (FAILED(hr = toInteger(x, 0, 255, r)))
            return hr;
        out.vt = VT_UI1;
        out.bVal = BYTE(r);
        return S_OK;
    case VT_I2:
        if (FAILED(hr = toInteger(x, -32768, 32767, r)))
            return hr;
        out.vt = VT_I2;
        out.iVal = SHORT(r);
        return S_OK;
    case VT_I4:
    case VT_INT:
        if (FAILED(hr = toInteger(x, -2147483648.0, 2147483647.0, r)))
            return hr;
        out.vt = vt;
        out.lVal = LONG(r);
        return S_OK;
    case VT_R4:
        if (std::isfinite(x) && std::fabs(x) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out.vt = VT_R4;
        out.fltVal = float(x);
        return S_OK;
    case VT_R8:
        out.vt = VT_R8;
        out.dblVal = x;
        return S_OK;
    case VT_CY:
        if (!(std::fabs(x) < 922337203685477.0))
            return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.llVal = std::llrint(x * 10000.0);
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

} // namespace

std::string typeName(const VARIANT& v) {
    VARIANT in;
    if (!dereference(v, in))
        return "Unknown";
    VARTYPE base = in.vt & VT_TYPEMASK;
    bool array = in.vt & VT_ARRAY;
    if (array && in.parray) {
        VARTYPE elem;
        if (SUCCEEDED(SafeArrayGetVartype(in.parray, &elem)))
            base = elem;
    }
    std::string name;
    switch (base) {
    case VT_EMPTY:
        name = "Empty";
        break;
    case VT_NULL:
        name = "Null";
        break;
    case VT_I2:
        name = "Integer";
        break;
    case VT_I4:
        name = "Long";
        break;
    case VT_R4:
        name = "Single";
        break;
    case VT_R8:
        name = "Double";
        break;
    case VT_CY:
        name = "Currency";
        break;
    case VT_DATE:
        name = "Date";
        break;
    case VT_BSTR:
        name = "String";
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        name = array || in.punkVal ? "Object" : "Nothing";
        break;
    case VT_ERROR:
        name = "Error";
        break;
    case VT_BOOL:
        name = "Boolean";
        break;
    case VT_VARIANT:
        name = "Variant";
        break;
    case VT_DECIMAL:
        name = "Decimal";
        break;
    case VT_UI1:
        name = "Byte";
        break;
    case VT_I8:
        name = "LongLong";
        break;
    default:
        name = "Unknown";
        break;
    }
    return array ? name + "()" : name;
}

} // namespace host::com

extern "C" HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr;
    try {
        hr = host::com::coerce(result, *src, flags, vt, 0);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The result owns its own copies, so dest may be src.
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

// ---- Variant ----------------------------------------------------------------------------

namespace host::com {

namespace {
[[noreturn]] void fail(HRESULT hr) {
    throw host::Error(hr, "", describeHresult(hr));
}
} // namespace

Variant::Variant(bool b) : Variant() {
    v_.vt = VT_BOOL;
    v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(std::int16_t i) : Variant() {
    v_.vt = VT_I2;
    v_.iVal = i;
}
Variant::Variant(std::int32_t i) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = i;
}
Variant::Variant(float f) : Variant() {
    v_.vt = VT_R4;
    v_.fltVal = f;
}
Variant::Variant(double d) : Variant() {
    v_.vt = VT_R8;
    v_.dblVal = d;
}
Variant::Variant(std::string_view text) : Variant() {
    v_.bstrVal = allocBstr(text);
    v_.vt = VT_BSTR;
}
Variant::Variant(const Bstr& text) : Variant() {
    v_.bstrVal = text.copy();
    v_.vt = VT_BSTR;
}
Variant::Variant(IUnknown* p) : Variant() {
    v_.vt = VT_UNKNOWN;
    v_.punkVal = p;
    if (p)
        p->AddRef();
}
Variant::Variant(IDispatch* p) : Variant() {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = p;
    if (p)
        p->AddRef();
}
Variant::Variant(const VARIANT& v) : Variant() {
    HRESULT hr = VariantCopy(&v_, &v);
    if (FAILED(hr))
        fail(hr);
}

Variant Variant::date(DATE d) {
    Variant r;
    r.v_.vt = VT_DATE;
    r.v_.date = d;
    return r;
}
Variant Variant::null() {
    Variant r;
    r.v_.vt = VT_NULL;
    return r;
}
Variant Variant::nothing() {
    Variant r;
    r.v_.vt = VT_DISPATCH;
    r.v_.pdispVal = nullptr;
    return r;
}
Variant Variant::missing() {
    Variant r;
    r.v_.vt = VT_ERROR;
    r.v_.scode = DISP_E_PARAMNOTFOUND;
    return r;
}
Variant Variant::bytes(std::span<const std::uint8_t> data) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(data.size()));
    if (!sa)
        fail(E_OUTOFMEMORY);
    if (!data.empty())
        std::memcpy(sa->pvData, data.data(), data.size());
    Variant r;
    r.v_.vt = VT_ARRAY | VT_UI1;
    r.v_.parray = sa;
    return r;
}
Variant Variant::attach(VARIANT& v) {
    Variant r;
    r.v_ = v;
    VariantInit(&v);
    return r;
}

Variant::Variant(const Variant& o) : Variant() {
    HRESULT hr = VariantCopy(&v_, &o.v_);
    if (FAILED(hr))
        fail(hr);
}
Variant::Variant(Variant&& o) noexcept : v_(o.v_) {
    VariantInit(&o.v_);
}
Variant& Variant::operator=(const Variant& o) {
    if (this != &o)
        Variant(o).swapInto(*this);
    return *this;
}
Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        VariantClear(&v_);
        v_ = o.v_;
        VariantInit(&o.v_);
    }
    return *this;
}
void Variant::swapInto(Variant& o) noexcept {
    std::swap(v_, o.v_);
}

VARIANT Variant::detach() {
    VARIANT r = v_;
    VariantInit(&v_);
    return r;
}

void Variant::copyTo(VARIANT* out) const {
    if (!out)
        fail(E_POINTER);
    VariantInit(out);
    HRESULT hr = VariantCopy(out, &v_);
    if (FAILED(hr))
        fail(hr);
}

Variant Variant::changeType(VARTYPE vt, USHORT flags) const {
    Variant r;
    HRESULT hr = VariantChangeType(&r.v_, &v_, flags, vt);
    if (FAILED(hr))
        fail(hr);
    return r;
}

std::int16_t Variant::toInt16() const {
    return changeType(VT_I2).v_.iVal;
}
std::int32_t Variant::toInt32() const {
    return changeType(VT_I4).v_.lVal;
}
double Variant::toDouble() const {
    return changeType(VT_R8).v_.dblVal;
}
bool Variant::toBool() const {
    return changeType(VT_BOOL).v_.boolVal != VARIANT_FALSE;
}
std::string Variant::toText() const {
    return toUtf8(changeType(VT_BSTR, VARIANT_ALPHABOOL).v_.bstrVal);
}
DATE Variant::toDate() const {
    return changeType(VT_DATE).v_.date;
}
ComPtr<IUnknown> Variant::toUnknown() const {
    return changeType(VT_UNKNOWN).v_.punkVal;
}
ComPtr<IDispatch> Variant::toDispatch() const {
    return changeType(VT_DISPATCH).v_.pdispVal;
}

std::vector<std::uint8_t> Variant::toBytes() const {
    VARIANT in;
    if (!dereference(v_, in) || in.vt != (VT_ARRAY | VT_UI1))
        fail(DISP_E_TYPEMISMATCH);
    if (!in.parray)
        return {};
    auto* p = static_cast<const std::uint8_t*>(in.parray->pvData);
    return std::vector<std::uint8_t>(p, p + in.parray->rgsabound[0].cElements);
}

Variant Variant::dereferenced() const {
    VARIANT in;
    if (!dereference(v_, in))
        fail(DISP_E_BADVARTYPE);
    return Variant(in);
}

std::string Variant::typeName() const {
    return host::com::typeName(v_);
}

} // namespace host::com
