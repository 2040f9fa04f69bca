#pragma once

#include <cstdint>

#include "engine/controller.h"

namespace quenby {

// The main window writes fireHeld, actionHeld and the pointer from its mouse
// events; a poll turns the release of a button into a press.
class MouseController : public Controller {
public:
    MouseController() { reset(); }

    void poll() override;
    void reset();

    int prevFireHeld = 0;
    int prevActionHeld = 0;
    // Buttons gone down in the picture so far, counted by the window (a
    // click between two passes still counts); reset leaves it.
    std::uint32_t presses = 0;
};

}  // namespace quenby
