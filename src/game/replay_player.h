#pragma once

#include <cstdint>
#include <functional>

#include "game/replay_file.h"

namespace quenby {

class Game;
class ResourceTable;

// Where a replay played again ended.
struct ReplayOutcome {
    std::int32_t score = 0;
    std::uint32_t ticks = 0;  // ticks played from the start, the last one included
    bool gameOver = false;
    bool timedOut = false;        // stopped by the bound on time
    std::uint64_t frameHash = 0;  // of the picture after the last tick, where one is drawn

    // It ended as the replay says it did.
    bool matches(const Replay& replay) const {
        return !timedOut && score == replay.finalScore && ticks == replay.ticks &&
               gameOver == replay.gameOver;
    }
};

// The program-wide state that outlives games (the module's resources, the
// track's spacing memories, the idle shake and the level-end counter), back
// as it is when the program starts.
void resetProgramState(const ResourceTable& resources);

// Plays the replay's game in game, from its start until game over or the
// end of its recorded ticks, whichever is first; tick runs one tick of the
// game and what the main loop does after it. keepGoing is asked every 256
// ticks: false stops the play, timed out. eachTick, when given, sees the
// game after every tick of the replay's game.
ReplayOutcome playReplay(Game& game, const std::function<void()>& tick, const Replay& replay,
                         const std::function<bool()>& keepGoing,
                         const std::function<void(Game&)>& eachTick = {});

// Plays the replay in a game of its own, without a window, keys, sound
// output or pictures (the screen shrinks to one pixel): the game's own rules
// on a clock that advances one tick at a time, as a server proving a game
// plays it. Not reentrant: the game's program-wide state is the process's,
// so one replay plays at a time.
ReplayOutcome playReplayAlone(const Replay& replay, const ResourceTable& resources,
                              const std::function<bool()>& keepGoing);

}  // namespace quenby
