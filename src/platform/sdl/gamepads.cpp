/*
 * Feeds SDL's controller events to input_ for the controllers held in pads_. open starts the
 * subsystem and makes a first scan; after that poll drains SDL's queue, and its device events grow
 * and shrink pads_ through add and remove. Button and axis events pass only when has finds their
 * instance id in pads_. Each entry owns an open SDL handle, which remove or the destructor closes.
 */
#include "platform/sdl/gamepads.h"

#include <SDL.h>

#include "app/key_map.h"

namespace quenby {

namespace {

using namespace pad;

// Zero stands for a button with no mapping, which poll drops.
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

std::unique_ptr<Gamepads> Gamepads::open(PadInput& input) {
    // Otherwise SDL's event subsystem takes over SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program has no SDL window; the window's focus is ours to judge.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The object is made only after this succeeds, so the destructor's SDL_QuitSubSystem always
    // pairs with one successful start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    std::unique_ptr<Gamepads> pads(new Gamepads(input));
    for (int i = 0; i < SDL_NumJoysticks(); ++i) pads->add(i);
    return pads;
}

// The PadInput given to open must outlive this object, as it is still called here. Handles are
// closed before the subsystem quits.
Gamepads::~Gamepads() {
    for (Pad& pad : pads_) {
        input_.remove(pad.id);
        SDL_GameControllerClose(pad.controller);
    }
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::has(std::int32_t id) const {
    for (const Pad& pad : pads_) {
        if (pad.id == id) return true;
    }
    return false;
}

// Takes a device index, which SDL sends in the added event; the removed event carries an instance
// id in the same field, which is what remove expects.
void Gamepads::add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // The added event also comes for controllers that open() found.
    if (has(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    pads_.push_back(Pad{controller, id});
}

void Gamepads::remove(std::int32_t id) {
    for (auto pad = pads_.begin(); pad != pads_.end(); ++pad) {
        if (pad->id != id) continue;
        SDL_GameControllerClose(pad->controller);
        // Erasing invalidates the iterator, so the loop must break afterwards; id is a copy and
        // stays usable.
        pads_.erase(pad);
        input_.remove(id);
        break;
    }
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
                std::uint16_t input = buttonInput(event.cbutton.button);
                if (!has(event.cbutton.which) || !input) break;
                input_.button(event.cbutton.which, input, event.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                if (!has(event.caxis.which)) break;
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                    input_.stick(event.caxis.which, false, event.caxis.value);
                } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    input_.stick(event.caxis.which, true, event.caxis.value);
                }
                break;
            }
            default:
                break;
        }
    }
}

void Gamepads::pollAt(std::uint32_t nowMs) {
    // looked_ lets the very first call through whatever nowMs is. The unsigned difference survives
    // the clock wrapping: a last poll at 4294967196 and nowMs at 100 give 200, still under 250.
    if (pads_.empty() && looked_ && nowMs - lastPollMs_ < kLookForPadsMs) return;
    looked_ = true;
    lastPollMs_ = nowMs;
    poll();
}

}  // namespace quenby
