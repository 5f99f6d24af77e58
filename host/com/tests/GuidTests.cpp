/*
 * Checks that GUID text in braces survives a trip through the C++ helpers and the C functions, and
 * that both refuse malformed text. Printing gives capital letters, while parsing takes either
 * case.
 */
#include "host/com/Guid.h"

#include <gtest/gtest.h>

using host::com::guidToString;
using host::com::parseGuid;

TEST(Guid, PrintsAndParsesTheBracedForm) {
    constexpr GUID g = makeGuid("{1714D59B-FB22-11D1-94A2-080009EEBECB}");
    EXPECT_EQ(g.Data1, 0x1714D59Bu);
    // Data4 keeps the last eight bytes in printed order, so 94 is at index 0 and CB at index 7.
    EXPECT_EQ(g.Data4[0], 0x94);
    EXPECT_EQ(g.Data4[7], 0xCB);
    EXPECT_EQ(guidToString(g), "{1714D59B-FB22-11D1-94A2-080009EEBECB}");
    EXPECT_EQ(parseGuid("{1714d59b-fb22-11d1-94a2-080009eebecb}"), g); // either case
    for (int i = 0; i < 20; ++i) {
        GUID n = host::com::newGuid();
        EXPECT_EQ(parseGuid(guidToString(n)), n);
        // The top four bits of Data3 are the version, so a Data3 of 0x4825 gives 4.
        EXPECT_EQ(n.Data3 >> 12, 4); // random identifiers say so
    }
    EXPECT_FALSE(host::com::newGuid() == host::com::newGuid());
}

TEST(Guid, RejectsBadText) {
    for (const char* bad :
         {"", "1714D59B-FB22-11D1-94A2-080009EEBECB", "{1714D59B-FB22-11D1-94A2-080009EEBECB",
          "{1714D59B-FB22-11D1-94A2-080009EEBECBA}", "{1714D59G-FB22-11D1-94A2-080009EEBECB}",
          "{1714D59BF-B22-11D1-94A2-080009EEBECB}", "{1714D59B-FB22-11D1-94A2-080009EEBEC }",
          "Kolt_Back_End.OruMapPage"})
        EXPECT_FALSE(parseGuid(bad)) << bad;
}

TEST(Guid, CFunctionsAgreeWithTheCppOnes) {
    constexpr GUID g = makeGuid("{97D17D44-B372-4825-B47D-D6014F91A5BE}");
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(g, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{97D17D44-B372-4825-B47D-D6014F91A5BE}");
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, g);
    // StringFromCLSID allocated the text, so the caller frees it, after CLSIDFromString has read
    // it.
    CoTaskMemFree(text);
    EXPECT_EQ(CLSIDFromString(u"{97D17D44-B372}", &back), CO_E_CLASSSTRING);
}
