#pragma once

#include "app/program.h"
#include "app/settings.h"
#include "engine/game_loop.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "gfx/screen_surface.h"
#include "platform/key_state.h"
#include "platform/sound_device.h"
#include "testing/fake_clock.h"
#include "testing/memory_registry.h"
#include "testing/scripted_keys.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby::test {

// The program's devices as doubles of their own: a screen, sound device,
// translator, scripted keys (what F1 and the wait for Enter read) and a key
// table for the front end's raw keys, settings on a memory registry and a
// fake clock.
struct ProgramDoubles {
    ProgramDevices devices() { return ProgramDevices{loop, keys, keyInput}; }

    FakeClock clock{1000};
    ScreenSurface screen;
    SoundDevice sound;
    Translator translator;
    ScriptedKeys keys;
    KeyTable keyInput;
    bool foreground = true;
    KeyboardController keyboard{keys, foreground};
    MouseController mouse;
    System system{screen, sound, translator, keyboard, mouse, foreground};
    MemoryRegistry registry;
    Settings settings{registry};
    LoopDevices loop{clock, keyboard, mouse, screen};
};

}  // namespace quenby::test
