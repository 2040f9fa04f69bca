/*
 * Checks the arithmetic that places the game's picture on a widget or a full screen. A
 * whole-number scale is chosen first, ViewLayout::fullScreen then derives from it the size in
 * virtual pixels and the origin that centres the leftover, and the layout converts coordinates in
 * both directions. The expected numbers mostly sit at rounding edges, where an off-by-one would
 * show.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/view_layout.h"

namespace quenby {
namespace {

// The window at zoom 1 is 552 × 319: the picture and buttons, the menu bar.
struct ScaleCase {
    int windowWidth, windowHeight;
    int scale;
};

class FullScreenScales : public ::testing::TestWithParam<ScaleCase> {};

// The smaller of the two whole quotients decides: 1920 / 552 and 1080 / 319 both give 3. A width
// of 1103 is one pixel short of 2 × 552 and a height of 637 one short of 2 × 319, so both stay at
// 1. A screen smaller than the window still gets 1, not 0.
TEST_P(FullScreenScales, AreTheLargestWholeFactorThatFitsTheScreen) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(ViewLayout::fittingScale(c.windowWidth, c.windowHeight, 552, 319), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenScales,
                         ::testing::Values(ScaleCase{1920, 1080, 3}, ScaleCase{1366, 768, 2},
                                           ScaleCase{3840, 2160, 6}, ScaleCase{640, 480, 1},
                                           ScaleCase{1103, 1080, 1}, ScaleCase{1920, 637, 1},
                                           ScaleCase{500, 300, 1}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             return std::to_string(info.param.windowWidth) + "x" +
                                    std::to_string(info.param.windowHeight);
                         });

struct FullScreenCase {
    int widgetWidth, widgetHeight, scale;
    int originX, originY, virtualWidth, virtualHeight;
};

class FullScreenLayouts : public ::testing::TestWithParam<FullScreenCase> {};

// The virtual size is the widget size divided by the scale and rounded down, and half the
// remainder becomes the origin. For 1925 at scale 3 that is 641, which covers 1923 pixels and
// leaves 2, so the origin is 1.
TEST_P(FullScreenLayouts, HoldTheWholeWidgetInVirtualPixelsCentred) {
    const FullScreenCase& c = GetParam();
    ViewLayout layout = ViewLayout::fullScreen(c.widgetWidth, c.widgetHeight, c.scale);
    EXPECT_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.originX, c.originX);
    EXPECT_EQ(layout.originY, c.originY);
    EXPECT_EQ(layout.virtualWidth, c.virtualWidth);
    EXPECT_EQ(layout.virtualHeight, c.virtualHeight);
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenLayouts,
                         ::testing::Values(FullScreenCase{1920, 1023, 3, 0, 0, 640, 341},
                                           FullScreenCase{1925, 1085, 3, 1, 1, 641, 361},
                                           FullScreenCase{1366, 730, 2, 0, 0, 683, 365},
                                           FullScreenCase{640, 461, 1, 0, 0, 640, 461}),
                         [](const ::testing::TestParamInfo<FullScreenCase>& info) {
                             return std::to_string(info.param.widgetWidth) + "x" +
                                    std::to_string(info.param.widgetHeight);
                         });

TEST(ViewLayoutMapping, WidgetPixelsMapBackToVirtualPixels) {
    ViewLayout layout = ViewLayout::fullScreen(1925, 1085, 3);
    // The picture's top-left pixel at virtual (44, 71).
    EXPECT_EQ(layout.toWidgetX(44), 133);
    // The origin is 1 on both axes, so 71 * 3 + 1 is 214, just as 44 * 3 + 1 is 133 above. Widget
    // pixels 133 to 135 all belong to virtual 44, and 136 starts the next.
    EXPECT_EQ(layout.toWidgetY(71), 214);
    EXPECT_EQ(layout.toVirtualX(133), 44);
    EXPECT_EQ(layout.toVirtualX(135), 44);
    EXPECT_EQ(layout.toVirtualX(136), 45);
    EXPECT_EQ(layout.toVirtualX(0), -1);  // left of the area rounds down
    EXPECT_EQ(layout.toVirtualY(214), 71);
}

TEST(ViewLayoutMapping, WindowedIsOneToOne) {
    ViewLayout layout = ViewLayout::windowed(552, 300);
    EXPECT_EQ(layout.scale, 1);
    EXPECT_EQ(layout.toVirtualX(17), 17);
    EXPECT_EQ(layout.toWidgetY(299), 299);
}

TEST(CentredOffsets, RoundTowardZero) {
    EXPECT_EQ(centredOffset(552 - 132, 420), 0);
    EXPECT_EQ(centredOffset(640 - 132, 420), 44);
    EXPECT_EQ(centredOffset(442, 300), 71);
    // The difference of -1 halves to 0 and that of -3 to -1; rounding down would give -1 and -2.
    EXPECT_EQ(centredOffset(299, 300), 0);
    EXPECT_EQ(centredOffset(297, 300), -1);
}

}  // namespace
}  // namespace quenby
