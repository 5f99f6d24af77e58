/*
 * Drives the tree, list, popup menu, form frame, mouse pointer and symbol dialog classes through
 * their public calls, without a user. The tree tests start from fillBook, which gives the same
 * five nodes at indexes 1 to 5, so the literal indexes in them refer to that layout. Where a
 * message or a dialog would open, a ScriptedUi declared first records the call and supplies queued
 * answers. Several checks depend on process-wide state, such as the context menu filter, the popup
 * observer and Qt's override cursor.
 */
#include "host/framework/FormFrame.h"
#include "host/framework/MousePointer.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/SymbolDialog.h"
#include "host/framework/forms/ContextMenuFilter.h"
#include "host/framework/forms/KeyedTree.h"
#include "host/framework/forms/PopupMenu.h"
#include "host/framework/forms/SortedList.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QPointer>
#include <QSpinBox>

#include <gtest/gtest.h>

using host::forms::KeyedTree;

namespace {

// A book, a series and three pages, as the map book panel lays them out.
void fillBook(KeyedTree& tree) {
    // An empty parent key adds a root. Parents go in before their children, because adding under
    // an unknown key throws.
    tree.add("", "VodEded", "Map Book", 1);
    tree.add("VodEded", "MapSeries", "Map Series", 3);
    // The key is the page name with "a" in front, so page A1 gets key "aA1" and text "1 - A1".
    for (const char* page : {"A1", "A2", "B1"})
        tree.add("MapSeries", std::string("a") + page, std::string("1 - ") + page, 5);
}

// Walks the 1-based indexes, so comparing the result checks the order of the nodes as well as
// which ones are left.
std::vector<std::string> keys(KeyedTree& tree) {
    std::vector<std::string> out;
    for (int i = 1; i <= tree.count(); ++i)
        out.push_back(tree.node(i).key());
    return out;
}

} // namespace

TEST(KeyedTree, NodesKeepTheOrderOfAdditionAndMoveDownOnRemoval) {
    KeyedTree tree;
    fillBook(tree);
    EXPECT_EQ(keys(tree), (std::vector<std::string>{"VodEded", "MapSeries", "aA1", "aA2", "aB1"}));
    EXPECT_EQ(tree.node("aA2").index(), 4);
    EXPECT_EQ(tree.node(3).parent().key(), "MapSeries");

    // Takes out aA1, so aA2 moves from index 4 to 3 and aB1 from 5 to 4.
    tree.remove(3);
    EXPECT_EQ(keys(tree), (std::vector<std::string>{"VodEded", "MapSeries", "aA2", "aB1"}));
    EXPECT_EQ(tree.node(3).key(), "aA2");

    // Removing a node takes its descendants.
    tree.remove(2);
    // Index 2 was the series, so its two remaining pages went with it and just the root is left.
    EXPECT_EQ(keys(tree), (std::vector<std::string>{"VodEded"}));
    EXPECT_FALSE(tree.find("aB1"));
    tree.clearNodes();
    EXPECT_EQ(tree.count(), 0);
}

TEST(KeyedTree, KeysAreUniqueAndBadAddressesFail) {
    KeyedTree tree;
    fillBook(tree);
    // The lambdas hold the tree by reference and do their lookups when called. They all run
    // against the same tree, so a call that changed it before failing would show in the count at
    // the end.
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"duplicate key", [&] { tree.add("MapSeries", "aA1", "again", 5); }},
        {"renamed onto a taken key", [&] { tree.node(5).setKey("aA1"); }},
        {"unknown parent", [&] { tree.add("Nope", "x", "x", 5); }},
        {"index 0", [&] { tree.node(0); }},
        {"index past the end", [&] { tree.node(6); }},
        {"unknown key", [&] { tree.node("aZ9"); }},
        {"null node", [&] { host::forms::TreeNode().text(); }},
    };
    for (auto& c : cases)
        EXPECT_THROW(c.call(), host::Error) << c.what;
    // EXPECT_THROW checks the type alone, so the duplicate add is repeated here to read the
    // description.
    try {
        tree.add("MapSeries", "aA1", "again", 5);
    } catch (const host::Error& e) {
        EXPECT_EQ(e.description(), "Key is not unique in collection");
    }
    EXPECT_EQ(tree.count(), 5); // nothing half-added
}

TEST(KeyedTree, KeysFollowRenamesRemovalsAndClearingAndCompareExactly) {
    KeyedTree tree;
    fillBook(tree);
    // Renaming moves the key, not the node: it stays at index 3 while "aA1" becomes free for the
    // add below.
    tree.node("aA1").setKey("aX1");
    EXPECT_FALSE(tree.find("aA1"));
    EXPECT_EQ(tree.node("aX1").index(), 3);
    tree.add("MapSeries", "aA1", "the old key is free again", 5);
    // Keys differing only in case are different keys.
    EXPECT_FALSE(tree.find("AA1"));
    // If keys were compared without regard to case, this would clash with the aA1 just added and
    // throw.
    tree.add("MapSeries", "AA1", "other case", 5);
    EXPECT_EQ(tree.node("AA1").text(), "other case");

    // Six keys must go at once: the series, the renamed page, the two other original pages and the
    // two pages added above.
    tree.remove(2); // the series with every page under it
    for (const char* key : {"MapSeries", "aX1", "aA2", "aB1", "aA1", "AA1"})
        EXPECT_FALSE(tree.find(key)) << key;
    // Adding the same key again would throw if the removal had left it registered. The root added
    // after clearNodes checks the same for clearing.
    tree.add("VodEded", "MapSeries", "Map Series", 3);
    tree.clearNodes();
    EXPECT_FALSE(tree.find("VodEded"));
    tree.add("", "VodEded", "Map Book", 1);
    EXPECT_EQ(tree.count(), 1);
}

TEST(KeyedTree, NodesHoldTextImageTagAndExpansion) {
    KeyedTree tree;
    // The icon size is taken from the pixmaps, here 33 by 15.
    tree.setImages({QPixmap(33, 15), QPixmap(33, 15), QPixmap(33, 15)});
    EXPECT_EQ(tree.iconSize(), QSize(33, 15));
    fillBook(tree);
    auto page = tree.node(4);
    page.setTag(host::com::Variant(std::int32_t(1)));
    // The number is kept as given: 6 reads back although three pixmaps are set.
    page.setImage(6);
    page.setText("2 - A2");
    EXPECT_EQ(page.tag().vt(), VT_I4);
    EXPECT_EQ(page.tag().toInt32(), 1);
    EXPECT_TRUE(tree.node(3).tag().isEmpty());
    EXPECT_EQ(page.image(), 6);
    EXPECT_EQ(page.text(), "2 - A2");
    tree.node(1).setExpanded(true);
    EXPECT_TRUE(tree.node(1).expanded());
}

TEST(KeyedTree, PressesReachTheHandlersInTwipsWithANodeClickForEitherButton) {
    // Must exist before the failing handler runs, so that the error text lands in ui.messages()
    // instead of a real box.
    host::testing::ScriptedUi ui;
    KeyedTree tree;
    tree.resize(300, 200);
    fillBook(tree);
    // Child rows have a place on screen only while their parents are expanded, and the presses
    // below aim at such places.
    tree.expandAll();
    std::vector<std::string> seen;
    // Logs the button and x only. Handlers get twips, 15 to a pixel, so a press at x 12 arrives as
    // 180 and one at x 34 as 510.
    tree.onMouseDown = [&](int button, int, float x, float) {
        seen.push_back("down " + std::to_string(button) + " " + std::to_string(int(x)));
    };
    tree.onNodeClick = [&](host::forms::TreeNode n) { seen.push_back("click " + n.key()); };
    tree.onDblClick = [&] { seen.push_back("dblclick"); };

    tree.press(tree.pointOn(tree.node(1), 12), 1);
    tree.press(tree.pointOn(tree.node(2), 34), 2);
    // A double click also delivers the press and the node click of its first half, so three
    // entries follow from this one call.
    tree.doubleClick(tree.pointOn(tree.node(1), 100));
    tree.press(QPoint(5, 190), 1); // below the last node: no node click
    EXPECT_EQ(seen, (std::vector<std::string>{"down 1 180", "click VodEded", "down 2 510",
                                              "click MapSeries", "down 1 1500", "click VodEded",
                                              "dblclick", "down 1 75"}));
    // The press below the last node leaves the selection where the double click put it.
    EXPECT_EQ(tree.selectedNode().key(), "VodEded");

    // A failing handler becomes a message, not an escaping exception.
    tree.onNodeClick = [](host::forms::TreeNode) { throw host::Error(E_FAIL, "t", "broken"); };
    tree.press(tree.pointOn(tree.node(1), 1), 1);
    // An assertion that ends the test, because the next line reads the first message.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].find("broken"), std::string::npos);
}

TEST(KeyedTree, ImagesOfEachLevelStartOneIndentFurther) {
    KeyedTree tree;
    tree.resize(300, 200);
    tree.setImages(std::vector<QPixmap>(6, QPixmap(33, 15)));
    fillBook(tree);
    tree.expandAll();
    // The panel's switch zones (twips): book < 180, series 510..760, page 1080..1320.
    int root = tree.visualItemRect(tree.node(1).item()).left();
    int series = tree.visualItemRect(tree.node(2).item()).left();
    int page = tree.visualItemRect(tree.node(3).item()).left();
    // Compares left edges in pixels: each level must start exactly one indentation to the right of
    // its parent.
    EXPECT_EQ(series - root, tree.indentation());
    EXPECT_EQ(page - series, tree.indentation());
    // In twips at 15 to a pixel, the root must start left of pixel 12, and the series, with four
    // pixels added, must lie right of pixel 34.
    EXPECT_LT(root * 15, 180);
    EXPECT_GT(series * 15 + 15 * 4, 510);
}

TEST(SortedList, SortsByCollationIgnoringCaseAndNotNumerically) {
    struct Case {
        // Text is compared character by character, so "10" comes before "2", and "Page 10" before
        // "page 2" whatever the case of the first letter.
        std::vector<std::string> in, out;
    } cases[] = {
        {{"b", "A", "a", "C"}, {"A", "a", "b", "C"}},
        {{"10", "9", "1", "2"}, {"1", "10", "2", "9"}},
        {{"Page 10", "page 2", "Page 1"}, {"Page 1", "Page 10", "page 2"}},
    };
    for (auto& c : cases) {
        host::forms::SortedList list;
        for (auto& s : c.in)
            list.addEntry(s);
        std::vector<std::string> got;
        // List entries count from 0, unlike tree nodes, so entryCount() itself is the first index
        // that must fail.
        for (int i = 0; i < list.entryCount(); ++i)
            got.push_back(list.entry(i));
        EXPECT_EQ(got, c.out);
        // The list is never shown here; sorting must work without a window on screen.
        EXPECT_FALSE(list.isVisible());
        EXPECT_THROW(list.entry(list.entryCount()), host::Error);
    }
}

TEST(ContextMenuFilter, StopsContextMenusOverAGuardedTreeUntilRemoved) {
    QWidget panel;
    // The panel owns the tree as its Qt parent and deletes it, so the test does not.
    auto* tree = new KeyedTree(&panel);
    int reachedPanel = 0;
    // Counts the context menu events that get as far as the panel. Returning false lets each event
    // continue, so counting does not alter what is being tested.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ContextMenu)
                ++*n;
            return false;
        }
    } counter(&reachedPanel);
    panel.installEventFilter(&counter);
    auto send = [&] {
        // Sent to the viewport because that child widget, not the tree itself, receives the
        // mouse's events in a Qt scroll area.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(tree->viewport(), &ev);
    };

    auto& filter = host::forms::ContextMenuFilter::instance();
    // The filter is shared by the whole process, so its count is compared with this starting value
    // rather than with 0.
    int before = filter.stopped();
    filter.install(tree);
    filter.install(tree); // a second activation changes nothing
    send();
    EXPECT_EQ(filter.stopped(), before + 1);
    EXPECT_EQ(reachedPanel, 0);

    // One removal is enough although install was called twice, since installs of the same tree do
    // not add up.
    filter.remove(tree);
    EXPECT_FALSE(filter.guards(tree));
    send();
    EXPECT_EQ(filter.stopped(), before + 1);
    EXPECT_EQ(reachedPanel, 1); // a plain tree passes the menu on to its parent again
}

TEST(PopupMenu, EntriesByIndexWithCaptionsSetBeforePoppingUp) {
    host::forms::PopupMenu menu;
    int clicked = 0;
    menu.add("Delete Series", [&] { clicked = 1; });
    // The separator takes an index too, which makes "Disable Series" entry 3 and 4 the first index
    // past the end.
    menu.add("-");
    menu.add("Disable Series", [&] { clicked = 3; });
    menu.setCaption(3, "Enable Series");
    EXPECT_EQ(menu.caption(3), "Enable Series");
    EXPECT_THROW(menu.caption(4), host::Error);

    std::vector<std::string> shown;
    // Stands in for the user: it is called with the menu when it pops up, reads the caption as it
    // is then and picks entry 3.
    host::forms::PopupMenu::setPopupObserver([&](host::forms::PopupMenu& m) {
        shown.push_back(m.caption(3));
        m.trigger(3);
    });
    menu.popup();
    // The observer is static and its lambda refers to locals of this test, so it must be cleared
    // before they go out of scope.
    host::forms::PopupMenu::setPopupObserver(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Enable Series"}));
    EXPECT_EQ(clicked, 3);
}

TEST(HostFormFrame, IsMadeLazilyAndASecondFormReplacesTheFirst) {
    // A QPointer becomes null when its widget is deleted, so testing one shows whether the form is
    // still alive.
    QPointer<QWidget> first = new QWidget, second = new QWidget;
    {
        auto frame = host::framework::HostFormFrame::create();
        // No window exists until a form is given to the frame, and 0 is the handle for none.
        EXPECT_EQ(frame->hWnd(), 0);
        EXPECT_FALSE(frame->visible());
        frame->create(first);
        frame->show(true);
        EXPECT_TRUE(frame->visible());
        EXPECT_NE(frame->hWnd(), 0);
        frame->create(second);
        EXPECT_TRUE(first); // taken out, hidden, not destroyed
        EXPECT_FALSE(first->isVisible());
        EXPECT_EQ(frame->form(), second.data());
        frame->setVisible(false);
        EXPECT_FALSE(frame->visible());
    }
    // The frame never owned the forms.
    EXPECT_TRUE(first);
    // Qt deletes children along with their parent, so the second form survives only because the
    // frame lets go of it before it ends.
    EXPECT_TRUE(second);
    delete first.data();
    delete second.data();
}

TEST(HostMousePointer, HoldsItsPointerWhileItLivesAndStaysBalanced) {
    // The counts below are absolute, so the test stops here if a pointer from elsewhere is still
    // held.
    ASSERT_EQ(host::framework::activeMousePointers(), 0);
    {
        auto outer = host::framework::HostMousePointer::create();
        outer->setPointer(2);
        {
            auto inner = host::framework::HostMousePointer::create();
            inner->setPointer(host::com::Variant(std::int16_t(2)));
            // Setting the pointer again on the same object adds nothing: the count goes by
            // objects, two here, not by the three calls.
            inner->setPointer(2);
            EXPECT_EQ(host::framework::activeMousePointers(), 2);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The end of the inner object gives back its own pointer and leaves the outer one in
        // force.
        EXPECT_EQ(host::framework::activeMousePointers(), 1);
    }
    EXPECT_EQ(host::framework::activeMousePointers(), 0);
    // Qt returns null only when its stack of override cursors is empty, so each push has been
    // matched by a pop.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(HostSymbolDialog, OkGivesANewObjectAndTheSymbolPassedInNeverChanges) {
    host::testing::ScriptedUi ui;
    auto original = host::carto::HostTextSymbol::create();
    original->setSize(10);
    auto answer = host::carto::HostTextSymbol::create();
    answer->setSize(14);
    // Answers are used in order: the first edit gets the 14-point symbol, and the null queued next
    // acts as Cancel for the second.
    ui.answerSymbol(host::ComPtr<IUnknown>(answer.get()));
    ui.answerSymbol(nullptr);

    auto dialog = host::framework::HostSymbolDialog::create();
    host::ComPtr<IHostSymbol> symbol(original.get());
    EXPECT_TRUE(dialog->editSymbol(symbol, 0));
    // The caller's reference now points to the answer, while the object it pointed to before keeps
    // size 10.
    EXPECT_EQ(symbol.as<IHostTextSymbol>()->size(), 14);
    EXPECT_EQ(original->size(), 10);

    // Cancel leaves the reference; a symbol that is no text symbol is not edited at all.
    host::ComPtr<IHostSymbol> kept(original.get());
    EXPECT_FALSE(dialog->editSymbol(kept, 0));
    EXPECT_EQ(kept.get(), static_cast<IHostSymbol*>(original.get()));
    host::ComPtr<IHostSymbol> marker(host::carto::HostSimpleMarkerSymbol::create().get());
    EXPECT_FALSE(dialog->editSymbol(marker, 0));
    // Three edits made two calls: the marker symbol was turned down before the user interface was
    // asked.
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].kind, "symbol");
    EXPECT_TRUE(ui.unanswered().empty());
}

TEST(HostSymbolDialog, AcceptingTheFormWritesItsControlsIntoTheCopy) {
    auto copy = host::carto::HostTextSymbol::create();
    const std::string fontName = copy->font()->name();
    host::framework::TextSymbolForm form(copy, nullptr);
    // The constructor fills the controls from the symbol, whose default size is 10.
    EXPECT_EQ(form.size->value(), 10);
    form.size->setValue(18);
    form.red->setValue(200);
    form.blue->setValue(10);
    // The alignment constants serve directly as row numbers of the combo boxes, so the rows must
    // stay in the order of the constants.
    form.horizontal->setCurrentIndex(host::carto::alignCenter);
    form.vertical->setCurrentIndex(host::carto::alignTop);
    form.accept();
    EXPECT_EQ(copy->size(), 18);
    // Red is in the lowest byte and blue in the third, so 200 and 10 give 200 + 10 * 65536 =
    // 655560. Green was left at 0.
    EXPECT_EQ(copy->color()->rgb(), 200u | (10u << 16));
    EXPECT_EQ(copy->horizontalAlignment(), host::carto::alignCenter);
    EXPECT_EQ(copy->verticalAlignment(), host::carto::alignTop);
    // A font the user left alone keeps its name, whatever family stands in for it.
    EXPECT_EQ(copy->font()->name(), fontName);
}
