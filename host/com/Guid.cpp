/*
 * Converts GUIDs to and from braced text, makes random ones, and offers a C function that returns
 * the text in task memory. Printing and parsing use the same fixed layout, so parseGuid reads back
 * the value guidToString wrote.
 */
#include "host/com/Guid.h"

#include <random>

namespace host::com {

std::string guidToString(REFGUID g) {
    static const char* hex = "0123456789ABCDEF";
    std::string s = "{";
    auto put = [&](std::uint64_t v, int digits) {
        // Works from the highest digit down and keeps leading zeros: 0x1F with 4 digits gives
        // "001F".
        for (int i = digits - 1; i >= 0; --i)
            s += hex[(v >> (4 * i)) & 15];
    };
    put(g.Data1, 8);
    s += '-';
    put(g.Data2, 4);
    s += '-';
    put(g.Data3, 4);
    s += '-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    s += '-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    s += '}';
    return s;
}

std::optional<GUID> parseGuid(std::string_view s) {
    // The length is tested first, which keeps every fixed index here and below inside the text.
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' ||
        s[19] != '-' || s[24] != '-')
        return std::nullopt;
    auto field = [&](std::size_t at, int digits, std::uint64_t& v) {
        v = 0;
        for (int i = 0; i < digits; ++i) {
            char c = s[at + i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                return false;
            // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31.
            v = (v << 4) | d;
        }
        return true;
    };
    GUID g{};
    std::uint64_t v;
    if (!field(1, 8, v))
        return std::nullopt;
    g.Data1 = std::uint32_t(v);
    if (!field(10, 4, v))
        return std::nullopt;
    g.Data2 = std::uint16_t(v);
    if (!field(15, 4, v))
        return std::nullopt;
    g.Data3 = std::uint16_t(v);
    for (int i = 0; i < 2; ++i) {
        if (!field(20 + 2 * i, 2, v))
            return std::nullopt;
        g.Data4[i] = std::uint8_t(v);
    }
    // The last group starts after the dash at 24; its sixth byte reads positions 35 and 36, just
    // before the closing brace.
    for (int i = 0; i < 6; ++i) {
        if (!field(25 + 2 * i, 2, v))
            return std::nullopt;
        g.Data4[2 + i] = std::uint8_t(v);
    }
    return g;
}

GUID newGuid() {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    std::uint64_t a = gen(), b = gen();
    GUID g;
    // The three fields take bits 32-63, 16-31 and 0-11 of a, so no random bit is used twice.
    g.Data1 = std::uint32_t(a >> 32);
    g.Data2 = std::uint16_t(a >> 16);
    g.Data3 = std::uint16_t((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = std::uint8_t(b >> (8 * i));
    // The top two bits become 10, the standard variant mark, and six stay random: 0xFF turns into
    // 0xBF.
    g.Data4[0] = std::uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

} // namespace host::com

extern "C" {

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* out) {
    if (!out)
        return E_POINTER;
    std::string s = host::com::guidToString(rclsid);
    // The caller owns this buffer and releases it with CoTaskMemFree. It holds 38 characters and
    // the terminator.
    auto* p = static_cast<OLECHAR*>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!p)
        return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = OLECHAR(s[i]);
    p[s.size()] = 0;
    *out = p;
    return S_OK;
}

} // extern "C"
