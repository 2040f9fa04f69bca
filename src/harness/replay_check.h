#pragma once

#include <cstdint>
#include <functional>

#include "game/replay_file.h"
#include "harness/headless_game.h"

namespace quenby {

// Where a replay played headless ended.
struct ReplayOutcome {
    std::int32_t score = 0;
    std::uint32_t ticks = 0;  // ticks played from the start, the last one included
    bool gameOver = false;
    bool timedOut = false;        // stopped by the bound on time
    std::uint64_t frameHash = 0;  // of the picture after the last tick

    // It ended as the replay says it did.
    bool matches(const Replay& replay) const {
        return !timedOut && score == replay.finalScore && ticks == replay.ticks &&
               gameOver == replay.gameOver;
    }
};

// FNV-1a over the screen's pixels.
std::uint64_t screenHash();

// Plays the replay's game in a fresh headless game, from its start until
// game over or the end of its recorded ticks, whichever is first; stops
// early, timed out, after maxSeconds of wall time. eachTick, when given,
// sees the game after every tick of the replay's game.
ReplayOutcome playReplayHeadless(const Replay& replay, HeadlessOptions options = {},
                                 double maxSeconds = 60,
                                 const std::function<void(Game&)>& eachTick = {});

}  // namespace quenby
