// A list box that keeps its entries sorted as the platform's list box does: by the
// locale's collation, ignoring case, digits compared as characters (not as numbers).
#pragma once

#include <QCollator>
#include <QListWidget>

#include <string>

namespace host::forms {

class SortedList : public QListWidget {
public:
    // Hidden until shown; the collation is the current locale's.
    explicit SortedList(QWidget* parent = nullptr);

    // Inserted at its sorted place; equal entries keep the order they came in.
    void addEntry(const std::string& text);
    int entryCount() const { return count(); }
    std::string entry(int index) const; // 0-based; a bad index throws E_INVALIDARG
    void removeEntry(int index);
    void clearEntries() { clear(); }

private:
    QCollator collator_;
};

} // namespace host::forms
