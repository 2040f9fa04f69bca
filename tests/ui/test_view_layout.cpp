/*
 * Checks the arithmetic that places a 640 by 442 picture in a widget and converts between widget
 * and virtual pixels. A layout holds a whole scale and an origin, and the mappings in both
 * directions follow from these. The centring helper is tested by itself, as it rounds differently
 * from the mapping back.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/view_layout.h"

namespace quenby {
namespace {

struct FullScreenCase {
    int widgetWidth, widgetHeight;
    int scale, originX, originY;
};

class FullScreenLayouts : public ::testing::TestWithParam<FullScreenCase> {};

TEST_P(FullScreenLayouts, ScaleByTheLargestWholeFactorAndCentre) {
    const FullScreenCase& c = GetParam();
    ViewLayout layout = ViewLayout::fullScreen(c.widgetWidth, c.widgetHeight);
    EXPECT_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.originX, c.originX);
    EXPECT_EQ(layout.originY, c.originY);
    EXPECT_EQ(layout.virtualWidth, 640);
    EXPECT_EQ(layout.virtualHeight, 442);
}

// For 1920x1055 the width allows 3 and the height 2, so the scale is 2. The origin is (1920 -
// 1280) / 2 = 320 and (1055 - 884) / 2 = 85, the half dropped. The scale does not fall below 1, so
// at 320x200 the origin turns negative and the edges are cut off evenly.
INSTANTIATE_TEST_SUITE_P(Screens, FullScreenLayouts,
                         ::testing::Values(FullScreenCase{640, 442, 1, 0, 0},
                                           FullScreenCase{800, 580, 1, 80, 69},
                                           FullScreenCase{1920, 1055, 2, 320, 85},
                                           FullScreenCase{3840, 2130, 4, 640, 181},
                                           FullScreenCase{320, 200, 1, -160, -121}),
                         [](const ::testing::TestParamInfo<FullScreenCase>& info) {
                             return std::to_string(info.param.widgetWidth) + "x" +
                                    std::to_string(info.param.widgetHeight);
                         });

TEST(ViewLayoutMapping, WidgetPixelsMapBackToVirtualPixels) {
    ViewLayout layout = ViewLayout::fullScreen(1920, 1055);
    // The picture's top-left pixel at virtual (44, 71).
    EXPECT_EQ(layout.toWidgetX(44), 408);
    EXPECT_EQ(layout.toWidgetY(71), 227);
    // A virtual pixel covers two widget pixels here: 320 + 44 * 2 = 408, so 408 and 409 both give
    // 44. Plain division would turn 319 into 0, a pixel inside the area.
    EXPECT_EQ(layout.toVirtualX(408), 44);
    EXPECT_EQ(layout.toVirtualX(409), 44);
    EXPECT_EQ(layout.toVirtualX(410), 45);
    EXPECT_EQ(layout.toVirtualX(319), -1);  // left of the area rounds down
    EXPECT_EQ(layout.toVirtualY(227), 71);
}

TEST(ViewLayoutMapping, WindowedIsOneToOne) {
    ViewLayout layout = ViewLayout::windowed(552, 300);
    EXPECT_EQ(layout.scale, 1);
    EXPECT_EQ(layout.toVirtualX(17), 17);
    EXPECT_EQ(layout.toWidgetY(299), 299);
}

// (297 - 300) / 2 is -1.5 and gives -1, where rounding down would give -2.
TEST(CentredOffsets, RoundTowardZero) {
    EXPECT_EQ(centredOffset(552 - 132, 420), 0);
    EXPECT_EQ(centredOffset(640 - 132, 420), 44);
    EXPECT_EQ(centredOffset(442, 300), 71);
    EXPECT_EQ(centredOffset(299, 300), 0);
    EXPECT_EQ(centredOffset(297, 300), -1);
}

}  // namespace
}  // namespace quenby
