// Keeps the host's context menu off a widget: context-menu events (right click, menu key)
// stop at the widget, while its own mouse handling (a form popping its own menu from a
// node click) goes on. For a scroll area the viewport is guarded too.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace host::forms {

class ContextMenuFilter : public QObject {
public:
    static ContextMenuFilter& instance();

    // Installing twice is installing once; removing what is not guarded does nothing.
    void install(QWidget* widget);
    void remove(QWidget* widget);
    bool guards(QWidget* widget) const;
    // Context-menu events stopped so far.
    int stopped() const { return stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QObject>> guarded_;
    int stopped_ = 0;
};

} // namespace host::forms
