#include "host/framework/FormFrame.h"

#include "host/com/ComObject.h"
#include "host/framework/Handles.h"
#include "host/framework/HostApplication.h"
#include "host/framework/QtUiService.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace host::framework {
namespace {

class FormFrameObject final : public host::com::ComObject<host::com::NoModule, IHostFormFrame> {
public:
    ~FormFrameObject() override {
        // The form is its maker's: take it out before the window goes.
        takeOut();
        delete window_.data();
    }

    void create(QWidget* form) override {
        if (form_ == form)
            return;
        takeOut();
        form_ = form;
        if (!form)
            return;
        make();
        window_->layout()->addWidget(form);
        form->show();
        window_->setWindowTitle(form->windowTitle());
        window_->adjustSize();
    }
    QWidget* form() const override { return form_.data(); }
    bool visible() const override { return window_ && window_->isVisible(); }
    void setVisible(bool value) override {
        if (!value) {
            if (window_)
                window_->hide();
            return;
        }
        make();
        placeOver(window_, window_->parentWidget());
        window_->show();
        window_->raise();
    }
    void show(bool value) override { setVisible(value); }
    std::int32_t hWnd() const override { return window_ ? hwndOf(window_.data()) : 0; }

private:
    void make() {
        if (window_)
            return;
        QWidget* owner = nullptr;
        // With a main window as parent, Qt deletes the frame window along with it; window_ then
        // reads null.
        if (auto* app = runningApplication())
            owner = app->mainWindow();
        window_ = new QWidget(owner, Qt::Tool);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void takeOut() {
        // A form that someone has since moved to another parent is left as it is and merely
        // forgotten.
        if (form_ && window_ && form_->parentWidget() == window_.data()) {
            form_->hide();
            window_->layout()->removeWidget(form_.data());
            form_->setParent(nullptr);
        }
        form_ = nullptr;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> form_;
};

} // namespace

ComPtr<IHostFormFrame> HostFormFrame::create() {
    return host::com::makeObject<FormFrameObject>();
}

ComPtr<IHostFormFrame> HostFormFrame::create(QWidget* form) {
    auto frame = create();
    frame->create(form);
    return frame;
}

} // namespace host::framework
