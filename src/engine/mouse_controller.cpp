/*
 * Reports a press on the poll that first sees a button released; hold-off polls keep the previous
 * states, so a release during them is reported afterwards.
 */
#include "engine/mouse_controller.h"

namespace quenby {

void MouseController::reset() {
    Controller::reset();
    prevFireHeld = 0;
    prevActionHeld = 0;
}

void MouseController::poll() {
    if (holdOffPolls > 0) {
        --holdOffPolls;
        return;
    }
    firePressed = prevFireHeld != 0 && fireHeld == 0 ? 1 : 0;
    actionPressed = prevActionHeld != 0 && actionHeld == 0 ? 1 : 0;
    prevFireHeld = fireHeld;
    prevActionHeld = actionHeld;
}

}  // namespace quenby
