/*
 * Builds the progress window and maps the bar's floating-point range onto the widget's integer
 * one. Each setter stores its number and redraws, so minimum, maximum and value may be set in any
 * order. A click on Cancel arrives through Qt's event loop, so a run must let events be processed
 * before it can see the flag.
 */
#include "Kolt_Front_End/extension/frmProgress.h"

#include "Kolt_Front_End/FrontEndModule.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kolt {

namespace {
constexpr int Scale = 1000; // steps of the widget's integer range
}

void frmProgress::ProgressBar::SetMin(float value) {
    min_ = value;
    show();
}

void frmProgress::ProgressBar::SetMax(float value) {
    max_ = value;
    show();
}

void frmProgress::ProgressBar::SetValue(float value) {
    value_ = value;
    show();
}

void frmProgress::ProgressBar::show() {
    // With a range of 0 to 4 and a value of 1 the ratio is 0.25 and the widget gets 250. An empty
    // or reversed range shows as 0, and values outside the range stop at either end.
    float span = max_ - min_;
    double ratio = span > 0 ? std::clamp(double(value_ - min_) / span, 0.0, 1.0) : 0.0;
    bar_->setValue(int(std::lround(ratio * Scale)));
}

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ProgressBar1(new QProgressBar(this)), lblInformation(new QLabel("lblInformation", this)),
      cmdCancel(new QPushButton("Cancel", this)) {
    FrontEndModule::formMade();
    setObjectName("frmProgress");
    setWindowTitle("Progress");
    ProgressBar1.widget()->setObjectName("ProgressBar1");
    ProgressBar1.widget()->setRange(0, Scale);
    ProgressBar1.widget()->setTextVisible(false);
    lblInformation->setObjectName("lblInformation");
    lblInformation->setAlignment(Qt::AlignCenter);
    cmdCancel->setObjectName("cmdCancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1.widget());
    layout->addWidget(lblInformation);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(cmdCancel, &QPushButton::clicked, cmdCancel, [this] { cmdCancel_Click(); });
}

frmProgress::~frmProgress() = default;

} // namespace kolt
