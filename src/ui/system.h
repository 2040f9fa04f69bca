#pragma once

#include "engine/game_loop.h"

namespace quenby {

class KeyState;
class KeyTable;
class SoundDevice;
class Translator;

// The devices the program is given, in one bundle passed on whole: the game
// loop's (clock, controllers, back buffer), the sound device, the
// translator, the key state that F1 and the wait for Enter read, the key
// table into which the front end's raw keys and the pads go, and whether
// the main window is in front. A value of references: the devices outlive
// everything they are given to.
struct System {
    LoopDevices loop;
    SoundDevice& sound;
    Translator& translator;
    KeyState& keys;
    KeyTable& keyInput;
    bool& isForeground;
};

// The program's devices: the program-wide instances, which live for the
// whole process.
System theSystem();
// The same on another clock (the browser's).
System theSystem(Clock& clock);

}  // namespace quenby
