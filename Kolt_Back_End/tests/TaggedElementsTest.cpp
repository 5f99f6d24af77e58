// Tagged layout elements as drawing a page updates them, on the fixture document.
#include "DrawingFixture.h"

#include "host/com/ComObject.h"
#include "host/geometry/Geometry.h"

#include <string>
#include <vector>

using host::ComPtr;
using host::carto::Box;
using TaggedElements = kolt::testing::DrawingFixture;

namespace {

// The distance a page-only element is shifted in both x and y when it is hidden: a corner at 1
// goes to 1 - 9999999 = -9999998. The element stays in the layout, so the same shift backwards
// restores it.
constexpr double kOff = 9999999;

// Wraps the raw pointer only to ask for the text interface. The element must support it, since the
// result is used without a check.
std::string textOf(IHostElement* e) {
    return ComPtr<IHostElement>(e).as<IHostTextElement>()->text();
}

// Copies the four limits out, so a box taken before a draw stays comparable after the element has
// moved.
Box boxOf(IHostElement* e) {
    auto env = e->geometry()->envelope();
    return Box{env->xMin(), env->yMin(), env->xMax(), env->yMax()};
}

// The custom property is where a page-only element records whether it is currently moved off; an
// empty value means nothing was ever recorded.
host::com::Variant flagOf(IHostElement* e) {
    return ComPtr<IHostElement>(e).as<IHostElementProperties>()->customProperty();
}

// An element that can be read and moved but refuses a new geometry (a locked element).
class LockedElement final
    : public host::com::ComObject<host::com::NoModule, IHostElement, IHostElementProperties> {
public:
    ComPtr<IHostGeometry> geometry() const override { return host::geometry::newPoint(1, 1); }
    // Throwing from the setter makes the move fail halfway through an update, which lets a test
    // see what was already recorded by then.
    void setGeometry(const ComPtr<IHostGeometry>&) override {
        throw host::Error(E_ACCESSDENIED, "IHostElement", "Element is locked");
    }
    // A box of no size at the same point as geometry(), so bounds and shape agree for whoever asks
    // for either.
    ComPtr<IHostEnvelope> queryBounds(const ComPtr<IHostDisplay>&) const override {
        return host::geometry::newEnvelope(1, 1, 1, 1);
    }
    std::string name() const override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    std::string type() const override { return type_; }
    void setType(const std::string& v) override { type_ = v; }
    host::com::Variant customProperty() const override { return custom_; }
    void setCustomProperty(const host::com::Variant& v) override { custom_ = v; }

private:
    std::string name_, type_;
    // Keeps exactly what was last stored, so a test can tell whether a failed move still changed
    // the flag.
    host::com::Variant custom_;
};

} // namespace

TEST_F(TaggedElements, TextTagsTakeThePageValues) {
    // Fixes the clock, otherwise the date row would depend on the day the test runs.
    ui.setToday({2024, 3, 7});
    struct Case {
        const char* name;
        // For the extra item this is the name of the index layer field to read; the other tags in
        // the table leave it empty.
        const char* type;
        const char* page;
        const char* expected;
    };
    // B2 carries page number 5 and C'3 number 9, so the number rows show that the value follows
    // the page drawn and not a fixed one.
    const Case cases[] = {
        {"RAZIDOZURE - DATE", "", "B2", "Mar 07, 2024"},
        {"RAZIDOZURE - TITLE", "", "B2", "B2"},
        {"RAZIDOZURE - PAGENUMBER", "", "B2", "5"},
        {"RAZIDOZURE - EXTRAITEM", "Extra", "B2", "x-B2"},
        // The field name is found ignoring case; the quote in the page name is doubled.
        {"RAZIDOZURE - EXTRAITEM", "EXTRA", "C'3", "x-C'3"},
        {"RAZIDOZURE - TITLE", "", "C'3", "C'3"},
        {"RAZIDOZURE - PAGENUMBER", "", "C'3", "9"},
        // A null value shows as one blank.
        {"RAZIDOZURE - EXTRAITEM", "Extra", "A1", " "},
        // Tags are compared exactly.
        {"RAZIDOZURE - title", "", "B2", "untouched"},
        {"", "", "B2", "untouched"},
    };
    // Each case has the layout to itself: its element is added, drawn, read and deleted, so an
    // earlier row cannot affect a later one.
    for (const Case& c : cases) {
        auto element = addLayoutText(c.name, "untouched", 2, 2, c.type);
        EXPECT_EQ(draw(c.page), S_OK);
        // The element starts as "untouched", so a row expecting that word proves the draw wrote
        // nothing to it.
        EXPECT_EQ(textOf(element.get()), c.expected) << c.name << " on " << c.page;
        doc->pageLayout().as<IHostGraphicsContainer>()->deleteElement(element);
    }
    // Nothing clears the messages between cases, so this one check covers every row, including the
    // null value and the quoted name.
    EXPECT_TRUE(messages().empty());
}

TEST_F(TaggedElements, ATitleNameOnAnotherKindOfElementIsLeftAlone) {
    // The tag matches exactly but a rectangle has no text to set, so the name alone must not be
    // enough to change the element.
    auto rectangle = builder->addRectangle(Box{1, 1, 2, 2}, "RAZIDOZURE - TITLE");
    ASSERT_EQ(draw("B2"), S_OK);
    EXPECT_EQ(boxOf(rectangle.get()).xMin, 1);
    // An empty flag shows that the rectangle was not treated as a page-only element either.
    EXPECT_TRUE(flagOf(rectangle.get()).isEmpty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(TaggedElements, ExtraItemThatCannotBeFoundShowsWhyAndReadsMissing) {
    struct Case {
        const char* field;      // the element's type text
        const char* indexField; // the series' IndexFieldName
        const char* message;
    };
    // The first row names a missing value field while the tile name field is good; the second has
    // a good value field but a missing tile name field. Each reaches its own message.
    const Case cases[] = {
        {"Nope", "PageName",
         "Could not find the field (Nope) you tagged the item with in the index layer!!!"},
        {"Extra", "Nope", "Could not find tile name field (Nope) in the index layer!!!"},
    };
    // The identifier frames would report a missing tile name field of their own.
    doc->deleteMap(localFrame);
    doc->deleteMap(globalFrame);
    for (const Case& c : cases) {
        // Drops the messages of the previous case, because the comparison below expects exactly
        // two.
        ui.clear();
        setIndexFieldName(c.indexField);
        // Two elements: the lookup runs, and reports, once per element.
        auto first = addLayoutText("RAZIDOZURE - EXTRAITEM", "old", 2, 2, c.field);
        auto second = addLayoutText("RAZIDOZURE - EXTRAITEM", "old", 3, 2, c.field);
        // A failed lookup does not fail the draw: the call still returns S_OK and the trouble
        // shows only in the element text and the message.
        EXPECT_EQ(draw("B2"), S_OK);
        EXPECT_EQ(textOf(first.get()), "missing") << c.message;
        EXPECT_EQ(textOf(second.get()), "missing") << c.message;
        // Compares the whole list, so an extra report, a lost one or a different text fails the
        // test.
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message, c.message}));
        auto layout = doc->pageLayout().as<IHostGraphicsContainer>();
        layout->deleteElement(first);
        layout->deleteElement(second);
    }
}

TEST_F(TaggedElements, ExtraItemOfAPageWithoutItsTileReadsMissing) {
    // A page made on its own, with a name that matches no tile, so both index fields are found and
    // only the selection of the tile fails.
    auto stray = lib.create<IOruMapPage>(CLSID_OruMapPage);
    host::com::Bstr name("Z9");
    BSTR b = name.get();
    stray->put_PageName(&b);
    // detach hands the reference to this raw pointer, as putref_PageShape wants the address of
    // one. The test then owns it and has to call Release itself.
    IHostPolygon* shape = builder->rectangle(0, 0, 100, 100).detach();
    stray->putref_PageShape(&shape);
    shape->Release();
    // "Extra" is a field that exists, which rules out the missing-field message and leaves the
    // tile as the only cause.
    auto element = addLayoutText("RAZIDOZURE - EXTRAITEM", "old", 2, 2, "Extra");

    EXPECT_EQ(draw(stray.get()), S_OK);
    EXPECT_EQ(textOf(element.get()), "missing");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Could not select the tile from the index layer to tag with Extra Item!!!"}));
}

TEST_F(TaggedElements, ExtraItemReadsTheFirstLayerMatchingIgnoringCase) {
    // A layer "TILES" above the groups: drawing still takes "Tiles" by its exact name, the
    // tagged value comes from the first layer whose name matches ignoring case.
    std::vector<host::testing::FeatureSpec> features{
        {builder->rectangle(100, 100, 200, 200),
         {host::com::Variant("B2"), host::com::Variant(std::int32_t(5)),
          host::com::Variant("from TILES")}}};
    // The row for B2 holds "from TILES" where the fixture's own layer gives "x-B2", so the text
    // read back tells which layer was used.
    builder->addLayer(detail, "upper", "TILES", host::geodatabase::GeometryTypePolygon,
                      {{"PageName", host::geodatabase::FieldTypeString, 20},
                       {"PageNumber", host::geodatabase::FieldTypeInteger},
                       {"Extra", host::geodatabase::FieldTypeString, 20}},
                      features);
    auto element = addLayoutText("RAZIDOZURE - EXTRAITEM", "old", 2, 2, "Extra");
    ASSERT_EQ(draw("B2"), S_OK);
    EXPECT_EQ(textOf(element.get()), "from TILES");
    EXPECT_TRUE(messages().empty());
}

TEST_F(TaggedElements, PageOnlyElementsMoveOffAndBack) {
    // Any kind of element: a text and a rectangle. The all-but-this one never had its
    // custom property set, which reads as not moved.
    auto thisOnly = builder->addRectangle(Box{1, 1, 2, 2}, "RAZIDOZURE - THISPAGEONLY");
    auto props = thisOnly.as<IHostElementProperties>();
    props->setType("3");
    // Recorded as in place from the start, unlike the second element, so both ways of saying "not
    // moved" are covered.
    props->setCustomProperty(host::com::Variant(false));
    auto allBut = addLayoutText("RAZIDOZURE - ALLPAGESBUTTHIS", "note", 4, 1, "3");

    struct Step {
        const char* page;
        bool thisOnlyOff;
        bool allButOff;
    };
    // The order matters, since each step starts from the state the last one left. The repeated A2
    // would put the first element at 1 - 2 * 9999999 if the flag were ignored, and the repeated C1
    // checks the same for the second. C1 brings one back while sending the other off, and B2
    // reverses that.
    const Step steps[] = {
        {"A2", true, false},                      // page 4
        {"A2", true, false},                      // again: nothing moves twice
        {"C1", false, true},                      // page 3
        {"C1", false, true}, {"B2", true, false}, // page 5
    };
    for (const Step& s : steps) {
        ASSERT_EQ(draw(s.page), S_OK);
        // Both coordinates are checked because the shift runs along x and y together. On A2 the
        // corner (1, 1) is expected at (-9999998, -9999998), and on C1 at (1, 1) again.
        Box a = boxOf(thisOnly.get());
        EXPECT_NEAR(a.xMin, s.thisOnlyOff ? 1 - kOff : 1, 1e-6) << s.page;
        EXPECT_NEAR(a.yMin, s.thisOnlyOff ? 1 - kOff : 1, 1e-6) << s.page;
        // The flag has to agree with the position after every step, as the next draw decides from
        // it whether to move.
        EXPECT_EQ(flagOf(thisOnly.get()).toBool(), s.thisOnlyOff) << s.page;
        Box b = boxOf(allBut.get());
        EXPECT_NEAR(b.xMin, s.allButOff ? 4 - kOff : 4, 1e-6) << s.page;
        EXPECT_NEAR(b.yMin, s.allButOff ? 1 - kOff : 1, 1e-6) << s.page;
        // After the first draw on A2 this is false without the test ever having set the property.
        EXPECT_EQ(flagOf(allBut.get()).toBool(), s.allButOff) << s.page;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(TaggedElements, AFlagThatIsNoBooleanEndsTheWalk) {
    auto bad = addLayoutText("RAZIDOZURE - THISPAGEONLY", "x", 1, 1, "3");
    // Text that cannot be read as a boolean, so the state of the element is unknown and the update
    // fails before moving it.
    bad.as<IHostElementProperties>()->setCustomProperty(host::com::Variant("maybe"));
    // Added after the bad element, so its text shows whether the walk went on.
    auto later = addLayoutText("RAZIDOZURE - TITLE", "old", 2, 2);

    EXPECT_EQ(draw("B2"), S_OK); // the page itself is still drawn
    // Still at its own corner: a flag that cannot be read must not lead to a shift.
    EXPECT_EQ(boxOf(bad.get()).xMin, 1);
    // The title keeps its old text because the walk stopped at the element before it.
    EXPECT_EQ(textOf(later.get()), "old");
    EXPECT_EQ(messages(), (std::vector<std::string>{"UpdateTaggedElements - 0 - Type mismatch"}));
}

TEST_F(TaggedElements, APageOnlyElementThatCannotMoveKeepsItsFlag) {
    // Page 5 is drawn while the type says 3, so the element is due to move off and its setGeometry
    // throws.
    auto locked = host::com::makeObject<LockedElement>();
    auto props = locked.as<IHostElementProperties>();
    props->setName("RAZIDOZURE - THISPAGEONLY");
    props->setType("3");
    props->setCustomProperty(host::com::Variant(false));
    // The element does not come from the builder, so it has to be put into the layout by hand
    // before drawing.
    doc->pageLayout().as<IHostGraphicsContainer>()->addElement(locked, 0);

    EXPECT_EQ(draw("B2"), S_OK);
    // Still in its place, so still recorded as in its place.
    EXPECT_FALSE(props->customProperty().toBool());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"UpdateTaggedElements - 0 - Element is locked"}));
}

TEST_F(TaggedElements, DataGraphAxisSpansTheStations) {
    auto tagged = host::carto::HostDataGraphElement::create();
    // Only the name sets the two graphs apart, so any difference after the draw comes from the
    // tag.
    tagged.as<IHostElementProperties>()->setName("RAZIDOZURE - DATAGRAPH");
    auto untagged = host::carto::HostDataGraphElement::create();
    auto layout = doc->pageLayout().as<IHostGraphicsContainer>();
    layout->addElement(tagged, 0);
    layout->addElement(untagged, 0);
    auto p = page("B2");
    // The stations are passed by address, and the two variables only need to live through the
    // calls.
    double from = 100, to = 250;
    p->put_FromStation(&from);
    p->put_ToStation(&to);

    ASSERT_EQ(draw(p.get()), S_OK);
    auto graph = tagged.as<IHostDataGraphElement>()->graph();
    auto axis = graph->axis(2);
    // Automatic limits have to be off, or the axis would fit itself to its data instead of keeping
    // 100 to 250.
    EXPECT_FALSE(axis->autoMinimum());
    EXPECT_FALSE(axis->autoMaximum());
    EXPECT_EQ(axis->minimum(), 100);
    EXPECT_EQ(axis->maximum(), 250);
    // One update for the whole change, after which the graph shows the new limits.
    EXPECT_EQ(graph->updateCount(), 1);
    auto other = untagged.as<IHostDataGraphElement>()->graph();
    // The untagged graph keeps its automatic minimum and is not updated at all.
    EXPECT_TRUE(other->axis(2)->autoMinimum());
    EXPECT_EQ(other->updateCount(), 0);
}

TEST_F(TaggedElements, RefreshesOnlyWithTheFlagAndOverOldAndNewBounds) {
    auto title = addLayoutText("RAZIDOZURE - TITLE", "A much longer placeholder", 4, 2);
    auto moving = builder->addRectangle(Box{1, 1, 2, 2}, "RAZIDOZURE - THISPAGEONLY");
    // Tied to page 1, so drawing B2 sends the rectangle off and drawing A1 brings it back. Both
    // draws therefore change its position.
    moving.as<IHostElementProperties>()->setType("1");
    auto view = layoutView();
    // Measured while the long placeholder is still in the element; this is the wide area that the
    // later refresh must cover.
    auto oldTitle = title->queryBounds(view->screenDisplay());

    view->clearRefreshLog();
    ASSERT_EQ(draw("B2", false), S_OK);
    // Without the flag the elements still change, as the next checks show, but the view is not
    // told to redraw.
    EXPECT_EQ(view->refreshCount(), 0);
    EXPECT_TRUE(view->partialRefreshes().empty());
    EXPECT_EQ(textOf(title.get()), "B2");
    EXPECT_NEAR(boxOf(moving.get()).xMin, 1 - kOff, 1e-6);

    // Back to the placeholder and on again, now with the flag: one graphics-phase area per
    // changed element, each covering where the element was and where it is.
    title.as<IHostTextElement>()->setText("A much longer placeholder");
    view->clearRefreshLog();
    ASSERT_EQ(draw("A1", true), S_OK);
    auto newTitle = title->queryBounds(view->screenDisplay());
    std::vector<Box> areas;
    // Entries without an area are passed over; only those limited to a box belong to single
    // elements.
    for (const auto& r : view->partialRefreshes())
        if (r.area) {
            EXPECT_EQ(r.phase, host::carto::phaseGraphics);
            areas.push_back(*r.area);
        }
    // Must hold before the list is indexed below. The areas come in the order the elements were
    // added: title first, rectangle second.
    ASSERT_EQ(areas.size(), 2u);
    const Box& t = areas[0];
    // The area has to enclose the union of both bounds; the small tolerance allows for rounding.
    EXPECT_LE(t.xMin, std::min(oldTitle->xMin(), newTitle->xMin()) + 1e-9);
    EXPECT_GE(t.xMax, std::max(oldTitle->xMax(), newTitle->xMax()) - 1e-9);
    EXPECT_LT(newTitle->width(), oldTitle->width()); // the old, wider text is covered too
    const Box& m = areas[1];
    // The rectangle went from -9999998 back to 1 and ends at 2, so its area has to reach from the
    // hidden position to the visible one.
    EXPECT_LE(m.xMin, 1 - kOff + 1e-6);
    EXPECT_GE(m.xMax, 2 - 1e-6);
}
