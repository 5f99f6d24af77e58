// The progress window long runs fill: a bar, an information line and a Cancel button that
// only remembers it was clicked. Each run makes its own instance and drives it.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolt {

class frmProgress : public QWidget {
public:
    // The bar's range and value are single-precision numbers; the widget shows them on a
    // fixed integer scale.
    class ProgressBar {
    public:
        explicit ProgressBar(QProgressBar* bar) : bar_(bar) {}
        float Min() const { return min_; }
        void SetMin(float value);
        float Max() const { return max_; }
        void SetMax(float value);
        float Value() const { return value_; }
        void SetValue(float value);
        QProgressBar* widget() const { return bar_; }

    private:
        void show();
        QProgressBar* bar_;
        float min_ = 0, max_ = 100, value_ = 0;
    };

    explicit frmProgress(QWidget* parent = nullptr);
    ~frmProgress() override;

    ProgressBar ProgressBar1;
    QLabel* lblInformation;
    QPushButton* cmdCancel;
    // Set by a click on Cancel; only the driver clears it.
    bool Cancelled = false;

    void cmdCancel_Click() { Cancelled = true; }
};

} // namespace kolt
