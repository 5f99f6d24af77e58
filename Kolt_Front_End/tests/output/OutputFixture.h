// What the export and print run tests share: the pages' output dates, the dialogs' deferred
// deletions, and runs whose message pumps are real Qt event loops.
#pragma once

#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesOptions.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "host/com/TextFormat.h"
#include "host/framework/QtUiService.h"
#include "host/output/testing/TestImages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>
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

// The program's own dialog service, so that the run's pumps and boxes are real event loops,
// with a stand-in for the person at the screen: each modal box is recorded and closed, and
// a file dialog is given saveAs, from inside the loop the dialog runs.
class RealDialogs {
public:
    explicit RealDialogs(std::string saveAs = {}) : saveAs_(std::move(saveAs)) {
        QObject::connect(&person_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back(box->text().toStdString());
                box->close();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed into the name box, as selectFile leaves a box that has the focus alone.
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(saveAs_));
                static_cast<QDialog*>(files)->accept(); // as its Save button
            }
        });
        person_.start(10);
    }

    std::vector<std::string> boxes;

private:
    std::string saveAs_;
    host::framework::QtUiService service_;
    QTimer person_;
};

// Something the user asks for at every pass of the event loop, for as long as this lives.
class AtEveryPump {
public:
    explicit AtEveryPump(std::function<void()> action) {
        QObject::connect(&timer_, &QTimer::timeout, [this, action] {
            ++count;
            action();
        });
        timer_.start(0);
    }

    int count = 0;

private:
    QTimer timer_;
};

// Pages of the sample tiles whose frame shows half of each neighbouring tile (a margin of
// 100 percent), so a picture tells which tile it was drawn for.
inline void ShowNeighbours(IOruMapSeries* series) {
    auto options = model::Query<IOruMapSeriesOptions>(series);
    LONG variable = 0;
    options->put_ExtentType(&variable);
    double margin = 100;
    options->put_Margin(&margin);
}

// The tile a page of ShowNeighbours shows, from the pixels a quarter of the frame in from its
// left and right edges: empty beside A1 and C1, the grey fill of the tiles elsewhere.
inline std::string TileShown(const host::output::testing::Rgb& left,
                             const host::output::testing::Rgb& right) {
    using host::output::testing::near;
    const host::output::testing::Rgb white{255, 255, 255}, fill{200, 200, 200};
    if (near(left, white) && near(right, fill))
        return "A1";
    if (near(left, fill) && near(right, fill))
        return "B1";
    if (near(left, fill) && near(right, white))
        return "C1";
    return "none";
}
// Those two places across the page (inches): the frame spans 1 to 7.5 and shows 200 m. The
// row of tiles lies from 4.625 to 7.875 up.
inline constexpr double LeftOfTile = 1.8125, RightOfTile = 6.6875;

} // namespace kolt::testing
