#pragma once

// The game driven by the autopilot one tick at a time on the headless
// harness, as the headless runner plays it: shared by the game benchmark and
// by the tick-and-draw stretch that runs natively and in the browser.
#include <chrono>
#include <cstdint>

#include "game/car.h"
#include "game/game.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"

namespace quenby::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Answers as the runner does: no music, no sounds, the bonus page seen.
inline void quiet(RecordingGameHost& host) {
    host.music = false;
    host.sounds = false;
    host.bonus = true;
}

// The game under the autopilot one tick at a time, the main loop's part
// included, as the runner's play session drives it; the harness's tick (the
// game's frame, its tick and the draw, and the main loop's part) is timed.
class Drive {
public:
    explicit Drive(std::uint32_t seed) : headless_(HeadlessOptions{.seed = seed}) {
        quiet(headless_.host);
    }

    // The seconds the tick took.
    double tick() {
        pilot_.steer(game());
        auto start = Clock::now();
        headless_.tick();
        return secondsSince(start);
    }

    Game& game() { return headless_.game(); }

    // On the first level, at the tick the view starts to scroll.
    void toStretch() {
        Game& g = game();
        while (!(g.currentWorld() == &g.playWorld() && g.car() && g.car()->position().x >= 70)) {
            tick();
        }
    }

private:
    HeadlessGame headless_;
    AutopilotKeys pilot_{headless_.keys};
};

}  // namespace quenby::bench
