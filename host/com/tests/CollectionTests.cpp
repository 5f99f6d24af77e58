/*
 * Tests the automation collection through its own interface and through late-bound Invoke calls.
 * The two helpers let the tests pass Variants where Add and get_Item take VARIANT pointers. The
 * cases cover positions, keys, error reporting and the lifetime of held objects.
 */
#include "host/com/Collection.h"
#include "host/com/Variant.h"

#include <gtest/gtest.h>

using namespace host::com;

namespace {

// The default key is VT_EMPTY, which Add takes as no key.
HRESULT add(IAutomationCollection* c, const Variant& item, const Variant& key = Variant()) {
    return c->Add(&item.raw(), &key.raw());
}

Variant item(IAutomationCollection* c, const Variant& index, HRESULT* hr = nullptr) {
    Variant out;
    // A test that passes no hr sees a failure only as a value that is not the expected one.
    HRESULT r = c->get_Item(&index.raw(), out.put());
    if (hr)
        *hr = r;
    return out;
}

} // namespace

TEST(Collection, ItemsAreOneBasedInOrderOfAddition) {
    auto c = newCollection({"North", "South", "East"});
    EXPECT_EQ(collectionCount(c.get()), 3);
    EXPECT_EQ(item(c.get(), 1).toText(), "North");
    EXPECT_EQ(item(c.get(), 3).toText(), "East");
    // The tie goes to the even number, so 2.5 means 2, "South"; rounding up would give "East".
    EXPECT_EQ(item(c.get(), 2.5).toText(), "South"); // an index rounds like any Long
    // 0 and 4 lie just outside the valid 1 to 3, and "West" is looked up as a key, which no item
    // here has. Each gives the same code.
    for (Variant bad : {Variant(0), Variant(4), Variant(-1), Variant::null(), Variant("West")}) {
        HRESULT hr;
        item(c.get(), bad, &hr);
        EXPECT_EQ(hr, E_INVALIDARG) << bad.typeName();
    }
    Variant two(2);
    ASSERT_EQ(c->Remove(&two.raw()), S_OK);
    EXPECT_EQ(collectionTexts(c.get()), (std::vector<std::string>{"North", "East"}));
}

TEST(Collection, KeysIgnoreCaseAndMustBeNew) {
    auto c = newCollection();
    ASSERT_EQ(add(c.get(), Variant("first"), Variant("Key")), S_OK);
    ASSERT_EQ(add(c.get(), Variant(2.0)), S_OK);                              // no key
    ASSERT_EQ(add(c.get(), Variant("third"), Variant("\xC3\x84rger")), S_OK); // Ärger

    EXPECT_EQ(item(c.get(), Variant("KEY")).toText(), "first");
    EXPECT_EQ(item(c.get(), Variant("\xC3\xA4RGER")).toText(), "third"); // äRGER

    HRESULT hr = add(c.get(), Variant("again"), Variant("kEy"));
    EXPECT_EQ(hr, PV_E_KEYEXISTS);
    EXPECT_EQ(errorInfo().description,
              "This key is already associated with an element of this collection");
    EXPECT_EQ(collectionCount(c.get()), 3); // nothing was added

    // A missing optional key is no key at all.
    Variant missing = Variant::missing();
    Variant v("fourth");
    EXPECT_EQ(c->Add(&v.raw(), &missing.raw()), S_OK);
    EXPECT_EQ(c->Add(&v.raw(), nullptr), S_OK);

    Variant key("key");
    ASSERT_EQ(c->Remove(&key.raw()), S_OK);
    // Removing "first" moves 2.0 from position 2 to 1 and "third" from 3 to 2, so a key has to
    // follow its item, not a stored position.
    EXPECT_EQ(item(c.get(), 1).toDouble(), 2.0);
    EXPECT_EQ(item(c.get(), Variant("\xC3\xA4rger")).toText(), "third"); // moved down with it
    EXPECT_EQ(add(c.get(), Variant("reused"), Variant("KEY")), S_OK); // free again once removed
}

TEST(Collection, AnswersThroughAutomation) {
    auto c = newCollection({"a", "b"});
    ComPtr<IDispatch> disp = c.as<IDispatch>();
    ASSERT_TRUE(disp);

    auto idOf = [&](const char16_t* name) {
        DISPID id = 99;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
        return id;
    };
    Variant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(disp->Invoke(idOf(u"count"), GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.put(),
                           nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.toInt32(), 2);

    Variant index(5);
    DISPPARAMS one{&index.raw(), nullptr, 1, 0};
    EXCEPINFO info{};
    // Position 5 of 2 fails. Invoke itself answers DISP_E_EXCEPTION, and the method's own code
    // travels in info.scode.
    EXPECT_EQ(disp->Invoke(idOf(u"Item"), GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                           &one, result.put(), &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_EQ(toUtf8(info.bstrDescription), "Invalid procedure call or argument");
    // The caller owns the strings Invoke puts into EXCEPINFO and must free them.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);

    // Add(item, key): arguments arrive last first.
    Variant args[2] = {Variant("k"), Variant("c")};
    // The pointer to args[0] serves as an array of two VARIANTs. That works because a VARIANT is
    // the only data member of Variant; another member would break the stride.
    DISPPARAMS two{&args[0].raw(), nullptr, 2, 0};
    ASSERT_EQ(
        disp->Invoke(idOf(u"Add"), GUID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(item(c.get(), Variant("K")).toText(), "c");
}

TEST(Collection, HoldsObjectsByReference) {
    auto inner = newCollection({"x"});
    auto outer = newCollection();
    ASSERT_EQ(add(outer.get(), Variant(inner)), S_OK);
    Variant got = item(outer.get(), 1);
    // Compares object identity, so a copy of the inner collection would not pass.
    EXPECT_TRUE(sameObject(got.toDispatch().get(), inner.get()));
    // Releasing the outer collection releases the inner one (the leak checker watches).
}
