// The variant stream: values come back exactly, objects are framed so a short load shifts
// nothing, host objects and null references persist, damage is reported.
#include "FakePersist.h"

#include "host/carto/testing/VariantStreamBuilder.h"

#include "host/geometry/Wkb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace host::carto;
using namespace cartotest;
namespace geo = host::geometry;

// Values are written to a variant stream, taken out as raw bytes and read back from a new stream,
// then compared with what went in. Components go through the same path: writing calls their save,
// and reading makes a new object through the registered factory and lets it load from its own
// stretch of the bytes. The fake component and the two globals that steer and record its loading
// are shared by all tests here, so they are set up before each test and released after it. Further
// tests feed handmade or damaged bytes to show that bad input ends in an error.
class VariantStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerFakePersist();
        // With -1 the fake loads everything it saved. A test that wants a short load sets its own
        // number afterwards.
        loadCount() = -1;
    }
    void TearDown() override {
        // The global would otherwise keep the last loaded object alive beyond its test.
        lastLoaded() = nullptr;
        host::com::unregisterFactory(CLSID_FakePersist);
    }
    // Goes through bytes alone, so the new stream starts at the beginning and nothing read from it
    // can be an object that was written.
    static ComPtr<IHostVariantStream> reread(const ComPtr<IHostVariantStream>& written) {
        return HostVariantStream::fromBytes(written.as<IHostVariantStreamBuffer>()->bytes());
    }
};

// Compares the bytes, because == takes -0.0 and 0.0 for equal and would miss a lost sign.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(VariantStreamTest, ScalarValuesComeBackWithTheirTypeAndExactValue) {
    // The values sit where a careless round trip would lose something: the largest 32-bit integer,
    // a sum that is not exactly 0.3, a negative zero, a date with a time of day, an empty text,
    // text beyond ASCII, and bytes that include 0 and 255.
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant(std::int16_t(-12)),
        Variant(std::int32_t(2147483647)),
        Variant(1.5f),
        Variant(0.1 + 0.2),
        Variant(-0.0),
        Variant::date(44927.75),
        Variant("PAGEPROPERTYCOUNT-9"),
        Variant(""),
        Variant("Zürich – 東京"),
        Variant(true),
        Variant(false),
        Variant::missing(),
        Variant::bytes(std::vector<std::uint8_t>{0, 1, 255}),
    };
    auto out = HostVariantStream::create();
    for (const auto& v : values)
        out->write(v);
    auto in = reread(out);
    for (const auto& v : values) {
        Variant got = in->read();
        // Stops the test on a wrong type, since the branches below read the raw union member that
        // belongs to the expected type.
        ASSERT_EQ(got.vt(), v.vt()) << v.typeName();
        switch (v.vt()) {
        case VT_R8:
        case VT_DATE:
            EXPECT_TRUE(sameBits(got.raw().dblVal, v.raw().dblVal));
            break;
        case VT_R4:
            EXPECT_EQ(got.raw().fltVal, v.raw().fltVal);
            break;
        case VT_BSTR:
            EXPECT_EQ(got.toText(), v.toText());
            break;
        case VT_BOOL:
            EXPECT_EQ(got.raw().boolVal, v.raw().boolVal);
            break;
        // The missing value travels as an error code, so the code has to survive as well as the
        // type.
        case VT_ERROR:
            EXPECT_EQ(got.raw().scode, v.raw().scode);
            break;
        case VT_I2:
        case VT_I4:
            EXPECT_EQ(got.toInt32(), v.toInt32());
            break;
        // Empty and null have nothing beyond their type to compare. The byte array lands here as
        // well and is compared in full.
        default:
            if (v.vt() == (VT_ARRAY | VT_UI1)) {
                EXPECT_EQ(got.toBytes(), v.toBytes());
            }
        }
    }
    EXPECT_TRUE(in.as<IHostVariantStreamBuffer>()->atEnd());
    // Reading past the end throws and does not pass for an empty value.
    EXPECT_THROW(in->read(), host::Error);
}

TEST_F(VariantStreamTest, AComponentThatReadsLessThanItWroteShiftsNothing) {
    auto inner = host::com::makeObject<FakePersist>();
    // The fake saves the number of values first and then the values, four entries in all.
    inner->values = {Variant("a"), Variant(2.5), Variant(std::int32_t(3))};
    auto out = HostVariantStream::create();
    out->write(Variant("before"));
    out->write(Variant(static_cast<IPersistVariant*>(inner.get())));
    out->write(Variant("after"));

    // Loading happens inside the read below, so this has to be set before it. The three values
    // left unread must be skipped, or the next read would give "a" in place of "after".
    loadCount() = 1; // reads only the count it saved first
    auto in = reread(out);
    EXPECT_EQ(in->read().toText(), "before");
    Variant object = in->read();
    ASSERT_TRUE(object.isObject());
    ASSERT_TRUE(lastLoaded());
    // The object handed to the reader must be the very one that was loaded, not a second instance.
    EXPECT_TRUE(host::com::sameObject(object.toUnknown().get(),
                                      static_cast<IPersistVariant*>(lastLoaded().get())));
    EXPECT_EQ(in->read().toText(), "after");
}

TEST_F(VariantStreamTest, NestedComponentsAndNullReferencesRoundTrip) {
    auto child = host::com::makeObject<FakePersist>();
    child->values = {Variant("child"), Variant::date(45000)};
    auto parent = host::com::makeObject<FakePersist>();
    // One real component and two kinds of null reference, which differ in their variant type.
    parent->values = {Variant(static_cast<IPersistVariant*>(child.get())),
                      Variant(static_cast<IUnknown*>(nullptr)), Variant::nothing()};
    auto out = HostVariantStream::create();
    out->write(Variant(static_cast<IPersistVariant*>(parent.get())));

    auto in = reread(out);
    Variant got = in->read();
    ASSERT_TRUE(lastLoaded());
    // The cast is unchecked and holds only because the factory makes this class.
    auto loadedParent =
        ComPtr<FakePersist>(static_cast<FakePersist*>(got.toUnknown().as<IPersistVariant>().get()));
    ASSERT_EQ(loadedParent->values.size(), 3u);
    // A bare pointer that owns nothing. It stays valid because the parent, held above, keeps the
    // child among its values.
    auto loadedChild =
        static_cast<FakePersist*>(loadedParent->values[0].toUnknown().as<IPersistVariant>().get());
    ASSERT_EQ(loadedChild->values.size(), 2u);
    EXPECT_EQ(loadedChild->values[0].toText(), "child");
    EXPECT_DOUBLE_EQ(loadedChild->values[1].toDate(), 45000);
    // Each null comes back with the type it was written with, and not as an empty value.
    EXPECT_EQ(loadedParent->values[1].vt(), VT_UNKNOWN);
    EXPECT_FALSE(loadedParent->values[1].toUnknown());
    EXPECT_EQ(loadedParent->values[2].vt(), Variant::nothing().vt());
    EXPECT_FALSE(loadedParent->values[2].toUnknown());
}

TEST_F(VariantStreamTest, HostObjectsPersistByValue) {
    auto tile = geo::newRectangle(geo::newEnvelope(0, 0, 100, 100));
    auto label = HostTextSymbol::create();
    label->setSize(14);
    label->setColor(HostRgbColor::create(200, 10, 20));
    label->setVerticalAlignment(alignBottom);
    auto element = HostTextElement::create();
    element.as<IHostTextElement>()->setText("A1");
    element->setGeometry(geo::newPoint(3, 4));
    element.as<IHostElementProperties>()->setName("RAZIDOZURE - THISPAGEONLY");
    element.as<IHostElementProperties>()->setType("3");
    element.as<IHostElementProperties>()->setCustomProperty(Variant(false));

    auto out = HostVariantStream::create();
    // Host objects go in through IUnknown like other components, and the reads below must follow
    // the same order.
    out->write(Variant(tile.as<IUnknown>().get()));
    out->write(Variant(label.as<IUnknown>().get()));
    out->write(Variant(element.as<IUnknown>().get()));
    auto in = reread(out);

    auto polygon = in->read().toUnknown().as<IHostPolygon>();
    ASSERT_TRUE(polygon);
    // Equal text shows that the coordinates survived, and the next check that the polygon is a new
    // object.
    EXPECT_EQ(geo::toWkt(polygon.get()), geo::toWkt(tile.get()));
    EXPECT_FALSE(host::com::sameObject(polygon.get(), tile.get()));

    auto symbol = in->read().toUnknown().as<IHostTextSymbol>();
    ASSERT_TRUE(symbol);
    EXPECT_DOUBLE_EQ(symbol->size(), 14);
    EXPECT_EQ(symbol->color()->rgb(), HostRgbColor::create(200, 10, 20)->rgb());
    EXPECT_EQ(symbol->verticalAlignment(), alignBottom);

    auto e = in->read().toUnknown().as<IHostElement>();
    ASSERT_TRUE(e);
    auto props = e.as<IHostElementProperties>();
    EXPECT_EQ(props->name(), "RAZIDOZURE - THISPAGEONLY");
    EXPECT_EQ(props->type(), "3");
    // A stored false must come back as a boolean and stay distinct from a property that was never
    // set.
    EXPECT_EQ(props->customProperty().vt(), VT_BOOL);
    EXPECT_FALSE(props->customProperty().toBool());
    EXPECT_EQ(e.as<IHostTextElement>()->text(), "A1");
    EXPECT_DOUBLE_EQ(e->geometry().as<IHostPoint>()->x(), 3);
}

TEST_F(VariantStreamTest, TheBuilderHandsOutStreamsToLoadAndReadsBackWhatWasSaved) {
    // An older layout without header, as a test of a persisting object would feed it.
    auto loader = host::com::makeObject<FakePersist>();
    // The stream below holds two values with no count in front, so the fake is told how many to
    // read.
    loader->readCount = 2;
    auto stream = host::testing::streamOf({Variant("A12"), Variant(true)});
    ASSERT_EQ(loader->Load(stream.get()), S_OK);
    ASSERT_EQ(loader->values.size(), 2u);
    EXPECT_EQ(loader->values[0].toText(), "A12");

    auto written = HostVariantStream::create();
    ASSERT_EQ(loader->Save(written.get()), S_OK);
    auto values = host::testing::valuesOf(written);
    // Saving always writes the current layout, with the count in front: two loaded values become
    // 2, "A12", true.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].toInt32(), 2);
    EXPECT_EQ(values[2].vt(), VT_BOOL);
}

// Components each holding a count and the next component, `levels` deep, written by hand so
// no stack is needed to make them.
std::vector<std::uint8_t> nestedComponents(int levels) {
    const std::string id = "{5D0A8C31-6E2B-4F7A-9C4D-1B3E5F7A9D21}";
    // A level starts with 1 + 2 + 4 + 38 + 4 = 49 bytes: a tag, the type, the length of the id,
    // the id and the length of the content. Its count takes 5 more, a tag and a 32-bit number,
    // which makes 54 per level.
    const std::size_t header = 1 + 2 + 4 + id.size() + 4, count = 5;
    std::vector<std::uint8_t> out;
    // Writes the lowest byte first.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    for (int k = 0; k < levels; ++k) {
        out.push_back(0x81);
        out.push_back(VT_UNKNOWN);
        out.push_back(0);
        put32(std::uint32_t(id.size()));
        out.insert(out.end(), id.begin(), id.end());
        // The content of a level is all that follows its header, including the deeper levels. With
        // two levels the outer one holds 2 x 54 - 49 = 59 bytes, its own count and the whole inner
        // level, and the inner one holds 5.
        put32(std::uint32_t(std::size_t(levels - k) * (header + count) - header));
        out.push_back(3); // a 32-bit integer: how many values follow
        // Each level announces one more value, except the last, which ends the chain with 0.
        put32(k + 1 < levels ? 1 : 0);
    }
    return out;
}

TEST_F(VariantStreamTest, NestingIsBoundedAndSubStreamsReadInPlace) {
    // 200 levels are within the limit and must still load, with every byte used up.
    auto deep = HostVariantStream::fromBytes(nestedComponents(200));
    auto outer = deep->read().toUnknown();
    ASSERT_TRUE(outer);
    EXPECT_TRUE(deep.as<IHostVariantStreamBuffer>()->atEnd());

    // Twenty thousand levels: a clear failure at once, not gigabytes and a blown stack.
    auto crafted = HostVariantStream::fromBytes(nestedComponents(20000));
    try {
        crafted->read();
        // Reached only if the read succeeds, which must count as a failure. The catch is written
        // out so that the message can be checked too.
        ADD_FAILURE() << "read";
    } catch (const host::Error& e) {
        EXPECT_NE(e.description().find("The stream is nested too deeply"), std::string::npos)
            << e.description();
    }
}

TEST_F(VariantStreamTest, FailuresAreReportedAndLeaveTheStreamUsable) {
    auto failing = host::com::makeObject<FakePersist>();
    failing->saveResult = E_FAIL;
    auto out = HostVariantStream::create();
    out->write(Variant("kept"));
    // The failed write must take back whatever it had begun, so that "next" follows directly on
    // "kept".
    EXPECT_THROW(out->write(Variant(static_cast<IPersistVariant*>(failing.get()))), host::Error);
    out->write(Variant("next"));
    auto in = reread(out);
    EXPECT_EQ(in->read().toText(), "kept");
    EXPECT_EQ(in->read().toText(), "next");

    // Objects of unknown classes, damaged bytes and unknown tags fail clearly.
    auto bytes = out.as<IHostVariantStreamBuffer>()->bytes();
    // The last case is the good stream without its final byte: "kept" still reads, and the error
    // comes at "next". That is why the reads below run in a loop.
    for (auto damage : {std::vector<std::uint8_t>{0xee}, std::vector<std::uint8_t>{8, 9, 0, 0, 0},
                        std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)}) {
        auto broken = HostVariantStream::fromBytes(damage);
        EXPECT_THROW(
            {
                while (true)
                    broken->read();
            },
            host::Error);
    }
}

} // namespace
