/*
 * Allocates and frees length-prefixed strings and converts text between UTF-8 and UTF-16. The
 * allocating functions all end in allocBytes, while freeing and measuring step back from the text
 * pointer to the start of its block, so they may only be given null or a pointer that came from
 * here. Malformed text does not make a conversion fail: the bad part becomes U+FFFD and the rest
 * is still converted.
 */
#include "host/com/Bstr.h"

#include <cstdlib>
#include <cstring>

// Layout of a BSTR allocation: a 32-bit byte length, the characters, a zero character.
// The pointer handed out is the first character, 4 bytes into the block.
namespace {

BSTR allocBytes(const void* src, std::size_t bytes) {
    // The byte length must fit the 32-bit prefix; a larger one would be cut by the cast below.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + 2));
    if (!block)
        return nullptr;
    std::uint32_t len = std::uint32_t(bytes);
    std::memcpy(block, &len, sizeof len);
    unsigned char* text = block + sizeof len;
    // Without a source the characters are zeroed, which gives the caller a buffer of the requested
    // length to fill in.
    if (src)
        std::memcpy(text, src, bytes);
    else
        std::memset(text, 0, bytes);
    // Two bytes make up the one zero character. The stored length does not count them.
    text[bytes] = 0;
    text[bytes + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

void* blockOf(BSTR b) {
    return reinterpret_cast<unsigned char*>(b) - sizeof(std::uint32_t);
}

} // namespace

extern "C" {

// Null stays null, while an empty text gets a real block of length 0. Copying stops at the first
// zero character; SysAllocStringLen keeps embedded ones.
BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz)
        return nullptr;
    std::size_t n = 0;
    while (psz[n])
        ++n;
    return allocBytes(psz, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    return allocBytes(pch, std::size_t(cch) * sizeof(OLECHAR));
}

// The count is in bytes and may be odd; SysStringLen then rounds down, so 5 bytes read as 2
// characters.
BSTR SysAllocStringByteLen(const char* psz, UINT len) {
    return allocBytes(psz, len);
}

int SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr)
        return 0;
    // Copied before the old string is freed, since psz may point into it and a failed allocation
    // must leave *pbstr as it was. A null psz is no failure: *pbstr becomes null.
    BSTR fresh = SysAllocString(psz);
    if (psz && !fresh)
        return 0;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return 1;
}

void SysFreeString(BSTR bstr) {
    if (bstr)
        std::free(blockOf(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    std::uint32_t len;
    std::memcpy(&len, blockOf(bstr), sizeof len);
    return len;
}

UINT SysStringLen(BSTR bstr) {
    return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

void* CoTaskMemAlloc(std::size_t cb) {
    // A request for 0 bytes still takes one, so null means only that memory ran out.
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(void* pv) {
    std::free(pv);
}

} // extern "C"

namespace host::com {

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // Stands unless a whole valid sequence is read; only one byte is then consumed, and
        // decoding resumes at the very next one.
        char32_t cp = 0xFFFD;
        // Number of continuation bytes announced by the lead byte: 0xE2 >> 4 is 14, so two follow.
        // A stray continuation byte or 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        std::size_t used = 1;
        if (extra == 0) {
            cp = c;
        } else if (extra > 0) {
            char32_t v = c & (0x3F >> extra);
            // False when the text ends inside the sequence, which keeps the loop from reading past
            // the end.
            bool ok = i + std::size_t(extra) < s.size();
            for (int k = 1; ok && k <= extra; ++k) {
                unsigned char cc = s[i + k];
                if ((cc >> 6) != 2)
                    ok = false;
                else
                    v = (v << 6) | (cc & 0x3F);
            }
            static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms (C0 80 decodes to 0, below the least value 0x80), surrogates
            // and values past the Unicode range.
            if (ok && v >= least[extra] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                used = std::size_t(extra) + 1;
            }
        }
        i += used;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string toUtf8(const char16_t* p, std::size_t n) {
    std::string out;
    if (!p)
        return out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC comes out as E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    return toUtf8(s.data(), s.size());
}

std::string toUtf8(BSTR text) {
    return toUtf8(text, SysStringLen(text));
}

BSTR allocBstr(std::u16string_view s) {
    return SysAllocStringLen(s.data(), UINT(s.size()));
}

BSTR allocBstr(std::string_view utf8) {
    // The temporary UTF-16 string lives until the end of this statement, long enough for its
    // characters to be copied.
    return allocBstr(std::u16string_view(toUtf16(utf8)));
}

} // namespace host::com
