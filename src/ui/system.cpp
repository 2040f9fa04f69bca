/*
 * Builds one System from the program-wide devices on the first call and returns that same object
 * afterwards.
 */
#include "ui/system.h"

#include "engine/input_devices.h"
#include "gfx/screen_surface.h"
#include "platform/sound_device.h"
#include "ui/translator.h"

namespace quenby {

System& theSystem() {
    static System instance(screen(), soundDevice(), translator(), keyboard(), mouse(),
                           foregroundFlag());
    return instance;
}

}  // namespace quenby
