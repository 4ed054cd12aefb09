// Where a viewer window goes: centred in the screen's available area at the wanted size, no
// larger than that area, its frame counted where the window manager told it.
#include "viewer/ui/ViewerWindowPlacement.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

TEST(ViewerWindowPlacement, CentresTheFrameInTheAvailableAreaAndCapsTheSize) {
    const QMargins noFrame;
    const QMargins titleBar(1, 20, 1, 1);
    const struct {
        const char* what;
        QRect available;
        QMargins frame;
        QSize wanted;
        QRect client;
    } cases[] = {
        {"fits", {0, 0, 1280, 1024}, noFrame, {1100, 850}, {90, 87, 1100, 850}},
        {"too tall for a laptop", {0, 0, 1366, 768}, noFrame, {1100, 850}, {133, 0, 1100, 768}},
        {"the frame fits as well", {0, 0, 1366, 768}, titleBar, {1100, 850}, {133, 20, 1100, 747}},
        {"centred frame included", {0, 0, 1366, 768}, titleBar, {900, 700}, {233, 43, 900, 700}},
        {"a panel takes the top and the left", {60, 30, 1220, 994}, noFrame, {1400, 600}, {60, 227, 1220, 600}},
        {"larger than the screen both ways", {0, 0, 1280, 1024}, titleBar, {99999, 99999}, {1, 20, 1278, 1003}},
        {"nothing wanted", {0, 0, 1280, 1024}, noFrame, {0, -5}, {639, 511, 1, 1}},
        {"a frame taller than the area", {0, 0, 100, 10}, titleBar, {50, 50}, {25, 14, 50, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CentredPlacement(c.available, c.frame, c.wanted), c.client);
    }
}

}  // namespace
}  // namespace quill::viewer
