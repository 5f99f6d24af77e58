#include "host/framework/QtUiService.h"

#include "host/com/Error.h"
#include "host/framework/CatalogDialog.h"
#include "host/framework/codes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace host::framework {

using host::ui::Answer;
using host::ui::Buttons;
using host::ui::Icon;

namespace {

// Keeps empty fields, and the last field is added even without a closing separator: "a||b" gives
// "a", "", "b", and an empty string gives one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Qt wants "Description (*.a *.b)"; the system writes "Description (*.a)|*.a" pairs, and the
// description does not always show its pattern.
QStringList filterList(const std::string& filters) {
    // Traced: "Text|*.txt;*.csv" has no parenthesis in its name, so it becomes "Text (*.txt
    // *.csv)". The order of the pairs is kept because the file dialogs use positions in this list
    // as filter numbers.
    QStringList out;
    auto parts = split(filters, '|');
    // Testing i + 1 drops a last description that has no pattern, and gives an empty list for an
    // empty string.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        QString name = QString::fromStdString(parts[i]);
        QString pattern = QString::fromStdString(parts[i + 1]).replace(';', ' ');
        if (!name.contains('('))
            name += " (" + pattern + ")";
        out << name;
    }
    return out;
}

QMessageBox::StandardButtons standardButtons(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::SaveDontSaveCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumerators; the box still gets a button to close it.
    return QMessageBox::Ok;
}

Answer answerOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
    // Save and Discard come back as Yes and No, so a caller handles SaveDontSaveCancel with the
    // same answers as YesNoCancel.
    case QMessageBox::Discard:
        return Answer::No;
    case QMessageBox::Save:
        return Answer::Yes;
    default:
        return Answer::Cancel;
    }
}

QMessageBox::Icon iconOf(Icon i) {
    switch (i) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Tells a form closed (by its title bar, or by a close of its own) from one that hid itself:
// the hide that ends an accepted close comes right after the close event.
class CloseWatch final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            closing = true;
        else if (event->type() == QEvent::Hide)
            closed = closing;
        return false;
    }
    bool closing = false;
    bool closed = false;
};

// Where a box or a form opens: over the modal form in front, else over the active window
// (a modeless wizard asking something), else over the owner.
QWidget* frontWindow(QWidget* owner) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return owner;
}

} // namespace

QString qtFilters(const std::string& filters) {
    return filterList(filters).join(";;");
}

void placeOver(QWidget* form, QWidget* over) {
    if (!form || !over || !form->isWindow() || form->isVisible())
        return;
    QWidget* anchor = over->window();
    if (!form->parentWidget() && anchor != form) {
        form->winId();
        if (form->windowHandle() && anchor->windowHandle())
            form->windowHandle()->setTransientParent(anchor->windowHandle());
    }
    if (form->testAttribute(Qt::WA_Moved))
        return;
    form->ensurePolished();
    QSize size = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
    QRect r(QPoint(0, 0), size.expandedTo(QSize(1, 1)));
    r.moveCenter(anchor->frameGeometry().center());
    if (QScreen* screen = anchor->screen()) {
        QRect room = screen->availableGeometry();
        r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() - r.width() + 1)));
        r.moveTop(std::max(room.top(), std::min(r.top(), room.bottom() - r.height() + 1)));
    }
    form->move(r.topLeft());
}

QtUiService::QtUiService() {
    previous_ = host::ui::setService(this);
}

// Drops any override cursor still held, as Qt's cursor stack would otherwise keep it after this
// object is gone. Since the earlier service is put back unconditionally, nested services must be
// destroyed in reverse order of creation.
QtUiService::~QtUiService() {
    setScreenPointer(0);
    host::ui::setService(previous_);
}

Answer QtUiService::message(const std::string& text, const std::string& title, Buttons buttons,
                            Icon icon) {
    // Owned by the form in front, so it opens over that form (even one that stays on top),
    // not behind it. Held by a guard: the box goes with its parent if that is deleted first.
    QPointer<QMessageBox> box = new QMessageBox(
        iconOf(icon), QString::fromStdString(title.empty() ? "Plotvane" : title),
        QString::fromStdString(text), standardButtons(buttons), frontWindow(owner_.data()));
    if (buttons == Buttons::SaveDontSaveCancel)
        box->button(QMessageBox::Discard)->setText("Don't Save");
    // A busy pointer must not hide the box's buttons.
    bool busy = pointerSet_;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    int result = box->exec();
    delete box.data();
    if (busy)
        QApplication::restoreOverrideCursor();
    // Closing a box by its title bar answers its cancel (or only) button.
    if (result == 0 || result == -1)
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    return answerOf(result);
}

void QtUiService::beep() {
    QApplication::beep();
}

int QtUiService::execModal(QWidget* dialog) {
    if (!dialog)
        return -1;
    if (!host::ui::runFormLoad(dialog))
        throw host::Error(E_FORM_UNLOADED, "", "Object was unloaded");
    if (auto* d = qobject_cast<QDialog*>(dialog)) {
        int r = d->exec();
        return r == QDialog::Rejected && !d->property("pvResult").isValid() ? -1 : r;
    }
    // A plain form: modal until it hides (the forms hide or unload themselves).
    QPointer<QWidget> w(dialog);
    CloseWatch watch;
    w->installEventFilter(&watch);
    placeOver(w, frontWindow(owner_.data()));
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    QEventLoop loop;
    while (w && w->isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        // A close the form refused leaves it shown; a later hide of its own is no close.
        if (w && w->isVisible())
            watch.closing = false;
    }
    if (!w)
        return -1;
    w->removeEventFilter(&watch);
    w->setWindowModality(Qt::NonModal);
    if (watch.closed)
        return -1;
    // A form that hid itself answers its own code; one that sets none answers 0.
    QVariant r = w->property("pvResult");
    return r.isValid() ? r.toInt() : 0;
}

void QtUiService::showModeless(QWidget* widget, QWidget* owner) {
    if (!widget)
        return;
    if (owner && widget->parentWidget() != owner && widget->isWindow())
        widget->setParent(owner, widget->windowFlags() | Qt::Window);
    placeOver(widget, owner ? owner : owner_.data());
    widget->show();
    widget->raise();
}

void QtUiService::setTopmost(QWidget* widget, bool topmost) {
    if (!widget)
        return;
    // Changing a window flag hides the widget, so its visibility is noted first and restored
    // after; a hidden form stays hidden.
    bool shown = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (shown)
        widget->show();
}

std::optional<host::ui::FileChoice> QtUiService::saveFileName(const host::ui::FileDialog& r) {
    QFileDialog d(frontWindow(owner_.data()), QString::fromStdString(r.title));
    d.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters = filterList(r.filters);
    d.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        d.selectNameFilter(filters[r.filterIndex - 1]);
    if (!r.proposedName.empty())
        d.selectFile(QString::fromStdString(r.proposedName));
    if (!r.askOverwrite)
        d.setOption(QFileDialog::DontConfirmOverwrite);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return host::ui::FileChoice{d.selectedFiles().front().toStdString(),
                                int(filters.indexOf(d.selectedNameFilter())) + 1};
}

std::optional<host::ui::FileChoice> QtUiService::openFileName(const host::ui::FileDialog& r) {
    QFileDialog d(frontWindow(owner_.data()), QString::fromStdString(r.title));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    QStringList filters = filterList(r.filters);
    d.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        d.selectNameFilter(filters[r.filterIndex - 1]);
    if (!r.proposedName.empty())
        d.setDirectory(QString::fromStdString(r.proposedName));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return host::ui::FileChoice{d.selectedFiles().front().toStdString(),
                                int(filters.indexOf(d.selectedNameFilter())) + 1};
}

std::optional<host::ui::CatalogChoice> QtUiService::catalogSave(const host::ui::CatalogSave& r) {
    return runCatalogDialog(r, frontWindow(owner_.data()));
}

void QtUiService::waitForEvents() {
    // The timer wakes the wait when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    // Bounds the wait to about 100 ms, so a caller polling a condition gets to test it again even
    // when the user does nothing.
    wake.start(100);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtUiService::processEvents() {
    QCoreApplication::processEvents();
}

void QtUiService::setScreenPointer(int code) {
    // The old cursor is popped before another is pushed, so this object holds at most one. Code 11
    // then 13 swaps the wait cursor for the busy one, and any other code just pops.
    if (pointerSet_) {
        QApplication::restoreOverrideCursor();
        pointerSet_ = false;
    }
    if (code == 11 || code == 13) {
        QApplication::setOverrideCursor(code == 11 ? Qt::WaitCursor : Qt::BusyCursor);
        pointerSet_ = true;
    }
}

host::ComPtr<IUnknown> QtUiService::editSymbol(QWidget* dialog,
                                               const host::ComPtr<IUnknown>& copy) {
    // The dialog writes its controls into the copy when its user accepts.
    auto* d = qobject_cast<QDialog*>(dialog);
    // Returns the very object passed in, not a new one; null means cancelled or that the widget is
    // not a QDialog.
    return d && d->exec() == QDialog::Accepted ? copy : nullptr;
}

host::ui::Date QtUiService::today() {
    QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

} // namespace host::framework
