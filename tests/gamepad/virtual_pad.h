/*
 * Gives tests a controller that SDL treats as attached, with no hardware needed. The open joystick
 * handle also serves as the plugged-in state: button and axis act through it, then run
 * SDL_JoystickUpdate so that the new state is taken up at once. Unplugging clears the handle, so
 * the destructor does nothing after an explicit unplug.
 */
#pragma once

#include <SDL.h>

namespace quenby::test {

// A game controller of SDL's virtual kind, plugged in on construction and
// pulled out on destruction (or by unplug).
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }

    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
        SDL_JoystickUpdate();
    }
    void axis(SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, Sint16(value));
        SDL_JoystickUpdate();
    }
    void unplug() {
        if (!joystick_) return;
        // The id must be read while the handle is still open, since the search below depends on
        // it.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Device indices shift as devices come and go, so the device is found again by its
        // instance id, not by index_.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace quenby::test
