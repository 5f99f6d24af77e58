// Automation strings and UTF-8: the system's C++ code speaks UTF-8 std::string, the binary
// interfaces speak BSTR. Every BSTR is allocated and freed by host_com, whichever library
// holds it.
#pragma once

#include "host/com/ComBase.h"

#include <string>
#include <string_view>

namespace host::com {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
std::string toUtf8(const char16_t* text, std::size_t length);
// A null BSTR reads as the empty text.
std::string toUtf8(BSTR text);
// A new BSTR the caller owns (free with SysFreeString).
BSTR allocBstr(std::string_view utf8);
BSTR allocBstr(std::u16string_view utf16);

// Owns one BSTR; null and the empty text are the same value.
class Bstr {
public:
    Bstr() = default;
    Bstr(std::string_view utf8) : p_(allocBstr(utf8)) {}
    Bstr(const char* utf8) : Bstr(std::string_view(utf8 ? utf8 : "")) {}
    Bstr(const std::string& utf8) : Bstr(std::string_view(utf8)) {}
    static Bstr fromUtf16(std::u16string_view text) {
        Bstr b;
        b.p_ = allocBstr(text);
        return b;
    }
    // Copies a BSTR someone else owns.
    static Bstr copyOf(BSTR text) {
        Bstr b;
        if (text)
            b.p_ = SysAllocStringLen(text, SysStringLen(text));
        return b;
    }
    Bstr(const Bstr& o) : p_(o.p_ ? SysAllocStringLen(o.p_, SysStringLen(o.p_)) : nullptr) {}
    Bstr(Bstr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Bstr& operator=(const Bstr& o) {
        if (this != &o)
            Bstr(o).swap(*this);
        return *this;
    }
    Bstr& operator=(Bstr&& o) noexcept {
        Bstr(std::move(o)).swap(*this);
        return *this;
    }
    ~Bstr() { SysFreeString(p_); }

    // Takes ownership of b.
    void attach(BSTR b) {
        SysFreeString(p_);
        p_ = b;
    }
    // Gives up ownership (for an out-parameter).
    BSTR detach() {
        BSTR b = p_;
        p_ = nullptr;
        return b;
    }
    // A new copy for an out-parameter, this one kept.
    BSTR copy() const { return p_ ? SysAllocStringLen(p_, SysStringLen(p_)) : nullptr; }
    BSTR get() const { return p_; }
    // Frees what is held and hands out the slot for an out-parameter.
    BSTR* put() {
        SysFreeString(p_);
        p_ = nullptr;
        return &p_;
    }
    void swap(Bstr& o) noexcept { std::swap(p_, o.p_); }

    std::string str() const { return toUtf8(p_); }
    std::u16string_view view() const { return {p_ ? p_ : u"", SysStringLen(p_)}; }
    // Length in UTF-16 code units.
    std::size_t size() const { return SysStringLen(p_); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const Bstr& a, const Bstr& b) { return a.view() == b.view(); }

private:
    BSTR p_ = nullptr;
};

} // namespace host::com
