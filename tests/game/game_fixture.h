#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/sound_device.h"
#include "testing/fake_clock.h"
#include "testing/recording_game_host.h"
#include "testing/scripted_keys.h"

namespace quenby::testing {

// A game on the fake clock with scripted keys and the program's own
// pictures, sounds and tunes; sounds played are recorded by resource id.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.texts["[game_over_score]"] = "Score: ";
        // A fresh program: the state that outlives games starts at zero.
        endSequenceTicks = 0;
        idleShakeUp = false;
        Game::trackMemory() = {};
        setModuleResources(&embeddedResources());
        soundDevice().setSystemSound(
            [this](const ResourceName& id) { soundsPlayed.push_back(id.id()); });
        game = std::make_unique<Game>(host, LoopDevices{clock, keyboard, mouse, screen()});
        game->seedRandom(1234);
    }
    void TearDown() override {
        game.reset();
        soundDevice().setSystemSound(nullptr);
        setModuleResources(nullptr);
    }

    // Runs n ticks of 40 ms.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.advance(40);
            game->runFrame();
        }
    }
    // Space pressed once, seen by the controller at the next tick.
    void pressSpace() {
        keys.tap(vk::kSpace);
        tick();
    }
    // From the title screen into level 0, as the main loop does it.
    void startGame() {
        tick(3);
        pressSpace();
        ASSERT_FALSE(host.commands.empty());
        ASSERT_EQ(host.commands.back(), kStartCommand);
        game->resyncClock();
        game->startRequested = true;
        tick(2);
        ASSERT_EQ(game->currentWorld(), &game->playWorld());
    }
    int played(int resourceId) const {
        return int(std::count(soundsPlayed.begin(), soundsPlayed.end(), resourceId));
    }

    FakeClock clock;
    ScriptedKeys keys;
    bool foreground = true;
    KeyboardController keyboard{keys, foreground};
    MouseController mouse;
    RecordingGameHost host;
    std::vector<int> soundsPlayed;
    std::unique_ptr<Game> game;
};

}  // namespace quenby::testing
