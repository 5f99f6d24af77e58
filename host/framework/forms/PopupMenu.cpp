/*
 * Wraps a QMenu whose entries are reached by 1-based position. Adding appends to both the menu and
 * a parallel list of guarded pointers, and the methods that take an index share one checked lookup
 * into that list. Popping up shows the menu, or hands this object to a single process-wide
 * observer when one is set.
 */
#include "host/framework/forms/PopupMenu.h"

#include "host/com/Error.h"
#include "host/framework/HostApplication.h"

#include <QCursor>

namespace host::forms {
namespace {

std::function<void(PopupMenu&)>& observer() {
    static std::function<void(PopupMenu&)> f;
    return f;
}

} // namespace

PopupMenu::PopupMenu(QWidget* parent) : menu_(new QMenu(parent)) {}

PopupMenu::~PopupMenu() {
    // A parented menu belongs to its parent widget; only a parentless one that is still alive is
    // deleted here.
    if (menu_ && !menu_->parent())
        delete menu_.data();
}

int PopupMenu::add(const std::string& caption, std::function<void()> handler) {
    QAction* a = nullptr;
    if (caption == "-") {
        a = menu_->addSeparator();
    } else {
        a = menu_->addAction(QString::fromStdString(caption));
        std::string what = "Menu " + caption;
        QObject::connect(a, &QAction::triggered, [handler, what] {
            if (handler)
                framework::HostApplication::guarded(what, handler);
        });
    }
    actions_.push_back(a);
    return count();
}

QAction* PopupMenu::action(int index) const {
    // Index 1 is slot 0. An action already destroyed, as when the parent widget took the menu with
    // it, fails like a bad index.
    if (index < 1 || index > count() || !actions_[std::size_t(index - 1)])
        throw host::Error(E_INVALIDARG, "PopupMenu", "Index out of bounds");
    return actions_[std::size_t(index - 1)].data();
}

std::string PopupMenu::caption(int index) const {
    QAction* a = action(index);
    return a->isSeparator() ? "-" : a->text().toStdString();
}

void PopupMenu::setCaption(int index, const std::string& caption) {
    action(index)->setText(QString::fromStdString(caption));
}

void PopupMenu::setEnabled(int index, bool value) {
    action(index)->setEnabled(value);
}

void PopupMenu::setVisible(int index, bool value) {
    action(index)->setVisible(value);
}

void PopupMenu::trigger(int index) {
    QAction* a = action(index);
    if (a->isEnabled() && !a->isSeparator())
        a->trigger();
}

void PopupMenu::popup() {
    if (observer()) {
        observer()(*this);
        return;
    }
    if (menu_)
        menu_->popup(QCursor::pos());
}

void PopupMenu::setPopupObserver(std::function<void(PopupMenu&)> f) {
    observer() = std::move(f);
}

} // namespace host::forms
