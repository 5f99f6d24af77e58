// The progress window and the command pictures.
#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/extension/frmResources.h"
#include "host/framework/Handles.h"

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace kolt::testing {
namespace {

// Checks two forms without a running host. The progress form is built fresh and driven through its
// members, and is not shown at any point. The pictures come from one shared instance that gives
// out bitmap handles. Their sizes are read back through the handle, and the drawing of two of them
// is then checked pixel by pixel from the labels.
TEST(FrmProgress, CancelOnlyRaisesTheFlagTheDriverClears) {
    frmProgress form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Progress");
    EXPECT_FALSE(form.Cancelled);
    // Two clicks tell setting from toggling: a toggle would be back at false after the second.
    form.cmdCancel->click();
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
    // The widget may count on a scale of its own, so only the proportion is compared. 15 lies 5
    // above the minimum in a range of 20, a quarter of the way.
    EXPECT_EQ(bar->value() - bar->minimum(), (bar->maximum() - bar->minimum()) / 4);
    // Masked, because the alignment may carry a vertical flag as well.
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
        EXPECT_EQ(resources.Bitmap(p.box), handle) << p.box->objectName().toStdString();
        // Goes back from the handle to the picture, so the size is that of what the handle stands
        // for, not of the label.
        QPixmap picture = host::framework::bitmap(handle);
        EXPECT_EQ(picture.width(), p.width) << p.box->objectName().toStdString();
        EXPECT_EQ(picture.height(), p.height) << p.box->objectName().toStdString();
    }
    ASSERT_FALSE(resources.imlIcons.empty());
    EXPECT_FALSE(resources.isVisible());
}

TEST(FrmResources, GeneratorPicturesDrawBlackLinesOnLightGrey) {
    // Away from the star over the top-left corner, a pixel is the background or black.
    auto& resources = frmResources::Instance();
    for (QLabel* box : {resources.picCreateGrid, resources.picCreateStripMap}) {
        QImage image = box->pixmap().toImage();
        // The top-right pixel gives the background colour; at 15 columns from the star's centre it
        // is well clear of it.
        QColor background = image.pixelColor(image.width() - 1, 0);
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Skips a disc around (5, 5). The corner (0, 0) is about 7.07 away and is still
                // checked, while (5, 11), at 6, is not.
                if (std::hypot(x - 5, y - 5) < 7)
                    continue;
                QColor c = image.pixelColor(x, y);
                if (c == background)
                    continue;
                EXPECT_EQ(c.name().toStdString(), "#000000")
                    << box->objectName().toStdString() << " at " << x << ", " << y;
                ++black;
            }
        // A blank picture would pass the loop without one comparison, so a minimum of drawn pixels
        // is asked for.
        EXPECT_GT(black, 30) << box->objectName().toStdString();
    }
}

} // namespace
} // namespace kolt::testing
