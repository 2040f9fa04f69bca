#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"

namespace quenby {

// The actors of one world: in its list of all, waiting to come in, kept.
struct WorldCount {
    int actors = 0;
    int pending = 0;
    int kept = 0;
};

// One game minute (1500 ticks) of a soak run.
struct SoakMinute {
    int minute = 0;
    std::uint32_t ticks = 0;
    double wallSeconds = 0;
    std::uint64_t residentKb = 0;
    // The largest counts any tick of the minute showed, per world (title,
    // play, interlude).
    WorldCount most[3];
    int levelsStarted = 0;
    int crashes = 0;
    int gameOvers = 0;
};

// The real game at full speed on a fake clock, driven by the headless
// runner's autopilot for as long as asked, through every screen and game
// after game over, as the main loop would run it.
class SoakSession {
public:
    static constexpr std::uint32_t kTicksPerMinute = 1500;

    explicit SoakSession(std::uint32_t seed);
    ~SoakSession();

    // Plays minutes game minutes, calling report after each.
    void run(int minutes, const std::function<void(const SoakMinute&)>& report);

    Game& game() { return headless_.game(); }

private:
    void tick(SoakMinute& minute);

    HeadlessGame headless_;
    AutopilotKeys autopilot_{headless_.keys};
    bool wasPlaying_ = false;
    bool wasGameOver_ = true;
    int lastLives_ = 0;
};

// The resident memory of this process, in KB.
std::uint64_t residentKb();

}  // namespace quenby
