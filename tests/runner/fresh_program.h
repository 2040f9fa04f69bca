#pragma once

#include "game/game.h"
#include "platform/embedded_resources.h"

namespace quenby {

// The state that outlives games, as at program start, so that a session
// plays the same whatever ran before it in the test program.
inline void freshProgram() {
    setModuleResources(&embeddedResources());
    Game::trackMemory() = {};
    idleShakeUp = false;
    endSequenceTicks = 0;
}

}  // namespace quenby
