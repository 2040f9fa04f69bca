#pragma once

#include <cstdint>

namespace quenby {

// Player input turned into per-tick values: held buttons, presses as edges,
// and directions in which the most recently pressed key wins. All outputs
// are 0/1 or −1/0/+1.
class Controller {
public:
    Controller() { reset(); }
    virtual ~Controller() = default;

    // Called by the frame driver once per tick.
    virtual void poll() = 0;
    // Every output 0, and the next poll only discards.
    void reset();

    int fireHeld = 0;
    int firePressed = 0;
    int actionHeld = 0;
    int actionPressed = 0;
    int dirY = 0;
    int dirX = 0;
    int newDirY = 0;
    int newDirX = 0;
    std::int16_t pointerX = 0;
    std::int16_t pointerY = 0;
    int holdOffPolls = 0;
};

}  // namespace quenby
