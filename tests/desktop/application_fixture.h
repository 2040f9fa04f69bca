#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/settings.h"
#include "desktop/application.h"
#include "engine/game_loop.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "testing/fake_clock.h"
#include "testing/memory_registry.h"
#include "testing/scripted_keys.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby::test {

// The application on devices of its own: a system object on its own screen,
// sound device, translator and scripted keys, settings on a memory registry
// and a fake clock.
class ApplicationFixture : public ::testing::Test {
protected:
    // Makes the application on the embedded resources and starts it.
    void startApplication() {
        setModuleResources(&embeddedResources());
        application_ = std::make_unique<Application>(system_, settings_, devices_);
        application_->start();
    }
    void TearDown() override { application_.reset(); }

    FakeClock clock_{1000};
    ScreenSurface screen_;
    SoundDevice sound_;
    Translator translator_;
    ScriptedKeys keys_;
    bool foreground_ = true;
    KeyboardController keyboard_{keys_, foreground_};
    MouseController mouse_;
    System system_{screen_, sound_, translator_, keyboard_, mouse_, foreground_};
    MemoryRegistry registry_;
    Settings settings_{registry_};
    LoopDevices devices_{clock_, keyboard_, mouse_, screen_};
    std::unique_ptr<Application> application_;
};

}  // namespace quenby::test
