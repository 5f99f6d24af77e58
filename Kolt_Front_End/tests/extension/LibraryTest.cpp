// The built library as the host meets it: registered in the settings store, created by its
// categories at start-up, its toolbar and its contents tab built.
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Handles.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/forms/KeyedTree.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kolt::testing {
namespace {

// Starts a whole host application over a scripted user interface and checks what the registered
// extension brings: its object with an empty book, its toolbar and its contents view. The toolbar
// is looked at twice, as the host built it and as its definition reports it, with ItemDef
// receiving the ids. Everything depends on startup having run, and references to the extension's
// objects are dropped before shutdown.
class ItemDef final : public host::com::ComObject<host::com::NoModule, IHostItemDef> {
public:
    std::string id() const override { return id_; }
    void setId(const std::string& progId) override { id_ = progId; }
    bool group() const override { return false; }
    void setGroup(bool) override {}

private:
    // A marker that is no real id, so a call that writes nothing can be told from one that clears
    // the id.
    std::string id_ = "untouched";
};

TEST(FrontEndLibrary, HostStartsTheRegisteredExtensionWithItsToolbarAndTab) {
    // Declared before the application, so it is in place for messages during start-up and is
    // destroyed after it.
    host::testing::ScriptedUi ui;
    host::framework::HostApplication app;
    app.startup();

    // Fatal on failure, because the lines below index the first entry.
    ASSERT_EQ(app.extensions().size(), 1u);
    EXPECT_EQ(app.extensions()[0]->name(), "TARVO_KOLT_MapBook");
    auto own = model::Query<_RazIdoZureExt>(app.extensions()[0].get());
    host::ComPtr<IRazIdoZure> book;
    ASSERT_EQ(own->get_VodEded(book.put()), S_OK);
    EXPECT_EQ(model::ContentCount(book.get()), 0);

    ASSERT_EQ(app.toolBars().size(), 1u);
    QToolBar* bar = app.toolBars()[0];
    EXPECT_EQ(bar->objectName().toStdString(), "Kolt_Front_End.TARVO_KOLT_MapSeriesBar");
    EXPECT_EQ(bar->windowTitle().toStdString(), "TARVO KOLT Map Series");
    // Five buttons, each with its picture; the identifier tool's is checkable.
    std::vector<std::string> captions;
    for (QAction* a : bar->actions()) {
        captions.push_back(a->text().toStdString());
        EXPECT_FALSE(a->icon().isNull()) << captions.back();
        EXPECT_TRUE(a->isEnabled()) << captions.back();
        EXPECT_EQ(a->isCheckable(), a->objectName() == "Kolt_Front_End.PageIdentifier");
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Create Map Book", "Add Identifier Frame",
                                                  "Manage Map Grids", "Strip Map", "KOLT Help"}));
    // The streamed front() is evaluated only when the check fails, which means there is a message
    // to read; an empty list is not touched.
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();

    auto def = host::com::createByProgId<IToolBarDef>("Kolt_Front_End.RazIdoZureBar");
    ASSERT_EQ(def->itemCount(), 5);
    std::vector<std::string> ids;
    // Positions count from 0, so 0 to 4 are the five items. -1 and 5 lie just outside and must
    // leave the item as it was, which gives the "untouched" at both ends of the expected list.
    for (int pos : {-1, 0, 1, 2, 3, 4, 5}) {
        // A new item for each position; a reused one would still hold the id from position 4 when
        // 5 is asked.
        auto item = host::com::makeObject<ItemDef>();
        def->itemInfo(pos, item);
        ids.push_back(item->id());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "untouched", "Kolt_Front_End.CreateMapBook", "Kolt_Front_End.PageIdentifier",
                       "Kolt_Front_End.clsMapGridButton", "Kolt_Front_End.clsStripMapButton",
                       "Kolt_Front_End.clsHelpButton", "untouched"}));

    auto views = app.contentsViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->name(), "KOLT Map Book");
    // The view gives out only a window handle. It is turned back into a widget, and the cast
    // yields null if that is not a keyed tree.
    auto* tree = dynamic_cast<host::forms::KeyedTree*>(host::framework::widget(views[0]->hWnd()));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->count(), 1);
    // Tree nodes are counted from 1, unlike the toolbar positions.
    EXPECT_EQ(tree->node(1).text(), "Map Book");

    // These locals would otherwise hold their objects until the end of the test, past the
    // shutdown.
    def = nullptr;
    views.clear();
    own = nullptr;
    book = nullptr;
    app.shutdown();
    EXPECT_TRUE(ui.unanswered().empty());
}

} // namespace
} // namespace kolt::testing
