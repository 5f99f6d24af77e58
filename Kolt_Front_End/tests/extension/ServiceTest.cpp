// Reaching the book through the application, with a minimal application of the test's own.
#include "Kolt_Front_End/extension/CreateMapBook.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "host/carto/Carto.h"
#include "host/com/ComObject.h"
#include "host/framework/ScriptedUi.h"

#include <gtest/gtest.h>

namespace kolt::testing {
namespace {

using host::ComPtr;

// An extension of the right name that is not the map book's.
class ForeignExtension final : public host::com::ComObject<host::com::NoModule, IExtension> {
public:
    // The name the lookup searches for, so this object is found and the failure can only come from
    // the interface it lacks.
    std::string name() override { return "TARVO_KOLT_MapBook"; }
    void startup(const host::com::Variant&) override {}
    void shutdown() override {}
};

// Just enough application for the lookup: a document and room for one extension. The remaining
// members answer with null, zero or false, or do nothing.
class BareApplication final : public host::com::ComObject<host::com::NoModule, IHostApplication> {
public:
    // Open to the test, which starts with none and later puts one into the same application.
    ComPtr<IExtension> extension;

    std::string name() const override { return "Plotvane"; }
    ComPtr<IHostDocument> document() const override { return doc_; }
    std::int32_t hWnd() const override { return 0; }
    ComPtr<IHostStatusBar> statusBar() override { return nullptr; }
    ComPtr<IHostTemplateList> templates() const override { return nullptr; }
    ComPtr<IExtension> findExtensionByName(const std::string& n) const override {
        // The pointer is tested first, as an empty one has no name to ask for. A miss is null and
        // not a failure.
        return extension && n == extension->name() ? extension : nullptr;
    }
    ComPtr<ICommand> currentTool() const override { return nullptr; }
    void setCurrentTool(const ComPtr<IUnknown>&) override {}
    void showDialog(int, const host::com::Variant&) override {}
    bool isDialogVisible(int) const override { return false; }
    ComPtr<IHostCommandBars> commandBars() const override { return nullptr; }

private:
    ComPtr<IHostDocument> doc_ = host::carto::HostDocument::create();
};

// Compared in full, including the two spaces between the sentences.
const char* const NotInstalled = "The TARVO KOLT Map Book Extension is not installed properly.  "
                                 "Please re-install TARVO KOLT Map Book.";

TEST(GetMapBookExtension, TellsTheUserOncePerCallWhenTheExtensionIsMissing) {
    host::testing::ScriptedUi ui;
    auto app = host::com::makeObject<BareApplication>();
    // A second reference to the same object, as the interface the lookup takes; app keeps the
    // concrete type, through which the extension is set later.
    ComPtr<IHostApplication> application(app.get());

    EXPECT_FALSE(GetMapBookExtension(application));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, NotInstalled);
    EXPECT_EQ(ui.calls()[0].title, "TARVO KOLT Map Book Extension Not Found!!!");
    EXPECT_EQ(ui.calls()[0].buttons, host::ui::Buttons::Ok);

    // A command reaching the book stops after the same box.
    auto command = host::com::makeObject<CreateMapBook>();
    // onClick takes no argument, so the application has to reach the command here first.
    command->onCreate(app);
    command->onClick();
    // One box from the direct call and one from the click; the command adds none of its own.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{NotInstalled, NotInstalled}));

    // An extension of that name without the book's interface is a failure of the lookup.
    app->extension = host::com::makeObject<ForeignExtension>();
    // Emptied so that the count below covers this lookup alone.
    ui.clear();
    EXPECT_FALSE(GetMapBookExtension(application));
    ASSERT_EQ(ui.messages().size(), 1u);
    // The routine and step at the front tell this box from the one about a missing installation.
    EXPECT_EQ(ui.messages()[0].rfind("GetMapBookExtension - 1 - ", 0), 0u) << ui.messages()[0];
}

} // namespace
} // namespace kolt::testing
