/*
 * Checks the whole-number zoom that MainWindow picks for a screen, one named case per screen size.
 * Each case feeds its available area to the one test body, together with the fixed window size at
 * zoom 1.
 */
#include <gtest/gtest.h>

#include <QSize>
#include <string>

#include "ui/qt/main_window.h"

namespace quenby {
namespace {

struct ScreenCase {
    const char* name;
    QSize available;
    int zoom;
};

class FittingZoom : public ::testing::TestWithParam<ScreenCase> {};

// The window at zoom 1 is 552 × 319 with its menu bar.
TEST_P(FittingZoom, TheLargestFactorWhoseWindowFitsTheAvailableArea) {
    EXPECT_EQ(MainWindow::fittingZoom(GetParam().available, QSize(552, 319)), GetParam().zoom);
}

// Both sides count: 1366 × 768 holds 1104 × 638, so 2, but at 637 high one row is missing and it
// is 1. At 3840 × 2160 a factor of 6 would fit (3312 × 1914), yet 4 is the highest; 1 is the
// lowest, even where the window doesn't fit.
INSTANTIATE_TEST_SUITE_P(Screens, FittingZoom,
                         ::testing::Values(ScreenCase{"full_hd", {1920, 1080}, 3},
                                           ScreenCase{"full_hd_with_panel", {1920, 1040}, 3},
                                           ScreenCase{"qhd", {2560, 1440}, 4},
                                           ScreenCase{"uhd", {3840, 2160}, 4},
                                           ScreenCase{"eight_k_stays_at_four", {7680, 4320}, 4},
                                           ScreenCase{"laptop", {1366, 768}, 2},
                                           ScreenCase{"just_too_short_for_two", {1366, 637}, 1},
                                           ScreenCase{"smaller_than_the_window", {500, 300}, 1},
                                           ScreenCase{"narrow_and_tall", {1200, 2400}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenby
