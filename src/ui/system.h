#pragma once

namespace quenby {

class KeyboardController;
class MouseController;
class ScreenSurface;
class SoundDevice;
class Translator;

// The devices every part of the program reaches for, bundled: the back
// buffer, the sound device, the translator, both controllers and whether
// the main window is in front. The members are the program-wide instances,
// which live for the whole process.
class System {
public:
    System(ScreenSurface& screen, SoundDevice& sound, Translator& translator,
           KeyboardController& keyboard, MouseController& mouse, bool& isForeground)
        : screen(screen),
          sound(sound),
          translator(translator),
          keyboard(keyboard),
          mouse(mouse),
          isForeground(isForeground) {}
    virtual ~System() = default;

    System(const System&) = delete;
    System& operator=(const System&) = delete;

    ScreenSurface& screen;
    SoundDevice& sound;
    Translator& translator;
    KeyboardController& keyboard;
    MouseController& mouse;
    bool& isForeground;
};

// The program's system object, made of the program-wide instances.
System& theSystem();

}  // namespace quenby
