#pragma once

#include <cstdint>
#include <functional>

#include "game/replay_file.h"
#include "game/replay_player.h"
#include "harness/headless_game.h"

namespace quenby {

// FNV-1a over the screen's pixels.
std::uint64_t screenHash();

// Plays the replay's game in a fresh headless game, from its start until
// game over or the end of its recorded ticks, whichever is first; stops
// early, timed out, after maxSeconds of wall time. eachTick, when given,
// sees the game after every tick of the replay's game. The outcome carries
// the hash of the last picture.
ReplayOutcome playReplayHeadless(const Replay& replay, HeadlessOptions options = {},
                                 double maxSeconds = 60,
                                 const std::function<void(Game&)>& eachTick = {});

}  // namespace quenby
