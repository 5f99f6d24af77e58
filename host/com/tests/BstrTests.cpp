#include "host/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>

using host::com::Bstr;

TEST(Bstr, LayoutIsLengthPrefixedAndTerminated) {
    BSTR b = SysAllocStringLen(u"ab\0cd", 5); // an embedded zero is part of the text
    ASSERT_NE(b, nullptr);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 10u); // bytes, not characters
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(SysStringByteLen(b), 10u);
    EXPECT_EQ(b[2], u'\0');
    EXPECT_EQ(b[5], u'\0'); // the terminator after the last character
    SysFreeString(b);

    // An odd byte length keeps its byte count and still ends in a zero character.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[3], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[4], 0);
    SysFreeString(bytes);
}

TEST(Bstr, NullReadsAsTheEmptyText) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(host::com::toUtf8(BSTR(nullptr)), "");
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    Bstr empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(empty, Bstr(""));
}

TEST(Bstr, Utf8RoundTripsEveryPlane) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC \xF0\x9F\x97\xBA"; // ü ß € 🗺
    Bstr b(text);
    EXPECT_EQ(b.size(), 10u); // the map symbol takes two UTF-16 units
    EXPECT_EQ(b.get()[8], char16_t(0xD83D));
    EXPECT_EQ(b.str(), text);
    // Broken input becomes replacement characters, never a crash or a short text.
    EXPECT_EQ(host::com::toUtf16("a\xFF"
                                 "b"),
              u"a\uFFFDb");
    const char16_t lone[] = {u'x', char16_t(0xD800)};
    EXPECT_EQ(host::com::toUtf8(lone, 2), "x\xEF\xBF\xBD");
}

TEST(Bstr, OwnershipMovesExplicitly) {
    Bstr a("first");
    BSTR raw = a.detach();
    EXPECT_EQ(a.get(), nullptr);
    Bstr b;
    b.attach(raw);
    EXPECT_EQ(b.str(), "first");

    Bstr c = b; // a copy is its own allocation
    EXPECT_NE(c.get(), b.get());
    EXPECT_EQ(c, b);

    // put() frees what was held before handing out the slot.
    *c.put() = SysAllocString(u"second");
    EXPECT_EQ(c.str(), "second");
    BSTR out = c.copy();
    EXPECT_EQ(host::com::toUtf8(out), "second");
    SysFreeString(out);
}
