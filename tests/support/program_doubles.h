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
    // The devices as the program takes them; a test may put a clock, a
    // keyboard controller or the keys that F1 and the wait for Enter read
    // of its own in place of the doubles'.
    System system(Clock* on = nullptr, KeyboardController* reading = nullptr,
                  KeyState* waitKeys = nullptr) {
        return System{LoopDevices{on ? *on : clock, reading ? *reading : keyboard, mouse, screen},
                      sound,
                      translator,
                      waitKeys ? *waitKeys : keys,
                      keyInput,
                      foreground};
    }

    FakeClock clock{1000};
    ScreenSurface screen;
    SoundDevice sound;
    Translator translator;
    ScriptedKeys keys;
    KeyTable keyInput;
    bool foreground = true;
    KeyboardController keyboard{keys, foreground};
    MouseController mouse;
    MemoryRegistry registry;
    Settings settings{registry};
};

}  // namespace quenby::test
