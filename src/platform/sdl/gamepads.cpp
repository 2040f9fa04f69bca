#include "platform/sdl/gamepads.h"

#include <SDL.h>

#include "app/key_map.h"
#include "platform/key_state.h"

namespace quenby {

namespace {

using namespace pad;

std::uint16_t buttonInput(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return kPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return kPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return kPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return kPadRight;
        case SDL_CONTROLLER_BUTTON_A:
            return kButtonA;
        case SDL_CONTROLLER_BUTTON_B:
            return kButtonB;
        case SDL_CONTROLLER_BUTTON_START:
            return kButtonStart;
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<Gamepads> Gamepads::open(KeyTable& keys) {
    // Otherwise SDL's event subsystem takes over SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program has no SDL window; the window's focus is ours to judge.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    std::unique_ptr<Gamepads> pads(new Gamepads(keys));
    for (int i = 0; i < SDL_NumJoysticks(); ++i) pads->add(i);
    return pads;
}

Gamepads::~Gamepads() {
    for (Pad& pad : pads_) pad.inputs = 0;
    update();
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Gamepads::Pad* Gamepads::find(std::int32_t id) {
    for (Pad& pad : pads_) {
        if (pad.id == id) return &pad;
    }
    return nullptr;
}

void Gamepads::add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // The added event also comes for controllers that open() found.
    if (find(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    pads_.push_back(Pad{controller, id, 0});
}

void Gamepads::remove(std::int32_t id) {
    for (auto pad = pads_.begin(); pad != pads_.end(); ++pad) {
        if (pad->id != id) continue;
        SDL_GameControllerClose(pad->controller);
        pads_.erase(pad);
        break;
    }
    update();
}

void Gamepads::poll() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED:
                add(event.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                remove(event.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                Pad* pad = find(event.cbutton.which);
                std::uint16_t input = buttonInput(event.cbutton.button);
                if (!pad || !input) break;
                bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                if (down && input == kButtonStart && !startIsSpace_) startPressed_ = true;
                if (input == kButtonStart && startMoved_) startMoved_(down);
                if (down && !(input == kButtonStart && !startIsSpace_)) {
                    pad->inputs |= input;
                } else if (!down) {
                    pad->inputs &= std::uint16_t(~input);
                }
                update();
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                Pad* pad = find(event.caxis.which);
                if (!pad) break;
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                    std::uint16_t stick =
                        stickInputs(pad->inputs, event.caxis.value, kStickLeft, kStickRight);
                    pad->inputs =
                        std::uint16_t((pad->inputs & ~(kStickLeft | kStickRight)) | stick);
                } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    std::uint16_t stick =
                        stickInputs(pad->inputs, event.caxis.value, kStickUp, kStickDown);
                    pad->inputs = std::uint16_t((pad->inputs & ~(kStickUp | kStickDown)) | stick);
                }
                update();
                break;
            }
            default:
                break;
        }
    }
}

void Gamepads::pollAt(std::uint32_t nowMs) {
    if (pads_.empty() && looked_ && nowMs - lastPollMs_ < kLookForPadsMs) return;
    looked_ = true;
    lastPollMs_ = nowMs;
    poll();
}

void Gamepads::setStartIsSpace(bool on) {
    if (on == startIsSpace_) return;
    startIsSpace_ = on;
    if (on) return;
    for (Pad& pad : pads_) pad.inputs &= std::uint16_t(~kButtonStart);
    update();
}

void Gamepads::update() {
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        bool held = false;
        for (const Pad& pad : pads_) held = held || (pad.inputs & kKeys[k].inputs) != 0;
        if (held == held_[k]) continue;
        held_[k] = held;
        if (held) {
            keys_.press(kKeys[k].key, KeySource::Gamepad);
        } else {
            keys_.release(kKeys[k].key, KeySource::Gamepad);
        }
    }
}

}  // namespace quenby
