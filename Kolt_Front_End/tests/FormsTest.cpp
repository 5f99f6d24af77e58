// The progress window and the command pictures.
#include "Kolt_Front_End/frmProgress.h"
#include "Kolt_Front_End/frmResources.h"
#include "host/framework/Handles.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kolt::testing {
namespace {

// Cancelled is shared between the button and whoever runs the work: clicking sets it and leaves
// the window alone, so the running code must reset the flag itself.
TEST(FrmProgress, CancelOnlyRaisesTheFlagTheDriverClears) {
    frmProgress form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Progress");
    EXPECT_FALSE(form.Cancelled);
    form.cmdCancel->click();
    // The second click shows that the button sets the flag and does not toggle it, as a toggle
    // would be back at false here.
    form.cmdCancel->click();
    EXPECT_TRUE(form.Cancelled);
    EXPECT_TRUE(form.isHidden()) << "the window stays as the driver left it";
    form.Cancelled = false;
    EXPECT_FALSE(form.Cancelled);

    form.ProgressBar1.SetMin(10);
    form.ProgressBar1.SetMax(30);
    form.ProgressBar1.SetValue(15);
    EXPECT_FLOAT_EQ(form.ProgressBar1.Value(), 15);
    auto* bar = form.ProgressBar1.widget();
    // Value 15 in the range 10 to 30 is (15 - 10) / (30 - 10) = 1/4, so the Qt bar must stand a
    // quarter of the way along its own integer range, whatever limits that range has.
    EXPECT_EQ(bar->value() - bar->minimum(), (bar->maximum() - bar->minimum()) / 4);
    EXPECT_EQ(form.lblInformation->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

TEST(FrmResources, EachPictureHasItsSizeAndOneHandle) {
    auto& resources = frmResources::Instance();
    struct Picture {
        QLabel* box;
        int width, height;
    };
    for (Picture p : {Picture{resources.picBook, 16, 15}, Picture{resources.picIdentifier, 21, 22},
                      Picture{resources.picHelp, 16, 16}, Picture{resources.picCreateGrid, 21, 22},
                      Picture{resources.picCreateStripMap, 21, 22}}) {
        std::int32_t handle = resources.Bitmap(p.box);
        EXPECT_NE(handle, 0);
        // Asking again for the same box must give the same handle, so repeated calls do not pile
        // up new bitmaps.
        EXPECT_EQ(resources.Bitmap(p.box), handle) << p.box->objectName().toStdString();
        QPixmap picture = host::framework::bitmap(handle);
        EXPECT_EQ(picture.width(), p.width) << p.box->objectName().toStdString();
        EXPECT_EQ(picture.height(), p.height) << p.box->objectName().toStdString();
    }
    ASSERT_FALSE(resources.imlIcons.empty());
    EXPECT_FALSE(resources.isVisible());
}

} // namespace
} // namespace kolt::testing
