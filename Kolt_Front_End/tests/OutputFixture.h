// What the export and print run tests share: the pages' output dates and the dialogs'
// deferred deletions.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Front_End/modGeneralFunctions.h"
#include "host/com/TextFormat.h"

#include <QCoreApplication>
#include <QEvent>

#include <vector>

namespace kolt::testing {

inline const DATE NeverOutput = host::com::makeDate(1900, 1, 1);
inline const DATE Today = host::com::makeDate(2026, 12, 21); // ScriptedUi's today

// Lets deferred deletions run (dialogs unload themselves with deleteLater).
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void ResetDates(IOruMapSeries* series) {
    for (auto& page : SeriesPages(series, false)) {
        DATE d = NeverOutput;
        page->put_LastOutputted(&d);
    }
}

inline std::vector<DATE> Dates(IOruMapSeries* series) {
    std::vector<DATE> dates;
    for (auto& page : SeriesPages(series, false)) {
        DATE d = 0;
        page->get_LastOutputted(&d);
        dates.push_back(d);
    }
    return dates;
}

} // namespace kolt::testing
