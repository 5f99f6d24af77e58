// The program's own dialog service, offscreen: what a modal form answers, and where forms
// and boxes open.
#include "host/framework/QtUiService.h"

#include "host/framework/FormFrame.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/registry/testing/TemporaryStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace host::framework {
namespace {

// The person at the screen: acts once the service shows what `act` waits for (act answers
// true when it has acted). Gives up after a while, hiding every window, so no test hangs.
class User {
public:
    explicit User(std::function<bool()> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (act_()) {
                timer_.stop();
            } else if (++tries_ > 300) {
                ADD_FAILURE() << "nothing was shown";
                timer_.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    w->hide();
            }
        });
        timer_.start(10);
    }

private:
    std::function<bool()> act_;
    QTimer timer_;
    int tries_ = 0;
};

QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(QtUiService, AModalFormAnswersItsOwnCodeWhenItHidesAndMinusOneWhenClosed) {
    QtUiService ui;
    struct Case {
        bool closeBox;
        QVariant code; // the form's own, if it sets one
        int expected;
    } cases[] = {{false, {}, 0}, {false, 7, 7}, {true, {}, -1}, {true, 7, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.closeBox ? "close box" : "hides itself") + " " +
                     c.code.toString().toStdString());
        QWidget form;
        if (c.code.isValid())
            form.setProperty("pvResult", c.code);
        User user([&] {
            if (!form.isVisible())
                return false;
            if (c.closeBox)
                form.windowHandle()->close(); // what the window system's close box sends
            else
                form.hide();
            return true;
        });
        EXPECT_EQ(ui.execModal(&form), c.expected);
    }
}

// Without a window manager nothing places a plain form: it opened at the screen's corner,
// over the menu and the toolbar, and a box it asked for opened behind it.
TEST(QtUiService, FormsAndBoxesOpenOverTheWindowInFront) {
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    QtUiService ui;
    ui.setOwner(&main);
    const QPoint centre = main.frameGeometry().center();
    auto expectOver = [&](const QWidget& w, const char* what) {
        QPoint at = w.frameGeometry().center();
        EXPECT_NEAR(at.x(), centre.x(), 2) << what;
        EXPECT_NEAR(at.y(), centre.y(), 2) << what;
    };

    QWidget form; // parentless, as the system's dialogs are
    form.resize(200, 100);
    QRect formAt;
    QWindow* transient = nullptr;
    QWidget* boxParent = nullptr;
    User user([&] {
        if (!form.isVisible())
            return false;
        formAt = form.frameGeometry();
        transient = form.windowHandle()->transientParent();
        User answer([&] {
            auto* box = shownBox();
            if (!box)
                return false;
            boxParent = box->parentWidget();
            box->buttons().front()->click();
            return true;
        });
        ui.message("Asked by the form", {}, host::ui::Buttons::Ok, host::ui::Icon::None);
        form.hide();
        return true;
    });
    ui.execModal(&form);
    EXPECT_NEAR(formAt.center().x(), centre.x(), 2);
    EXPECT_NEAR(formAt.center().y(), centre.y(), 2);
    EXPECT_EQ(transient, main.windowHandle()) << "kept above the main window";
    EXPECT_EQ(boxParent, &form) << "the box belongs to the form in front";

    // A modeless wizard opens over its owner too; where it was put, it comes back.
    QWidget wizard;
    wizard.resize(300, 200);
    ui.showModeless(&wizard, &main);
    expectOver(wizard, "wizard");
    wizard.hide();
    wizard.move(120, 130);
    ui.showModeless(&wizard, &main);
    EXPECT_EQ(wizard.pos(), QPoint(120, 130));
}

// The frame that holds the print, export and progress forms opened there too.
TEST(HostFormFrame, OpensOverTheMainWindow) {
    host::registry::testing::TemporaryStore store{false};
    host::testing::ScriptedUi ui;
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    HostApplication app;
    app.startup();
    app.setMainWindow(&main);
    QWidget form;
    form.resize(250, 150);
    auto frame = HostFormFrame::create(&form);
    frame->show(true);
    QWidget* window = form.window();
    ASSERT_NE(window, &form);
    QPoint at = window->frameGeometry().center(), centre = main.frameGeometry().center();
    EXPECT_NEAR(at.x(), centre.x(), 2);
    EXPECT_NEAR(at.y(), centre.y(), 2);
    frame = nullptr;
    app.shutdown();
}

} // namespace
} // namespace host::framework
