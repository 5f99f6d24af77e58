/*
 * Keeps a list widget in order by finding each new entry's place with a binary search under one
 * collator.
 */
#include "host/framework/forms/SortedList.h"

#include "host/com/Error.h"

#include <QLocale>

namespace host::forms {

SortedList::SortedList(QWidget* parent) : QListWidget(parent), collator_(QLocale()) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(false);
    setVisible(false);
}

void SortedList::addEntry(const std::string& text) {
    QString t = QString::fromStdString(text);
    // After the last entry that does not sort after it, so equal entries keep their order.
    int lo = 0, hi = count();
    // With "apple" and "Pear" held and "pear" added, mid is 1, the compare gives 0, lo becomes 2
    // and the new entry lands after "Pear".
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (collator_.compare(item(mid)->text(), t) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    insertItem(lo, t);
}

std::string SortedList::entry(int index) const {
    if (index < 0 || index >= count())
        throw host::Error(E_INVALIDARG, "SortedList", "Invalid property array index");
    return item(index)->text().toStdString();
}

void SortedList::removeEntry(int index) {
    if (index < 0 || index >= count())
        throw host::Error(E_INVALIDARG, "SortedList", "Invalid property array index");
    // takeItem passes ownership of the item to the caller, so it is deleted here.
    delete takeItem(index);
}

} // namespace host::forms
