/*
 * One shared event filter that swallows context-menu events for the widgets it is installed on and
 * passes other events on. install and remove both go through targets, so they treat the same
 * objects, and guarded_ remembers those objects through pointers that turn null when an object is
 * destroyed.
 */
#include "host/framework/forms/ContextMenuFilter.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace host::forms {

ContextMenuFilter& ContextMenuFilter::instance() {
    // Never destroyed: guarded widgets may outlive static destruction order.
    static auto* f = new ContextMenuFilter;
    return *f;
}

namespace {
// The widget and, for a scroll area, the viewport that receives its mouse events.
std::vector<QObject*> targets(QWidget* w) {
    std::vector<QObject*> out{w};
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        out.push_back(area->viewport());
    return out;
}
} // namespace

void ContextMenuFilter::install(QWidget* widget) {
    // Without the guards check a second install would list the same objects twice.
    if (!widget || guards(widget))
        return;
    for (QObject* o : targets(widget)) {
        o->installEventFilter(this);
        guarded_.emplace_back(o);
    }
}

void ContextMenuFilter::remove(QWidget* widget) {
    if (!widget)
        return;
    for (QObject* o : targets(widget)) {
        o->removeEventFilter(this);
        // Entries whose object has been destroyed are null by now and are dropped along with o.
        guarded_.erase(std::remove_if(guarded_.begin(), guarded_.end(),
                                      [o](const QPointer<QObject>& p) { return !p || p == o; }),
                       guarded_.end());
    }
}

bool ContextMenuFilter::guards(QWidget* widget) const {
    return std::any_of(guarded_.begin(), guarded_.end(),
                       [widget](const QPointer<QObject>& p) { return p == widget; });
}

bool ContextMenuFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        ++stopped_;
        // Returning true ends delivery before the watched object handles the event.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace host::forms
