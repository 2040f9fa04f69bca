// Where the window stands on a 2560 × 1440 screen under openbox: a zoom
// change keeps its place when the window still fits there, and the place is
// kept between runs when it lies on the screen.
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <ostream>
#include <string>

#include "app/app_state.h"
#include "desktop_fixture.h"
#include "ui/qt/main_window.h"

namespace quenby::testing {
namespace {

constexpr int kSettingsMenu = 3;
// The window at zoom 1 is 552 × 319; openbox's frame adds 1 px at the sides,
// 20 px of title above and 5 px below.
const QSize kWindowAtOne(552, 319);

class WindowPlaceTest : public DesktopFixture {
protected:
    void chooseZoom(int zoom) {
        clickMenuItem(kSettingsMenu, command::kZoom1x + zoom - 1);
        ASSERT_TRUE(passUntil([&] {
            return window().zoom() == zoom && window().size() == kWindowAtOne * zoom &&
                   windowSize() == kWindowAtOne * zoom;
        }));
    }
    // The window's client area stands there, and stays.
    bool clientStandsAt(QPoint place) {
        bool came = passUntil([&] { return window().geometry().topLeft() == place; });
        passFor(300);
        return came && window().geometry().topLeft() == place;
    }
    void moveClientTo(int x, int y) {
        tool({"xdotool", "windowmove", "--sync", windowId(), std::to_string(x), std::to_string(y)});
        ASSERT_TRUE(clientStandsAt(QPoint(x, y)));
    }
    std::string placeText() {
        QRect frame = window().frameGeometry();
        return std::to_string(frame.x()) + ", " + std::to_string(frame.y()) + " " +
               std::to_string(frame.width()) + " x " + std::to_string(frame.height());
    }
    void restart() {
        application_.reset();
        startApplication(settings_);
    }
};

TEST_F(WindowPlaceTest, AZoomChangeKeepsThePlaceWhereTheWindowStillFits) {
    chooseZoom(2);
    moveClientTo(300, 100);
    // 2210 × 1301 with the frame fits from (299, 80).
    chooseZoom(4);
    EXPECT_TRUE(clientStandsAt(QPoint(300, 100))) << placeText();
    chooseZoom(2);
    EXPECT_TRUE(clientStandsAt(QPoint(300, 100))) << placeText();
}

TEST_F(WindowPlaceTest, AZoomThatWouldReachPastTheScreenMovesTheWindowOnlyAsFarAsItMust) {
    chooseZoom(2);
    moveClientTo(600, 300);
    // The frame's right and bottom edges at the screen's: (350, 139).
    chooseZoom(4);
    EXPECT_TRUE(clientStandsAt(QPoint(351, 159))) << placeText();
    chooseZoom(2);
    EXPECT_TRUE(clientStandsAt(QPoint(351, 159))) << placeText();
}

TEST_F(WindowPlaceTest, ThePlaceIsKeptBetweenRunsWhileItLiesOnTheScreen) {
    chooseZoom(2);
    moveClientTo(700, 400);
    restart();
    auto stored = settings_.readString("windowPlace");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(*stored), "699 380");
    EXPECT_EQ(window().zoom(), 2);
    EXPECT_TRUE(clientStandsAt(QPoint(700, 400))) << placeText();

    // Reaching past the screen's corner: moved in until the frame fits.
    application_.reset();
    ASSERT_TRUE(settings_.writeString("windowPlace", "2000 1000"));
    startApplication(settings_);
    EXPECT_TRUE(clientStandsAt(QPoint(1455, 797))) << placeText();

    // On no screen of this desktop (one that was unplugged): placed as on a
    // first start.
    application_.reset();
    ASSERT_TRUE(settings_.writeString("windowPlace", "5000 3000"));
    startApplication(settings_);
    EXPECT_TRUE(clientStandsAt(QPoint(101, 120))) << placeText();

    // A damaged setting is no place.
    application_.reset();
    ASSERT_TRUE(settings_.writeString("windowPlace", "12 abc"));
    startApplication(settings_);
    EXPECT_TRUE(clientStandsAt(QPoint(101, 120))) << placeText();
}

TEST_F(WindowPlaceTest, InFullScreenThePlaceKeptIsTheOneBeforeIt) {
    chooseZoom(2);
    moveClientTo(500, 250);
    key("F11");
    ASSERT_TRUE(passUntil([&] { return window().fullScreenActive(); }));
    ASSERT_TRUE(passUntil([&] { return window().size() == QSize(2560, 1440); }));
    restart();
    EXPECT_TRUE(clientStandsAt(QPoint(500, 250))) << placeText();
}

}  // namespace
}  // namespace quenby::testing
