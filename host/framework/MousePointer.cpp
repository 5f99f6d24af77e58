#include "host/framework/MousePointer.h"

#include "host/com/ComObject.h"
#include "host/framework/codes.h"

#include <QCursor>
#include <QGuiApplication>

namespace host::framework {
namespace {

int g_active = 0;

// Each object pushes at most one override cursor and pops it when it goes back to the
// default or is released, so nested pointers stay balanced.
class MousePointerObject final
    : public host::com::ComObject<host::com::NoModule, IHostMousePointer> {
public:
    ~MousePointerObject() override { setPointer(PointerDefault); }

    int pointer() const override { return code_; }
    void setPointer(int code) override {
        bool busy = code != PointerDefault;
        bool wasBusy = code_ != PointerDefault;
        code_ = code;
        if (busy == wasBusy)
            return;
        if (busy) {
            ++g_active;
            if (qGuiApp && !pushed_) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                pushed_ = true;
            }
        } else {
            --g_active;
            if (pushed_ && qGuiApp)
                QGuiApplication::restoreOverrideCursor();
            pushed_ = false;
        }
    }
    void setPointer(const host::com::Variant& code) override { setPointer(int(code.toInt32())); }

private:
    int code_ = PointerDefault;
    bool pushed_ = false;
};

} // namespace

ComPtr<IHostMousePointer> HostMousePointer::create() {
    return host::com::makeObject<MousePointerObject>();
}

int activeMousePointers() {
    return g_active;
}

} // namespace host::framework
