// Neighbour labels are placed against a frame's sides: with the alignments and turns the
// labelling uses, each label's real text extent lies outside the frame.
#include "host/carto/Carto.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace host::carto;
namespace geo = host::geometry;

TEST(LabelPlacement, TextOnEachSideOfAFrameStaysOutsideIt) {
    auto document = HostDocument::create();
    auto layout = document->pageLayout();
    auto frameElement = layout.as<IHostGraphicsContainer>()->elements()[0];
    frameElement->setGeometry(geo::newEnvelope(1, 1, 5, 3));
    auto outline = frameElement->geometry().as<IHostPointCollection>();
    auto display = layout.as<IHostActiveView>()->screenDisplay();

    const struct {
        int from, to;   // outline vertices of the side
        int vertical;   // alignment the labelling gives that side
        double degrees; // its turn
    } sides[] = {
        {0, 1, alignBottom, 90},
        {1, 2, alignBottom, 0},
        {2, 3, alignBottom, 270},
        {3, 0, alignTop, 0},
    };
    auto symbol = HostTextSymbol::create(); // one symbol, re-aligned per label
    symbol->setSize(12);
    symbol->setHorizontalAlignment(alignCenter);
    for (const auto& side : sides) {
        auto a = outline->point(side.from), b = outline->point(side.to);
        auto at = geo::newPoint((a->x() + b->x()) / 2, (a->y() + b->y()) / 2);
        symbol->setVerticalAlignment(side.vertical);
        auto label = HostTextElement::create();
        label.as<IHostTextElement>()->setSymbol(symbol);
        label.as<IHostTextElement>()->setText("B2");
        label->setGeometry(at);
        label.as<IHostTransform>()->rotate(at, std::numbers::pi / 180 * side.degrees);
        layout.as<IHostGraphicsContainer>()->addElement(label, 0);

        auto b2 = label->queryBounds(display);
        SCOPED_TRACE(side.from);
        const double slack = 1e-9;
        bool outside = b2->xMax() <= 1 + slack || b2->xMin() >= 5 - slack ||
                       b2->yMax() <= 1 + slack || b2->yMin() >= 3 - slack;
        EXPECT_TRUE(outside) << b2->xMin() << " " << b2->yMin() << " " << b2->xMax() << " "
                             << b2->yMax();
        // Centred along its side.
        if (side.degrees == 0)
            EXPECT_NEAR((b2->xMin() + b2->xMax()) / 2, 3, 1e-9);
        else
            EXPECT_NEAR((b2->yMin() + b2->yMax()) / 2, 2, 1e-9);
    }
    // Each label kept the alignment it was given, though the symbol moved on.
    auto elements = layout.as<IHostGraphicsContainer>()->elements();
    EXPECT_EQ(elements[1].as<IHostTextElement>()->symbol()->verticalAlignment(), alignBottom);
    EXPECT_EQ(elements[4].as<IHostTextElement>()->symbol()->verticalAlignment(), alignTop);
}

} // namespace
