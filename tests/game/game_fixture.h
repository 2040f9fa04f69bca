#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/game.h"
#include "harness/headless_game.h"
#include "platform/sound_device.h"

namespace quenby::testing {

// The game without a window on the program's own pictures, sounds and tunes;
// sounds played are recorded by resource id.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.texts["[game_over_score]"] = "Score: ";
        soundDevice().setSystemSound(
            [this](const ResourceName& id) { soundsPlayed.push_back(id.id()); });
    }
    void TearDown() override { soundDevice().setSystemSound(nullptr); }

    // Runs n ticks of 40 ms, with the main loop's part after each.
    void tick(int n = 1) { headless.tick(n); }
    // Space pressed once, seen by the controller at the next tick.
    void pressSpace() {
        keys.tap(vk::kSpace);
        tick();
    }
    // From the title screen into level 0, as the player and the main loop
    // do it.
    void startGame() {
        tick(3);
        pressSpace();
        ASSERT_TRUE(game->startRequested);
        tick(2);
        ASSERT_EQ(game->currentWorld(), &game->playWorld());
    }
    int played(int resourceId) const {
        return int(std::count(soundsPlayed.begin(), soundsPlayed.end(), resourceId));
    }

    std::vector<int> soundsPlayed;
    HeadlessGame headless{HeadlessOptions{.seed = 1234}};
    Game* game = &headless.game();
    RecordingGameHost& host = headless.host;
    ScriptedKeys& keys = headless.keys;
};

}  // namespace quenby::testing
