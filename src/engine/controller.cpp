/*
 * Puts the input state back to neutral, with one hold-off poll still to run.
 */
#include "engine/controller.h"

namespace quenby {

void Controller::reset() {
    pointerX = 0;
    pointerY = 0;
    fireHeld = 0;
    firePressed = 0;
    actionHeld = 0;
    actionPressed = 0;
    dirX = 0;
    dirY = 0;
    newDirX = 0;
    newDirY = 0;
    holdOffPolls = 1;
}

}  // namespace quenby
