// A form's pop-up menu: entries addressed by 1-based index whose captions the form changes
// before popping it up at the pointer.
#pragma once

#include <QMenu>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace host::forms {

class PopupMenu {
public:
    explicit PopupMenu(QWidget* parent = nullptr);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // A new last entry; its 1-based index. The caption "-" makes a separator (which still
    // counts as an entry, as in the forms' menu arrays). Failures the handler lets out are
    // shown as messages.
    int add(const std::string& caption, std::function<void()> handler = {});
    int count() const { return int(actions_.size()); }
    // Bad indexes throw E_INVALIDARG "Index out of bounds".
    std::string caption(int index) const;
    void setCaption(int index, const std::string& caption);
    void setEnabled(int index, bool value);
    void setVisible(int index, bool value);
    // Runs an entry as a click on it does.
    void trigger(int index);
    // Shows the menu at the pointer and returns at once; with an observer installed, the
    // observer is called instead (tests pick an entry with trigger).
    void popup();
    QMenu* menu() { return menu_.data(); }

    static void setPopupObserver(std::function<void(PopupMenu& menu)> observer);

private:
    QAction* action(int index) const;

    QPointer<QMenu> menu_; // its parent widget may delete it first
    std::vector<QPointer<QAction>> actions_;
};

} // namespace host::forms
