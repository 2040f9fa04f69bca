#pragma once

#include <cstdint>
#include <memory>

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "game/replay_player.h"
#include "platform/resources.h"
#include "testing/fake_clock.h"
#include "testing/recording_game_host.h"
#include "testing/scripted_keys.h"

namespace quenby {

struct HeadlessOptions {
    std::uint32_t seed = 1;
    // The resources the game loads from; the program's own when null.
    const ResourceTable* resources = nullptr;
    // The real clock instead of the fake one: each tick waits for its time.
    bool realTime = false;
    // false: the screen shrinks to one pixel, so that the drawing pass each
    // tick ends with does no pixel work.
    bool draw = true;
};

// The real game without a window: on a fake clock, with scripted keys and a
// recording host, and the main loop's part of starting a game. Tests, the
// headless runner, the soak run and the benchmarks all play it this way.
class HeadlessGame {
public:
    explicit HeadlessGame(const HeadlessOptions& options = {});
    ~HeadlessGame();

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // One 40 ms tick of the game, then what the main loop does between
    // frames: the start command the game posted sets startRequested after
    // a resynchronised clock, as the menu item would.
    void tick(int count = 1);

    Game& game() { return *game_; }

    RecordingGameHost host;
    FakeClock clock;
    ScriptedKeys keys;
    // false: the posted commands stay in host.commands for a test to read,
    // and nothing starts the game but the test itself.
    bool executeCommands = true;

private:
    bool realTime_;
    bool foreground_ = true;
    KeyboardController keyboard_{keys, foreground_};
    MouseController mouse_;
    std::unique_ptr<Game> game_;
};

}  // namespace quenby
