// Page-specific annotation groups and page-only elements: showing, deleting and renumbering
// by page, converting labels page by page with the annotation dialogs.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/series/frmAnnotationDialog.h"
#include "Kolt_Front_End/series/frmDeleteAnnotationDialog.h"
#include "host/com/Variant.h"

#include <QPushButton>

namespace kolt::testing {
namespace {

using host::ComPtr;

// Order matters: the visibility table below lists its flags in this order, and the renumbering
// test picks out entries 1, 3 and 9. The names cover a plain number, two digits, a leading zero, a
// tail after the number, an empty number, no page marker at all and the marker twice.
const std::vector<std::string> GroupNames = {
    "Roads_Anno_Page_1",  "Roads_Anno_Page_2",        "Roads_Anno_Page_10", "Roads_Anno_Page_2b",
    "Roads_Anno_Page_09", "Roads_Anno_Page_7 old",    "Roads_Anno_Page_",   "Roads",
    "Roads_Anno",         "A_Anno_Page_X_Anno_Page_3"};

// Each test calls StartHost itself, after SetUp has stored the content, so a test can still
// replace or wrap extraContent first. The helpers fetch the graphics layer from the current
// document at every call and so keep working after a document is reopened.
class PageAnnotationTest : public MapBookTest {
protected:
    void SetUp() override {
        MapBookTest::SetUp();
        // The lines span x 10 to 90, 110 to 190 and 210 to 290, so none crosses from one tile into
        // the next and each page has exactly one label to convert.
        extraContent = [](host::testing::DocumentBuilder& b, const ComPtr<IHostDataFrame>& f) {
            // One street in each tile, labelled by its name.
            b.addLines(f, "streets", "Streets",
                       {{{10, 50}, {90, 50}}, {{110, 50}, {190, 50}}, {{210, 50}, {290, 50}}});
        };
    }
    ComPtr<IHostLayer> GraphicsLayer() const {
        return document()->focusMap()->defaultGraphicsLayer();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        auto groups = GraphicsLayer().as<IHostCompositeLayer>();
        for (int i = 0; i < groups->count(); ++i)
            out.push_back(groups->layer(i)->name());
        return out;
    }
    // Runs over the groups in the same order as Names(), so an index means the same group in both
    // lists.
    std::vector<bool> Visibility() const {
        std::vector<bool> out;
        auto groups = GraphicsLayer().as<IHostCompositeLayer>();
        for (int i = 0; i < groups->count(); ++i)
            out.push_back(groups->layer(i)->visible());
        return out;
    }
    // Groups made here get no associated layer, and a name already present is not checked for.
    void AddGroups(const std::vector<std::string>& names) {
        for (const auto& n : names)
            GraphicsLayer().as<IHostAnnotationGroups>()->addGroup(n);
    }
    // Gives the first layer of that name, or null when the frame has none.
    ComPtr<IHostLayer> Layer(const std::string& name) const {
        auto frame = detail();
        for (int i = 0; i < frame->layerCount(); ++i)
            if (frame->layer(i)->name() == name)
                return frame->layer(i);
        return nullptr;
    }
    // An absent group gives the single text "missing", which sets it apart from a group that
    // exists but holds no elements. The group must hold text elements only, since each one is read
    // as text.
    std::vector<std::string> GroupTexts(const std::string& group) const {
        std::vector<std::string> out;
        auto layer = GraphicsLayer().as<IHostAnnotationGroups>()->findGroup(group);
        if (!layer)
            return {"missing"};
        for (auto& e : layer.as<IHostGraphicsContainer>()->elements())
            out.push_back(e.as<IHostTextElement>()->text());
        return out;
    }
};

// What counts is the number at the front of the text after the last marker: "09" is 9, "2b" is 2,
// "7 old" is 7 and an empty text is 0. The name with two markers shows on page 3 and not on page
// 0, so its first marker is not the one read. Names without the full marker show on every page
// tried.
TEST_F(PageAnnotationTest, GroupsShowByTheirLeadingNumber) {
    StartHost();
    AddGroups(GroupNames);
    auto app = host->application();
    struct Case {
        std::int32_t page;
        std::vector<bool> visible; // in the order of GroupNames
    };
    const bool T = true, F = false;
    const Case cases[] = {
        {1, {T, F, F, F, F, F, F, T, T, F}},  {2, {F, T, F, T, F, F, F, T, T, F}},
        {10, {F, F, T, F, F, F, F, T, T, F}}, {9, {F, F, F, F, T, F, F, T, T, F}},
        {7, {F, F, F, F, F, T, F, T, T, F}},  {0, {F, F, F, F, F, F, T, T, T, F}},
        {3, {F, F, F, F, F, F, F, T, T, T}},  {4, {F, F, F, F, F, F, F, T, T, F}},
    };
    // The groups are not reset between cases, so each call must also undo the one before: going
    // from page 1 to page 2 hides entry 0 and shows entries 1 and 3.
    for (const Case& c : cases) {
        ShowPageSpecificAnnotation(app, c.page);
        EXPECT_EQ(Visibility(), c.visible) << "page " << c.page;
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();

    // A suffix beyond 32 bits fails where it is read; the groups before it are done.
    AddGroups({"Big_Anno_Page_99999999999"});
    // Page 4, the last case of the table, left entry 0 hidden, so finding it visible afterwards
    // proves that this call set it before the overflow stopped it.
    ShowPageSpecificAnnotation(app, 1);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"ShowPageSpecificAnnotation - 3 - Overflow"});
    EXPECT_TRUE(Visibility()[0]);
}

// Deleting compares the page text exactly, so "2" leaves "2b" and "9" leaves "09". Renumbering
// reads numbers instead, lowers those above the given page by one and writes the name anew without
// leading zero or tail.
TEST_F(PageAnnotationTest, DeletionComparesTextsAndRenumberingNumbers) {
    StartHost();
    auto app = host->application();
    struct Case {
        const char* page;
        std::vector<std::string> afterDelete;
    };
    // Takes the list by value, so GroupNames stays whole. The name must be in the list, because
    // erasing at end() is undefined.
    auto without = [](std::vector<std::string> v, const std::string& gone) {
        v.erase(std::find(v.begin(), v.end(), gone));
        return v;
    };
    const Case deletions[] = {{"2", without(GroupNames, "Roads_Anno_Page_2")},
                              {"3", without(GroupNames, "A_Anno_Page_X_Anno_Page_3")},
                              {"", without(GroupNames, "Roads_Anno_Page_")},
                              {"9", GroupNames},
                              {"10", without(GroupNames, "Roads_Anno_Page_10")}};
    for (const Case& c : deletions) {
        AddGroups(GroupNames);
        DeletePageSpecificAnnotation(app, c.page);
        EXPECT_EQ(Names(), c.afterDelete) << "page '" << c.page << "'";
        // Names() returns a copy, so deleting groups does not disturb the loop. The layer has to
        // be empty again before the next case adds the full set.
        for (const auto& n : Names())
            GraphicsLayer().as<IHostAnnotationGroups>()->deleteGroup(n);
    }

    AddGroups(GroupNames);
    // Only numbers above 3 move: 10 becomes 9, "09" becomes 8 and "7 old" becomes 6. "2b" is not
    // above 3, so it is not rewritten and keeps its tail, and the group numbered 3 stays as it is.
    ReNumberPageSpecificAnnotation(app, "3");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Roads_Anno_Page_1", "Roads_Anno_Page_2",
                                                 "Roads_Anno_Page_9", "Roads_Anno_Page_2b",
                                                 "Roads_Anno_Page_8", "Roads_Anno_Page_6",
                                                 "Roads_Anno_Page_", "Roads", "Roads_Anno",
                                                 "A_Anno_Page_X_Anno_Page_3"}));
    // Works on the names left by the first renumbering. Now 2 and "2b" both lie above 1 and end up
    // with the same name, while the last group goes from 3 to 2.
    ReNumberPageSpecificAnnotation(app, "1");
    EXPECT_EQ(Names()[1], "Roads_Anno_Page_1");
    EXPECT_EQ(Names()[3], "Roads_Anno_Page_1") << "2b counts as 2 and loses its tail";
    EXPECT_EQ(Names()[9], "A_Anno_Page_X_Anno_Page_2");
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// Page-only elements carry their page number as text in the type property. An element takes part
// only if its name matches the tag exactly.
TEST_F(PageAnnotationTest, PageOnlyElementsGoAndMoveDownByTheirTypeText) {
    StartHost();
    auto layout = document()->pageLayout().as<IHostGraphicsContainer>();
    auto add = [&](const char* name, const std::string& type) {
        auto e = host::carto::HostRectangleElement::create();
        e->setGeometry(host::testing::DocumentBuilder::rectangle(0, 0, 1, 1));
        e.as<IHostElementProperties>()->setName(name);
        e.as<IHostElementProperties>()->setType(type);
        layout->addElement(e, 0);
    };
    for (int n = 1; n <= 7; ++n)
        add("RAZIDOZURE - THISPAGEONLY", std::to_string(n));
    add("RAZIDOZURE - THISPAGEONLY", "x");
    // These two must come through untouched: one has another tag and the other a name that merely
    // begins with the right one. Their types, 5 and 4, are values that the calls below would
    // otherwise change or delete.
    add("RAZIDOZURE - ALLPAGESBUTTHIS", "5");
    add("RAZIDOZURE - THISPAGEONLYX", "4");
    // The cast gives null for elements of other kinds, so only rectangles are listed, in container
    // order.
    auto types = [&] {
        std::vector<std::string> out;
        for (auto& e : layout->elements())
            if (e.as<IHostRectangleElement>())
                out.push_back(e.as<IHostElementProperties>()->type());
        return out;
    };
    auto app = host->application();
    // Deleting comes before renumbering. The other way round, element 5 would become a second 4
    // and the delete would take both. As it is, 4 goes and then 5, 6, 7 become 4, 5, 6, while "x"
    // is no number and stays.
    DeletePageSpecificMapElements(app, "4");
    ReNumberPageSpecificMapElements(app, "4");
    EXPECT_EQ(types(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "x", "5", "4"}));
    // Deletion compares text, so even the type "x" can be removed. Renumbering from 1 then turns 2
    // to 6 into 1 to 5, which leaves two elements of type "1".
    DeletePageSpecificMapElements(app, "x");
    ReNumberPageSpecificMapElements(app, "1");
    EXPECT_EQ(types(), (std::vector<std::string>{"1", "1", "2", "3", "4", "5", "5", "4"}));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(PageAnnotationTest, ConvertingThreePagesMakesOneGroupPerPageWithItsOwnLabels) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    // The press on a page node further down only finds it if the node lies inside the view.
    tree().resize(400, 600);
    ui.clear();

    // The dialog offers both feature layers; Streets is chosen.
    std::vector<std::string> offered;
    // The answer must be registered before the menu click, because the dialog runs inside that
    // click. The handler fills the captured list of offered layers, which is checked once the
    // click has returned.
    ui.answerModal([&](QWidget* w) {
        auto* dialog = dynamic_cast<frmAnnotationDialog*>(w);
        EXPECT_TRUE(dialog);
        for (int i = 0; i < dialog->lstLayers->entryCount(); ++i) {
            offered.push_back(dialog->lstLayers->entry(i));
            dialog->lstLayers->item(i)->setSelected(dialog->lstLayers->entry(i) == "Streets");
        }
        dialog->cmdOK->click();
        // Checked inside the handler, while the dialog pointer can still be used: the click on OK
        // has already unloaded the form and hidden its frame.
        EXPECT_FALSE(dialog->loaded());
        EXPECT_FALSE(dialog->Frame()->visible());
        return 0;
    });
    // Entries are numbered from 0 with the separators counted, which makes 23 "Convert Labels To
    // Annotation...".
    panel().mnuSeries_Click(23);
    EXPECT_EQ(offered, (std::vector<std::string>{"Streets", "Tiles"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Streets_Anno_Page_1", "Streets_Anno_Page_2",
                                                 "Streets_Anno_Page_3"}));
    EXPECT_EQ(GroupTexts("Streets_Anno_Page_1"), std::vector<std::string>{"Line 1"});
    EXPECT_EQ(GroupTexts("Streets_Anno_Page_2"), std::vector<std::string>{"Line 2"});
    EXPECT_EQ(GroupTexts("Streets_Anno_Page_3"), std::vector<std::string>{"Line 3"});
    // The labels now exist as text elements, so the layer's own labelling has to be off or each
    // text would be drawn twice.
    EXPECT_FALSE(Layer("Streets").as<IHostFeatureLayerDisplay>()->displayLabels());
    EXPECT_EQ(Visibility(), (std::vector<bool>{true, false, false})) << "the first page shows";
    EXPECT_EQ(model::CurrentPageNumber(firstSeries().get()), 1);
    EXPECT_EQ(ui.screenPointer(), 0);

    // Viewing page 2 shows only its group; deleting it moves page 3's group down.
    tree().press(tree().pointOn(tree().node(4), 100), 1);
    panel().mnuPage_Click(0);
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, true, false}));
    panel().mnuPage_Click(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Streets_Anno_Page_1", "Streets_Anno_Page_2"}));
    EXPECT_EQ(GroupTexts("Streets_Anno_Page_2"), std::vector<std::string>{"Line 3"});

    // Layers with page groups are offered for deletion only, and a reopened document keeps
    // the groups with their layer.
    std::string path = folder.file("annotated.kvd");
    host->saveDocumentAs(path);
    host->openDocument(path);
    // Fetched again after the reopening, since the groups now belong to the newly loaded document.
    // Entry 1 is the renamed group, so its link to Streets survived both the new name and the
    // saving.
    auto groups = GraphicsLayer().as<IHostCompositeLayer>();
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->layer(1).as<IHostAnnotationGroup>()->associatedLayer()->name(), "Streets");
    ui.answerModal([&](QWidget* w) {
        auto* dialog = dynamic_cast<frmAnnotationDialog*>(w);
        EXPECT_EQ(dialog->lstLayers->entryCount(), 1);
        EXPECT_EQ(dialog->lstLayers->entry(0), "Tiles");
        dialog->cmdCancel->click();
        return 0;
    });
    panel().mnuSeries_Click(23);
    ui.answerModal([&](QWidget* w) {
        auto* dialog = dynamic_cast<frmDeleteAnnotationDialog*>(w);
        // Streets has two groups but one entry: the dialog lists layers, and deleting a layer
        // takes all its page groups.
        EXPECT_EQ(dialog->lstLayers->entryCount(), 1);
        dialog->lstLayers->item(0)->setSelected(true);
        dialog->cmdOK->click();
        return 0;
    });
    panel().mnuSeries_Click(24);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_TRUE(ui.unanswered().empty());
}

// A group whose layer is gone may share its name with a group of the chosen layer; only the
// chosen layer's groups go, wherever the other one stands.
TEST_F(PageAnnotationTest, DeletingALayersGroupsLeavesAGroupOfTheSameNameWithoutALayer) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    ui.clear();
    using Group = std::pair<std::string, std::string>; // name, its layer ("" for none)
    // The orphan and the first Streets group differ only in their layer. Both orders are tried
    // because a lookup by name that takes the first match would go wrong with the orphan in front,
    // and one that takes the last match with the orphan at the end.
    const Group orphan{"Streets_Anno_Page_1", ""};
    const Group tiles{"Tiles_Anno_Page_1", "Tiles"};
    const Group streets1{"Streets_Anno_Page_1", "Streets"};
    const Group streets2{"Streets_Anno_Page_2", "Streets"};
    const struct {
        const char* order;
        std::vector<Group> groups;
        std::vector<Group> left;
    } cases[] = {{"without a layer first", {orphan, streets1, streets2, tiles}, {orphan, tiles}},
                 {"without a layer last", {streets1, tiles, streets2, orphan}, {tiles, orphan}}};
    auto groups = GraphicsLayer().as<IHostAnnotationGroups>();
    // Pairs each group with its layer's name, because the name alone cannot tell which of the two
    // equal groups is left.
    auto now = [&] {
        std::vector<Group> out;
        auto all = GraphicsLayer().as<IHostCompositeLayer>();
        for (int i = 0; i < all->count(); ++i) {
            auto owner = all->layer(i).as<IHostAnnotationGroup>()->associatedLayer();
            out.push_back({all->layer(i)->name(), owner ? owner->name() : ""});
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        for (const Group& g : c.groups) {
            auto group = groups->addGroup(g.first);
            if (!g.second.empty())
                group.as<IHostAnnotationGroup>()->setAssociatedLayer(Layer(g.second));
        }
        ui.answerModal([&](QWidget* w) {
            auto* dialog = dynamic_cast<frmDeleteAnnotationDialog*>(w);
            EXPECT_TRUE(dialog);
            // EXPECT_TRUE only records a failure and goes on, so the null pointer has to be caught
            // here before it is used.
            if (!dialog)
                return 0;
            for (int i = 0; i < dialog->lstLayers->entryCount(); ++i)
                dialog->lstLayers->item(i)->setSelected(dialog->lstLayers->entry(i) == "Streets");
            dialog->cmdOK->click();
            return 0;
        });
        panel().mnuSeries_Click(24);
        EXPECT_EQ(now(), c.left);
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
        // Each case leaves two groups behind that would add to the next one. Reading the front
        // group's name anew each time also copes with equal names.
        while (GraphicsLayer().as<IHostCompositeLayer>()->count() > 0)
            groups->deleteGroup(GraphicsLayer().as<IHostCompositeLayer>()->layer(0)->name());
    }
}

TEST_F(PageAnnotationTest, APageThatCannotBeDrawnGetsNoGroups) {
    StartHost();
    StoreAndReopen({SeriesSetup{}});
    // The rename comes after the series was stored, so the frame name kept in the series no longer
    // matches any frame and every page fails to draw.
    detail()->setName("Elsewhere");
    ui.clear();
    ui.answerModal([&](QWidget* w) {
        auto* dialog = dynamic_cast<frmAnnotationDialog*>(w);
        for (int i = 0; i < dialog->lstLayers->entryCount(); ++i)
            dialog->lstLayers->item(i)->setSelected(true);
        dialog->cmdOK->click();
        return 0;
    });
    panel().mnuSeries_Click(23);
    EXPECT_TRUE(Names().empty());
    auto messages = ui.messages();
    // One message per page comes first and others may follow, so only a minimum is required. The
    // fatal assertion also keeps the loop from reading past the end.
    ASSERT_GE(messages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(messages[i], "Could not find map in DrawPage routine!!!");
}

TEST_F(PageAnnotationTest, EachEntryOfANameConvertsEveryLayerOfThatName) {
    // The copy is needed because extraContent is replaced next. A lambda that called extraContent
    // itself would call itself without end.
    auto streets = extraContent;
    extraContent = [streets](host::testing::DocumentBuilder& b, const ComPtr<IHostDataFrame>& f) {
        streets(b, f);
        // A second layer with the same name, its line also in the first tile, so that page A1
        // finds a label in both.
        b.addLines(f, "more", "Streets", {{{20, 60}, {80, 60}}});
    };
    StartHost();
    SeriesSetup one;
    one.pages = {"A1"};
    StoreAndReopen({one});
    ui.clear();
    ui.answerModal([](QWidget* w) {
        auto* dialog = dynamic_cast<frmAnnotationDialog*>(w);
        EXPECT_EQ(dialog->lstLayers->entry(0), "Streets");
        EXPECT_EQ(dialog->lstLayers->entry(1), "Streets") << "both are listed";
        dialog->lstLayers->item(0)->setSelected(true);
        dialog->cmdOK->click();
        return 0;
    });
    panel().mnuSeries_Click(23);
    // Only one entry was selected, yet there are two groups of one name: the conversion looks
    // layers up by name and takes both.
    EXPECT_EQ(Names(), std::vector<std::string>(2, "Streets_Anno_Page_1"));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// Called directly, without the dialog. The layer is refused with a warning that names it, and no
// group is made.
TEST_F(PageAnnotationTest, ConversionRefusesANonFeatureLayer) {
    StartHost();
    auto group = host::carto::HostGroupLayer::create();
    group->setName("Group");
    CreatePageSpecificAnnotation(host->application(), group, "1");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{
                                 "Warning, the following layer: 'Group' is not a feature layer"});
    EXPECT_TRUE(Names().empty());
}

} // namespace
} // namespace kolt::testing
