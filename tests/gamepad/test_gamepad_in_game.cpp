// A virtual gamepad driving the real program (its window offscreen): it is
// found while the game runs, Start begins a game from the title, while
// driving A throws but Start does not, and Start answers the dialogs as
// Return does, a press held or hammered since before the dialog excepted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/settings.h"
#include "desktop/application.h"
#include "desktop/application_fixture.h"
#include "engine/game_loop.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/sdl/gamepads.h"
#include "platform/sound_device.h"
#include "support/qt_application.h"
#include "testing/fake_clock.h"
#include "testing/memory_registry.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "virtual_pad.h"

namespace quenby {
namespace {

// The application on the program's doubles, its keyboard controller
// reading the key table that the window's keys and the gamepads feed.
class GamepadInGameTest : public test::ApplicationFixture {
protected:
    void SetUp() override {
        test::qtApplication();
        startApplication(system(nullptr, &keyboard_));
        ASSERT_TRUE(application_->gamepads());
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(40);
            application_->runPass();
        }
    }
    Game& game() { return *application_->game(); }

    KeyboardController keyboard_{keyInput, foreground};
};

TEST_F(GamepadInGameTest, StartBeginsAGameAndWhileDrivingPausesAndGoesOnAndAThrows) {
    passes(3);
    ASSERT_EQ(game().currentWorld(), &game().introWorld());
    test::VirtualPad pad;  // plugged in while the game runs
    ASSERT_TRUE(pad.plugged());
    // With no pad open the loop looks for one every kLookForPadsMs.
    const int passesToFind = Gamepads::kLookForPadsMs / 40 + 1;
    int passesTaken = 0;
    while (passesTaken < passesToFind && application_->gamepads()->connectedCount() == 0) {
        passes(1);
        ++passesTaken;
    }
    EXPECT_EQ(application_->gamepads()->connectedCount(), 1u);

    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    passes(1);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    for (int i = 0; i < 10 && game().currentWorld() != &game().playWorld(); ++i) passes(1);
    ASSERT_EQ(game().currentWorld(), &game().playWorld());
    passes(3);

    // While driving Start is no throw: it pauses, and again goes on.
    // (The pass that reads the pad takes the command; the next pauses.)
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    passes(2);
    EXPECT_EQ(keyboard_.fireHeld, 0);
    EXPECT_TRUE(game().paused());
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    passes(2);
    EXPECT_TRUE(game().paused());
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    passes(2);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    passes(1);
    EXPECT_FALSE(game().paused());
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    passes(1);
    EXPECT_EQ(keyboard_.fireHeld, 1);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);

    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    passes(1);
    EXPECT_EQ(keyboard_.dirY, 1);
    pad.unplug();
    passes(1);
    EXPECT_EQ(application_->gamepads()->connectedCount(), 0u);
    EXPECT_EQ(keyboard_.dirY, 0);
}

TEST_F(GamepadInGameTest, StartAnswersTheScorePromptOnlyWithAPressAfterThePlayerLetGo) {
    passes(3);
    test::VirtualPad pad;
    ASSERT_TRUE(pad.plugged());
    for (int i = 0; i < 20 && application_->gamepads()->connectedCount() == 0; ++i) passes(1);
    ASSERT_EQ(application_->gamepads()->connectedCount(), 1u);
    // Start held from before the prompt.
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    passes(1);
    state().bestScore.set(kCounterBias + 1234);
    state().scorePromptRequested = true;

    // While the prompt runs (in its own event loop): Start hammered at once
    // does not answer it; once the player has let go for half a second a
    // press says Yes, and the registration comes next.
    auto modal = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };
    std::string promptTitle, afterHammering, afterFreshPress;
    QTimer::singleShot(150, [&] {
        if (modal()) promptTitle = modal()->windowTitle().toLatin1().toStdString();
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
    });
    QTimer::singleShot(400, [&] {
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        if (modal()) afterHammering = modal()->windowTitle().toLatin1().toStdString();
    });
    // (The dialog reads the pad a little later than it moves.)
    QTimer::singleShot(500, [&] { clock.advance(500); });
    QTimer::singleShot(700, [&] { pad.button(SDL_CONTROLLER_BUTTON_START, true); });
    QTimer::singleShot(1000, [&] {
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        if (modal()) afterFreshPress = modal()->windowTitle().toLatin1().toStdString();
    });
    // Whatever happened, the dialogs go, so the test ends.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (modal()) modal()->reject();
    });
    QTimer::singleShot(1300, [&] { closer.start(50); });
    passes(1);
    closer.stop();

    EXPECT_EQ(promptTitle, translator.translate("[regquery_head]"));
    EXPECT_EQ(afterHammering, promptTitle);
    EXPECT_NE(afterFreshPress.find("1234"), std::string::npos) << afterFreshPress;
    state().bestScore.set(kCounterBias);
}

}  // namespace
}  // namespace quenby
