/*
 * Creates each controller on its first request, as a function-local static, so its construction
 * does not depend on the initialisation order of other globals.
 */
#include "engine/input_devices.h"

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"

namespace quenby {

bool& foregroundFlag() {
    static bool isForeground = true;
    return isForeground;
}

KeyboardController& keyboard() {
    static KeyboardController instance;
    return instance;
}

MouseController& mouse() {
    static MouseController instance;
    return instance;
}

}  // namespace quenby
