#pragma once

namespace quenby {

class KeyboardController;
class MouseController;

// The program-wide controllers and the foreground flag, which the system
// object will bundle. The flag is true at start; the message pump keeps it
// current, and the keyboard controller ignores keys while it is false.
KeyboardController& keyboard();
MouseController& mouse();
bool& foregroundFlag();

}  // namespace quenby
