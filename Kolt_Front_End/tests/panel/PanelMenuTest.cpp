// The panel's three menus: their entries, how they pop up over the tree, and what each
// entry does to the book, the tree and the document; element tagging.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/series/frmTagIndexField.h"
#include "host/com/Variant.h"
#include "host/geometry/Geometry.h"

#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::forms::PopupMenu;

// Each test starts from Open(), drives the panel through its click methods by entry number and
// then compares the model, the tree, the annotation groups and the layout elements. Entry numbers
// count from 0 and include the separators.
class PanelMenuTest : public MapBookTest {
protected:
    // The content must be set before StartHost. It gives the layout two text elements and a
    // rectangle, which lets tests tell apart the entries that accept text only. Messages from the
    // setup are cleared, so later checks see only what the test itself caused. The default setup
    // has three pages.
    void Open(const SeriesSetup& setup = {}) {
        extraContent = [](host::testing::DocumentBuilder& b, const ComPtr<IHostDataFrame>&) {
            b.addText("Footer", 1, 1, "footer");
            b.addText("Second", 4, 1, "second");
            b.addRectangle({5, 0.5, 6, 1}, "box");
        };
        StartHost();
        StoreAndReopen({setup});
        tree().resize(400, 600); // every node inside the view, where presses find it
        ui.clear();
    }
    // A wrong count is recorded but does not stop the test; with no match the result is null, with
    // several the first one.
    ComPtr<IHostElement> Element(const std::string& name) const {
        auto found = layoutElementsNamed(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? nullptr : found.front();
    }
    // Replaces the whole selection, so an empty list simply clears it.
    void Select(std::vector<ComPtr<IHostElement>> elements) {
        auto selection = document()->pageLayout().as<IHostGraphicsSelection>();
        selection->clearSelection();
        for (auto& e : elements)
            selection->selectElement(e);
    }
    // The last click chose the node (the page text with the left button).
    void ClickPage(int index) { tree().press(tree().pointOn(tree().node(index + 3), 100), 1); }
    // Read from the document at each call, like the other helpers here, so no test holds on to a
    // layer across a reopening.
    ComPtr<IHostAnnotationGroups> Groups() const {
        return document()->focusMap()->defaultGraphicsLayer().as<IHostAnnotationGroups>();
    }
    std::vector<std::string> GroupNames() const {
        std::vector<std::string> out;
        auto groups = document()->focusMap()->defaultGraphicsLayer().as<IHostCompositeLayer>();
        for (int i = 0; i < groups->count(); ++i)
            out.push_back(groups->layer(i)->name());
        return out;
    }
    // The type text of a page-only element is its page number, so this list shows directly how the
    // elements were renumbered.
    std::vector<std::string> PageOnlyTypes() const {
        std::vector<std::string> out;
        for (auto& e : layoutElementsNamed("RAZIDOZURE - THISPAGEONLY"))
            out.push_back(e.as<IHostElementProperties>()->type());
        return out;
    }
    // Nodes count from 1, with the book at 1 and the series at 2, so the pages begin at 3 and the
    // last index is count() itself.
    std::vector<std::string> NodeTexts() {
        std::vector<std::string> out;
        for (int i = 3; i <= tree().count(); ++i)
            out.push_back(tree().node(i).text());
        return out;
    }
    // Gives each page n one annotation group and one page-only rectangle, both numbered n. After a
    // deletion both lists must again run from 1 without a gap.
    void AddPageContent(int pages) {
        for (int n = 1; n <= pages; ++n) {
            Groups()->addGroup("T_Anno_Page_" + std::to_string(n));
            auto e = host::carto::HostRectangleElement::create();
            e->setGeometry(host::testing::DocumentBuilder::rectangle(0, 0, 1, 1));
            auto p = e.as<IHostElementProperties>();
            p->setName("RAZIDOZURE - THISPAGEONLY");
            p->setType(std::to_string(n));
            document()->pageLayout().as<IHostGraphicsContainer>()->addElement(e, 0);
        }
    }
};

// With five pages there are some on either side of the viewed one, so a deletion can be tried
// before, at and after it.
SeriesSetup FivePages() {
    SeriesSetup setup;
    setup.pages = {"A1", "B1", "C1", "D1", "E1"};
    return setup;
}

TEST_F(PanelMenuTest, MenusCarryTheirEntriesAndPopUpOverTheirNodes) {
    SeriesSetup setup;
    // The disabled middle page is what makes the page menu offer "Enable Page" over node 4.
    setup.enabled = {true, false, true};
    Open(setup);
    const std::vector<std::string> book = {"Add Map Series...", "-", "Print Map Book...",
                                           "Export Map Book..."};
    const std::vector<std::string> page = {"View Page",    "-", "Delete Page",   "-",
                                           "Disable Page", "-", "Print Page...", "Export Page..."};
    // The position in this list, from 0, is the number that mnuSeries_Click takes: 11 is "Delete
    // Series" and 14 "Disable Series". The captions are compared exactly, including the two blanks
    // in "on  all".
    const std::vector<std::string> series = {"Select/Enable Pages...",
                                             "-",
                                             "Tag as Date",
                                             "Tag as Title",
                                             "Tag as Page Number",
                                             "Tag with Index Layer Field...",
                                             "Tag to Show on this Page only",
                                             "Tag to Show on  all pages except this one.",
                                             "Tag Data Graph",
                                             "Clear Tag for Selected",
                                             "-",
                                             "Delete Series",
                                             "Delete Disabled Pages",
                                             "-",
                                             "Disable Series",
                                             "-",
                                             "Print Series...",
                                             "Export Series...",
                                             "Create Series Index...",
                                             "-",
                                             "Series Properties...",
                                             "Page Properties...",
                                             "-",
                                             "Convert Labels To Annotation...",
                                             "Delete Annotation Groups..."};
    auto captions = [](PopupMenu& menu) {
        std::vector<std::string> out;
        // caption() counts from 1 while the click methods count from 0, so caption(15) belongs to
        // mnuSeries_Click(14).
        for (int i = 1; i <= menu.count(); ++i)
            out.push_back(menu.caption(i));
        return out;
    };
    EXPECT_EQ(captions(panel().mnuBook()), book);
    EXPECT_EQ(captions(panel().mnuPage()), page);
    EXPECT_EQ(captions(panel().mnuSeries()), series);
    EXPECT_EQ(panel().mnuSeries().menu()->title().toStdString(), "Series");

    std::vector<std::string> shown;
    // Notes the title of each menu that pops up, with its enable or disable caption. The menus are
    // told apart by size: 25 entries for the series, 8 for a page, and the book has no such
    // caption, hence "Book:".
    PopupMenu::setPopupObserver([&](PopupMenu& menu) {
        shown.push_back(menu.menu()->title().toStdString() + ":" +
                        (menu.count() == 25  ? menu.caption(15)
                         : menu.count() == 8 ? menu.caption(5)
                                             : ""));
    });
    auto& t = tree();
    t.press(t.pointOn(t.node(1), 60), 2);
    t.press(t.pointOn(t.node(2), 60), 2);
    t.press(t.pointOn(t.node(3), 100), 2);
    t.press(t.pointOn(t.node(4), 100), 2);
    t.press(t.pointOn(t.node(4), 100), 1); // the left button pops up nothing
    t.press(t.pointOn(t.node(2), 60), 1);
    // The press before this chose the series node. Disabling the series must change the caption at
    // the next popup, which is why the expected list ends with "Enable Series".
    panel().mnuSeries_Click(14); // the series is disabled now
    t.press(t.pointOn(t.node(2), 60), 2);
    // The observer is shared by all menus and refers to the local list, so it has to be removed
    // before the test ends.
    PopupMenu::setPopupObserver(nullptr);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Book:", "Series:Disable Series", "Page:Disable Page",
                                        "Page:Enable Page", "Series:Enable Series"}));
    EXPECT_FALSE(model::EnableSeries(firstSeries().get()));
    EXPECT_EQ(t.node(2).image(), 4);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// The entry is refused if either the book or the tree holds something. The three clicks try both
// empty, an extra tree node, and a stored series.
TEST_F(PanelMenuTest, AddMapSeriesRefusesWhileTheBookOrTheTreeHoldsMore) {
    StartHost();
    bool opened = false;
    ui.answerModal([&](QWidget* dialog) {
        opened = dialog->objectName() == "frmMapSeriesWiz";
        return -1;
    });
    panel().mnuBook_Click(0); // empty book, root only: the wizard's turn
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.messages().empty());
    // Hangs a node under the root, whose key is "VodEded", without storing any series, so the
    // refusal that follows comes from the tree.
    tree().add("VodEded", "MapSeries", "Map Series", 3);
    panel().mnuBook_Click(0);
    const std::string refused = "You must remove the existing Map Series before adding another.";
    EXPECT_EQ(ui.messages(), std::vector<std::string>{refused});
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    panel().mnuBook_Click(0);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{refused});
}

TEST_F(PanelMenuTest, PageEntriesViewSwitchAndDeleteTheClickedPage) {
    Open();
    // Page 2's group starts hidden, so finding it visible later proves that viewing the page
    // switched it on.
    Groups()->addGroup("T_Anno_Page_2")->setVisible(false);
    Groups()->addGroup("T_Anno_Page_1");
    // The index passed here counts from 0, so this is page number 2. The choice lasts, and the
    // clicks below need no further press.
    ClickPage(1);
    panel().mnuPage_Click(0);
    EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), 2);
    EXPECT_TRUE(Groups()->findGroup("T_Anno_Page_2")->visible());
    EXPECT_FALSE(Groups()->findGroup("T_Anno_Page_1")->visible());

    // The entry is a toggle: the first click disables the page and changes its image from 5 to 6,
    // the second brings both back.
    panel().mnuPage_Click(4);
    EXPECT_FALSE(model::EnablePage(model::Page(firstSeries().get(), 1).get()));
    EXPECT_EQ(tree().node(4).image(), 6);
    panel().mnuPage_Click(4);
    EXPECT_TRUE(model::EnablePage(model::Page(firstSeries().get(), 1).get()));
    EXPECT_EQ(tree().node(4).image(), 5);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// The parameter is the index of the page to delete, counted from 0.
class DeletePageTest : public PanelMenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeletePageTest, DeletingPageIOfFiveRenumbersPagesGroupsAndElements) {
    const int i = GetParam();
    Open(FivePages());
    AddPageContent(5);
    // The viewed page keeps its number unless it goes (then none) or moves down.
    const int viewed = 2; // page number 3
    // Sets only the stored number, without drawing the page, which is enough to see how the
    // deletion adjusts it.
    model::SetCurrentPageNumber(firstSeries().get(), viewed + 1);
    ClickPage(i);
    panel().mnuPage_Click(2);

    std::vector<std::string> names = {"A1", "B1", "C1", "D1", "E1"};
    names.erase(names.begin() + i);
    ASSERT_EQ(model::PageCount(firstSeries().get()), 4);
    std::vector<std::string> texts, groups, types;
    // After removing B1 (index 1), C1 must have number 2, tag 1, the text "2 - C1", the group that
    // was number 3 and the element that was type 3. Tags hold the index from 0, while numbers,
    // groups and types count from 1.
    for (int k = 0; k < 4; ++k) {
        auto page = model::Page(firstSeries().get(), k);
        EXPECT_EQ(model::PageName(page.get()), names[k]);
        EXPECT_EQ(model::PageNumber(page.get()), k + 1);
        EXPECT_EQ(tree().node(k + 3).tag().toInt32(), k);
        texts.push_back(std::to_string(k + 1) + " - " + names[k]);
        groups.push_back("T_Anno_Page_" + std::to_string(k + 1));
        types.push_back(std::to_string(k + 1));
    }
    EXPECT_EQ(NodeTexts(), texts);
    EXPECT_EQ(GroupNames(), groups);
    EXPECT_EQ(PageOnlyTypes(), types);
    // The viewed page is C1, number 3. Deleting it leaves -1 for none, deleting A1 or B1 moves it
    // down to 2, and deleting D1 or E1 leaves it at 3.
    int expected = i == viewed ? -1 : i < viewed ? viewed : viewed + 1;
    EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), expected);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// The end of Range is exclusive, so the indices run from 0 to 4.
INSTANTIATE_TEST_SUITE_P(EachPage, DeletePageTest, ::testing::Range(0, 5));

TEST_F(PanelMenuTest, DeleteDisabledPagesGoesFromTheLastAndRenumbersOnce) {
    SeriesSetup setup = FivePages();
    // B1 and D1 go, so the pages numbered 1, 3, 5 become 1, 2, 3, and their groups and elements
    // with them.
    setup.enabled = {true, false, true, false, true};
    Open(setup);
    AddPageContent(5);
    model::SetCurrentPageNumber(firstSeries().get(), 5);
    panel().mnuSeries_Click(12);
    EXPECT_EQ(NodeTexts(), (std::vector<std::string>{"1 - A1", "2 - C1", "3 - E1"}));
    EXPECT_EQ(GroupNames(),
              (std::vector<std::string>{"T_Anno_Page_1", "T_Anno_Page_2", "T_Anno_Page_3"}));
    EXPECT_EQ(PageOnlyTypes(), (std::vector<std::string>{"1", "2", "3"}));
    // The viewed page is still E1. Its number fell by one for each of the two pages removed below
    // it, from 5 to 3.
    EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), 3);

    // None disabled: the numbers and texts are only written again.
    tree().node(3).setText("stale");
    panel().mnuSeries_Click(12);
    EXPECT_EQ(NodeTexts(), (std::vector<std::string>{"1 - A1", "2 - C1", "3 - E1"}));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// A start number at the top of the range: the pages after the first have no number, and
// each entry that needs one refuses with its box before it changes anything.
TEST_F(PanelMenuTest, EntriesRefuseAPageNumberPastTheLargestLong) {
    SeriesSetup setup;
    // The third page is disabled so that "Delete Disabled Pages" has a page to work on and reaches
    // the step that needs its number.
    setup.enabled = {true, true, false};
    Open(setup);
    Groups()->addGroup("T_Anno_Page_1");
    auto footer = Element("footer");
    auto series = firstSeries();
    // The largest 32-bit value goes to the first page; the second would need 2147483648. The
    // setter takes an address, hence the variable.
    LONG start = 2147483647;
    model::Query<IOruMapSeriesProps>(series.get())->put_StartNumber(&start);
    // Read once as the reference: no refused entry may change a page text.
    const auto texts = NodeTexts();
    // Drawing a page would move the frame's extent, so an unchanged left edge shows that no page
    // was drawn.
    auto extent = [&] { return detail().as<IHostActiveView>()->extent()->xMin(); };
    struct Case {
        const char* entry;
        std::function<void()> run;
        const char* box;
        std::int32_t current; // the viewed page's number, left as it was
    };
    const Case cases[] = {
        {"View Page",
         [&] {
             // Index 1 is the first page whose number no longer fits; the first page still has
             // one.
             ClickPage(1);
             panel().mnuPage_Click(0);
         },
         "mnuPage_Click - 3 - Overflow", -1},
        {"Delete Page",
         [&] {
             ClickPage(1);
             panel().mnuPage_Click(2);
         },
         "mnuPage_Click - 5 - Overflow", -1},
        {"Delete Disabled Pages", [&] { panel().mnuSeries_Click(12); },
         "mnuSeries_Click - 11 - Overflow", -1},
        // A page viewed before the start number was raised lies out of reach.
        {"Tag to Show on all pages except this one",
         [&] {
             // Here -10 less the start number 2147483647 gives -2147483657, below the smallest
             // 32-bit value. This case has to stand last, because it leaves -10 as the viewed
             // number while the others expect -1.
             model::SetCurrentPageNumber(series.get(), -10);
             Select({footer});
             panel().mnuSeries_Click(7);
         },
         "mnuSeries_Click - 6 - Overflow", -10},
    };
    const double before = extent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Without this, the boxes of earlier cases would still be in the list, which must hold
        // exactly one.
        ui.clear();
        c.run();
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.box});
        EXPECT_EQ(model::PageCount(series.get()), 3);
        EXPECT_EQ(NodeTexts(), texts);
        EXPECT_EQ(GroupNames(), std::vector<std::string>{"T_Anno_Page_1"});
        EXPECT_TRUE(Groups()->findGroup("T_Anno_Page_1")->visible());
        EXPECT_EQ(model::CurrentPageNumber(series.get()), c.current);
        EXPECT_EQ(extent(), before) << "no page drawn";
        // The tag is written only after the page number is known, so a refused tagging leaves the
        // element its own name.
        EXPECT_EQ(footer.as<IHostElementProperties>()->name(), "footer");
    }
}

TEST_F(PanelMenuTest, TagsWriteTheirTextsAndRedrawTheUnionOfOldAndNewBounds) {
    Open();
    auto footer = Element("footer");
    auto box = Element("box");
    auto layoutView = document()->pageLayout().as<IHostActiveView>();
    struct Case {
        int entry;
        const char* name;
        const char* text;
    };
    for (Case c : {Case{2, "RAZIDOZURE - DATE", "Dec 21, 2026"},
                   Case{3, "RAZIDOZURE - TITLE", "Title String"},
                   Case{4, "RAZIDOZURE - PAGENUMBER", "PAGE #"}}) {
        SCOPED_TRACE(c.name);
        // The rectangle is selected along with the text to show that these entries skip it instead
        // of refusing the whole selection.
        Select({footer, box});
        // Taken anew in each round, because the tag written in the round before has already
        // changed the text and with it the bounds.
        auto before = footer->queryBounds(layoutView->screenDisplay());
        // The log must start empty, so that the single refresh expected below is the one from this
        // tagging.
        layoutView->clearRefreshLog();
        panel().mnuSeries_Click(c.entry);
        auto props = footer.as<IHostElementProperties>();
        EXPECT_EQ(props->name(), c.name);
        EXPECT_EQ(footer.as<IHostTextElement>()->text(), c.text);
        EXPECT_EQ(box.as<IHostElementProperties>()->name(), "box") << "text elements only";
        auto after = footer->queryBounds(layoutView->screenDisplay());
        auto log = layoutView->partialRefreshes();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].phase, 8);
        ASSERT_TRUE(log[0].area);
        // The area runs from the smaller left edge to the larger right edge. With the new bounds
        // alone, the remains of a wider old text would stay on the screen.
        EXPECT_DOUBLE_EQ(log[0].area->xMin, std::min(before->xMin(), after->xMin()));
        EXPECT_DOUBLE_EQ(log[0].area->xMax, std::max(before->xMax(), after->xMax()));
    }

    // Nothing tagged: each entry has its message.
    Select({box});
    for (int entry : {2, 3, 4})
        panel().mnuSeries_Click(entry);
    panel().mnuSeries_Click(8);
    // With -1 no page is viewed. An element is still selected, so the message is about the missing
    // page and not the selection.
    model::SetCurrentPageNumber(firstSeries().get(), -1);
    panel().mnuSeries_Click(6);
    // Now the other way round: page 2 counts as viewed but nothing is selected.
    Select({});
    model::SetCurrentPageNumber(firstSeries().get(), 2);
    int refreshes = layoutView->refreshCount();
    panel().mnuSeries_Click(7);
    EXPECT_EQ(layoutView->refreshCount(), refreshes) << "nothing tagged, nothing redrawn";
    const std::string text =
        "You must have at least one Text Element selected in the Page Layout for tagging!!!";
    // Messages gather in the order of the clicks, and the successful taggings above added none.
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{
                  text, text, text,
                  "You must have at least DataGraph Element selected in the Page Layout for "
                  "tagging!!!",
                  "You must select a page first.",
                  "You must have at least one Element selected in the Page Layout for "
                  "tagging!!!"}));
}

TEST_F(PanelMenuTest, PageOnlyTagsMarkEveryElementAndRedrawTheViewedPage) {
    Open();
    auto footer = Element("footer");
    auto box = Element("box");
    // The index counts from 0, so this shows page number 2. A page must be viewed first, because
    // the tag stores its number as the type.
    ViewPage(host->application(), firstSeries().get(), 1); // page 2
    Select({footer});
    panel().mnuSeries_Click(6);
    auto f = footer.as<IHostElementProperties>();
    EXPECT_EQ(f->name(), "RAZIDOZURE - THISPAGEONLY");
    EXPECT_EQ(f->type(), "2");
    // The custom property is the hidden mark: a boolean, false while the element stands in its
    // place.
    EXPECT_EQ(f->customProperty().vt(), VT_BOOL);
    EXPECT_FALSE(f->customProperty().toBool());

    // All pages but this one: the viewed page is drawn again, which hides the box.
    auto layoutView = document()->pageLayout().as<IHostActiveView>();
    int refreshes = layoutView->refreshCount();
    auto boxBefore = box->geometry()->envelope();
    Select({box});
    panel().mnuSeries_Click(7);
    auto b = box.as<IHostElementProperties>();
    EXPECT_EQ(b->name(), "RAZIDOZURE - ALLPAGESBUTTHIS");
    EXPECT_EQ(b->type(), "2");
    EXPECT_TRUE(b->customProperty().toBool());
    // Hiding moves the element far to the left instead of removing it: the box goes from 5 to
    // -9999994. The tolerance allows for rounding in the large values.
    EXPECT_NEAR(box->geometry()->envelope()->xMin(), boxBefore->xMin() - 9999999, 1e-6);
    EXPECT_GT(layoutView->refreshCount(), refreshes);

    // Tagging it again brings it back on the page before the tag changes.
    panel().mnuSeries_Click(6);
    EXPECT_EQ(b->name(), "RAZIDOZURE - THISPAGEONLY");
    EXPECT_FALSE(b->customProperty().toBool());
    EXPECT_NEAR(box->geometry()->envelope()->xMin(), boxBefore->xMin(), 1e-6);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(PanelMenuTest, ClearTagLeavesDataGraphsAndHiddenPageOnlyElements) {
    Open();
    auto layout = document()->pageLayout().as<IHostGraphicsContainer>();
    auto graph = host::carto::HostDataGraphElement::create();
    graph->setGeometry(host::testing::DocumentBuilder::rectangle(1, 5, 3, 7));
    layout->addElement(graph, 0);
    auto footer = Element("footer");
    auto second = Element("second");
    auto box = Element("box");

    Select({graph});
    panel().mnuSeries_Click(8);
    EXPECT_EQ(graph.as<IHostElementProperties>()->name(), "RAZIDOZURE - DATAGRAPH");

    // A hidden text element comes back when its tag goes; a hidden rectangle keeps its tag.
    auto hide = [](const ComPtr<IHostElement>& e, const char* tag) {
        auto p = e.as<IHostElementProperties>();
        p->setName(tag);
        p->setType("7");
        p->setCustomProperty(host::com::Variant(true));
        auto g = e->geometry();
        g.as<IHostTransform>()->move(-9999999, -9999999);
        e->setGeometry(g);
    };
    auto secondAt = second->geometry()->envelope()->xMin();
    hide(second, "RAZIDOZURE - ALLPAGESBUTTHIS");
    hide(box, "RAZIDOZURE - THISPAGEONLY");
    // The name "footer" is no tag, yet the entry clears both name and type of a text element.
    footer.as<IHostElementProperties>()->setType("PageName");

    // One selection of four kinds, each treated by itself: the data graph keeps its tag, both
    // texts lose theirs, and the hidden rectangle keeps its own.
    Select({graph, footer, second, box});
    panel().mnuSeries_Click(9);
    EXPECT_EQ(graph.as<IHostElementProperties>()->name(), "RAZIDOZURE - DATAGRAPH");
    EXPECT_EQ(footer.as<IHostElementProperties>()->name(), "");
    EXPECT_EQ(footer.as<IHostElementProperties>()->type(), "");
    auto s = second.as<IHostElementProperties>();
    EXPECT_EQ(s->name(), "");
    EXPECT_FALSE(s->customProperty().toBool());
    EXPECT_NEAR(second->geometry()->envelope()->xMin(), secondAt, 1e-6);
    EXPECT_EQ(box.as<IHostElementProperties>()->name(), "RAZIDOZURE - THISPAGEONLY");

    // Shown again, the rectangle's tag is cleared.
    box.as<IHostElementProperties>()->setCustomProperty(host::com::Variant(false));
    Select({box});
    panel().mnuSeries_Click(9);
    EXPECT_EQ(box.as<IHostElementProperties>()->name(), "");
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(PanelMenuTest, IndexFieldTagTakesTheChosenFieldOrNothing) {
    Open();
    auto footer = Element("footer");
    Select({footer});
    // Opens the field dialog through entry 5, picks the named field and leaves with OK or Cancel.
    // An empty name stands for no choice.
    auto choose = [&](const std::string& field, bool ok) {
        ui.answerModal([field, ok](QWidget* w) {
            auto* dialog = dynamic_cast<frmTagIndexField*>(w);
            EXPECT_TRUE(dialog);
            if (!dialog)
                return -1;
            auto* list = dialog->lstFields;
            // The list starts with its first row chosen, so the choice has to be taken away to
            // test OK without a field.
            if (field.empty())
                list->setCurrentRow(-1);
            for (int i = 0; i < list->count(); ++i)
                if (dialog->FieldName(i) == field)
                    list->setCurrentRow(i);
            (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
            return 0;
        });
        panel().mnuSeries_Click(5);
    };
    // A field is picked before Cancel, so the unchanged name proves that the choice is dropped and
    // not just absent.
    choose("PageNumber", false);
    EXPECT_EQ(footer.as<IHostElementProperties>()->name(), "footer");
    EXPECT_TRUE(ui.messages().empty()) << "cancelling says nothing";
    choose("", true);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"You did not pick a field to tag with!!!"});
    choose("PageNumber", true);
    auto p = footer.as<IHostElementProperties>();
    EXPECT_EQ(p->name(), "RAZIDOZURE - EXTRAITEM");
    EXPECT_EQ(p->type(), "PageNumber");
    EXPECT_EQ(footer.as<IHostTextElement>()->text(), "PageNumber");
    // Re-tagged as a date it keeps the field as its type text.
    panel().mnuSeries_Click(2);
    EXPECT_EQ(p->type(), "PageNumber");
    EXPECT_EQ(footer.as<IHostTextElement>()->text(), "Dec 21, 2026");

    // An index layer renamed away.
    detail()->layer(0)->setName("Other");
    ui.clear();
    panel().mnuSeries_Click(5);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Could not find index layer in mnuSeries_Click routine!!!"});
}

TEST_F(PanelMenuTest, DeleteSeriesEmptiesBookAndTreeButKeepsGroupsAndElements) {
    SeriesSetup setup;
    // With clipping on, viewing a page sets a clip shape on the frame, which deleting the series
    // must take away again. The assertion below makes sure that it was there.
    setup.clipData = 1;
    Open(setup);
    ViewPage(host->application(), firstSeries().get(), 0);
    ASSERT_TRUE(detail()->clipGeometry());
    Groups()->addGroup("T_Anno_Page_1");
    // A layout frame whose data frame is named "Local Indicator" belongs to the series and must go
    // with it, whereas the annotation group stays.
    auto indicator = host::carto::HostDataFrameElement::create();
    indicator.as<IHostDataFrameElement>()->dataFrame()->setName("Local Indicator");
    indicator->setGeometry(host::testing::DocumentBuilder::rectangle(6, 6, 7, 7));
    document()->pageLayout().as<IHostGraphicsContainer>()->addElement(indicator, 0);
    auto view = document()->focusMap().as<IHostActiveView>();
    int refreshes = view->refreshCount();

    panel().mnuSeries_Click(11);

    EXPECT_EQ(model::ContentCount(book().get()), 0);
    // Only the root may be left. The assertion is fatal because the next line reads node 1.
    ASSERT_EQ(tree().count(), 1);
    EXPECT_EQ(tree().node(1).key(), "VodEded");
    EXPECT_FALSE(detail()->clipGeometry());
    EXPECT_EQ(layoutElementsNamed("Local Indicator").size(), 0u);
    EXPECT_GT(view->refreshCount(), refreshes);
    EXPECT_TRUE(Groups()->findGroup("T_Anno_Page_1"));

    // Without a series the series and page entries say so.
    panel().mnuSeries_Click(2);
    panel().mnuPage_Click(0);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>(2, "The Map Book does not contain a Map Series."));
}

// Tests the dialog by itself, with fields made by hand. The fields of type 7 and 8, SHAPE and
// Photo, are left out, so list rows and field positions differ: "Name" is the third field but
// stands in row 1.
TEST(FrmTagIndexField, OffersEveryFieldButGeometryAndBlobWithItsAlias) {
    auto fields = host::geodatabase::createFields();
    struct F {
        const char* name;
        const char* alias;
        int type;
    };
    // The last field has no alias, so its name is shown twice. That name also contains the " - "
    // that joins name and alias: cutting the entry "A - B - A - B" at the first one would give
    // "A", so FieldName cannot rely on that.
    for (F f : {F{"OBJECTID", "OBJECTID", 6}, F{"SHAPE", "SHAPE", 7}, F{"Name", "Street", 4},
                F{"Photo", "Photo", 8}, F{"A - B", "", 1}}) {
        auto field = host::geodatabase::createField();
        auto edit = field.as<IHostFieldEdit>();
        edit->setName(f.name);
        edit->setAliasName(f.alias);
        edit->setType(f.type);
        fields.as<IHostFieldsEdit>()->addField(field.get());
    }
    frmTagIndexField dialog;
    // Starts as true and only the click on OK turns it to false, so leaving the dialog in another
    // way counts as cancelling.
    EXPECT_TRUE(dialog.m_bCancel);
    dialog.InitializeList(fields.get());
    std::vector<std::string> entries, names;
    for (int i = 0; i < dialog.lstFields->count(); ++i) {
        entries.push_back(dialog.lstFields->item(i)->text().toStdString());
        names.push_back(dialog.FieldName(i));
    }
    EXPECT_EQ(entries,
              (std::vector<std::string>{"OBJECTID - OBJECTID", "Name - Street", "A - B - A - B"}));
    EXPECT_EQ(names, (std::vector<std::string>{"OBJECTID", "Name", "A - B"}));
    // The first row is chosen from the start, so OK without a further click takes OBJECTID.
    EXPECT_EQ(dialog.lstFields->currentRow(), 0);
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.m_bCancel);
    EXPECT_TRUE(dialog.isHidden());
}

} // namespace
} // namespace kolt::testing
