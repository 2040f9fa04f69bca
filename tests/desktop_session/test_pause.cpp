// The automatic pause and the pause by hand under openbox: what pauses the
// game (minimising, a menu, another window in front, P and Pause), that the
// clock does not catch up afterwards, the dimmed picture, and the setting
// that turns the automatic pause off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/app_state.h"
#include "desktop_fixture.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/sound_device.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"

namespace quenby::testing {
namespace {

constexpr int kSettingsMenu = 3;

class PauseTest : public DesktopFixture {
protected:
    bool paused() { return game().paused() && theSystem().sound.paused(); }
    bool running() { return !game().paused() && !theSystem().sound.paused(); }
    // The brightest channel in the top-left 100 × 40 pixels of the picture,
    // away from the paused text in the middle.
    int brightestInCorner() {
        const ScreenSurface& picture = theSystem().loop.screen;
        int brightest = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x) {
                std::uint32_t p = picture.pixels.data()[y * picture.width() + x];
                brightest =
                    std::max({brightest, int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
            }
        }
        return brightest;
    }
};

TEST_F(PauseTest, MinimisedTheGamePausesAndGoesOnWithoutCatchingUp) {
    passFor(300);
    ASSERT_TRUE(running());
    // The title's sky is bright; the paused picture is at half brightness.
    EXPECT_GT(brightestInCorner(), 0x80);
    tool({"xdotool", "windowminimize", "--sync", windowId()});
    ASSERT_TRUE(passUntil([&] { return paused(); }));
    EXPECT_LE(brightestInCorner(), 0x7F);
    std::uint32_t ticks = game().tickCount();
    std::uint32_t dropped = game().droppedTicks();
    passFor(1500);
    EXPECT_EQ(game().tickCount(), ticks);

    tool({"xdotool", "windowactivate", "--sync", windowId()});
    ASSERT_TRUE(passUntil([&] { return running(); }));
    // The clock skipped the pause: the 1.5 s were neither run back to back
    // nor dropped by the bound on catching up.
    passFor(400);
    EXPECT_EQ(game().droppedTicks(), dropped);
    EXPECT_GT(brightestInCorner(), 0x80);
}

TEST_F(PauseTest, AnOpenMenuAndAnotherWindowInFrontPauseTheGame) {
    clickMenu(kSettingsMenu);
    EXPECT_TRUE(passUntil([&] { return paused(); }));
    key("Escape");
    EXPECT_TRUE(passUntil([&] { return running(); }));

    QWidget other;
    other.setWindowTitle("another program");
    other.resize(300, 200);
    other.show();
    // The other window is activated only once the manager has mapped it.
    ASSERT_TRUE(
        passUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));
    tool({"xdotool", "windowactivate", "--sync", std::to_string(other.winId())});
    EXPECT_TRUE(passUntil([&] { return paused(); }));
    tool({"xdotool", "windowactivate", "--sync", windowId()});
    EXPECT_TRUE(passUntil([&] { return running(); }));
}

TEST_F(PauseTest, PAndPauseToggleThePauseByHand) {
    for (const char* name : {"p", "Pause"}) {
        key(name);
        EXPECT_TRUE(passUntil([&] { return paused(); })) << name;
        std::uint32_t ticks = game().tickCount();
        passFor(300);
        EXPECT_EQ(game().tickCount(), ticks) << name;
        EXPECT_TRUE(application_->program().pausedByHand()) << name;
        key(name);
        EXPECT_TRUE(passUntil([&] { return running(); })) << name;
    }
}

TEST_F(PauseTest, WithoutTheAutomaticPauseTheGameRunsOnWithItsKeysFrozen) {
    ASSERT_TRUE(window().menuAction(command::kAutoPause)->isChecked());
    clickMenuItem(kSettingsMenu, command::kAutoPause);
    EXPECT_FALSE(window().menuAction(command::kAutoPause)->isChecked());
    EXPECT_EQ(settings_.readStoredInt("autoPause"), 0u);

    tool({"xdotool", "windowminimize", "--sync", windowId()});
    ASSERT_TRUE(passUntil([&] { return window().away(); }));
    std::uint32_t ticks = game().tickCount();
    passFor(1000);
    EXPECT_TRUE(running());
    EXPECT_GE(game().tickCount() - ticks, 20u);
    EXPECT_FALSE(theSystem().isForeground);
    // By hand it still pauses.
    application_->program().setPausedByHand(true);
    EXPECT_TRUE(passUntil([&] { return paused(); }));
}

}  // namespace
}  // namespace quenby::testing

namespace quenby::testing {
namespace {

// A menu opened with the mouse or from the keyboard and closed with
// Escape: the keys are the game's again at once, so Space starts a game.
enum class MenuOpener { Mouse, Keyboard };

void PrintTo(MenuOpener opener, std::ostream* out) {
    *out << (opener == MenuOpener::Mouse ? "mouse" : "keyboard");
}

class MenuClosedTest : public DesktopFixture, public ::testing::WithParamInterface<MenuOpener> {};

TEST_P(MenuClosedTest, AfterEscapeClosedTheMenuSpaceStartsTheGame) {
    passFor(600);
    ASSERT_NE(game().currentWorld(), &game().playWorld());
    if (GetParam() == MenuOpener::Mouse) {
        clickMenu(kSettingsMenu);
    } else {
        key("alt");
        passFor(150);
        key("Down");
    }
    ASSERT_TRUE(passUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    passFor(150);
    key("Escape");
    ASSERT_TRUE(passUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    passFor(150);
    key("space");
    EXPECT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window().hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Openers, MenuClosedTest,
                         ::testing::Values(MenuOpener::Mouse, MenuOpener::Keyboard),
                         [](const ::testing::TestParamInfo<MenuOpener>& info) {
                             return std::string(info.param == MenuOpener::Mouse ? "ByMouse"
                                                                                : "ByKeyboard");
                         });

}  // namespace
}  // namespace quenby::testing
