#pragma once

#include <optional>

namespace quenby {

class Game;
class ScriptedKeys;

// A simple driver for demonstrations and tests: it keeps the car on
// drivable road away from teachers and obstacles, throws at nerds whose
// girls are still guarded and steers to freed girls to pick them up.
class Autopilot {
public:
    explicit Autopilot(ScriptedKeys& keys) : keys_(keys) {}

    // Sets the keys for the next tick from what the game shows now.
    void steer(Game& game);

private:
    void holdOnly(int code);
    std::optional<int> chooseLane(Game& game, int wantedY) const;
    bool laneIsClear(Game& game, int y) const;

    ScriptedKeys& keys_;
    int throwCooldown_ = 0;
};

}  // namespace quenby
