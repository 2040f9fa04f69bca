#pragma once

#include "game/autopilot.h"
#include "testing/scripted_keys.h"

namespace quenby {

class Game;

// The autopilot on scripted keys: each tick's keys held (the arrows) or
// tapped (Space) there, for the headless game.
class AutopilotKeys {
public:
    explicit AutopilotKeys(ScriptedKeys& keys) : keys_(keys) {}

    // Sets the keys for the next tick from what the game shows now.
    void steer(Game& game);

private:
    ScriptedKeys& keys_;
    Autopilot pilot_;
};

}  // namespace quenby
