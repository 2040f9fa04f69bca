/*
 * Gathers the program-wide devices into one System, on the system clock unless another is given.
 */
#include "ui/system.h"

#include "engine/input_devices.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sound_device.h"
#include "ui/translator.h"

namespace quenby {

System theSystem() {
    return theSystem(systemClock());
}

System theSystem(Clock& clock) {
    return System{LoopDevices{clock, keyboard(), mouse(), screen()},
                  soundDevice(),
                  translator(),
                  keyTable(),
                  keyTable(),
                  foregroundFlag()};
}

}  // namespace quenby
