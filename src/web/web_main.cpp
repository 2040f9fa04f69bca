// The page's entry points: the page (web/page.js) starts the program once
// its audio context exists and then calls these from its animation frames,
// its key events, its menu, buttons and dialogs, and its audio node.
#include <emscripten.h>

#include <string>

#include "engine/keyboard_controller.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "ui/system.h"
#include "web/web_application.h"
#include "web/web_audio.h"

namespace {

quenby::WebApplication& application() {
    static quenby::WebApplication instance(quenby::theSystem());
    return instance;
}

// W, A, S and D steer like the arrows, as in the desktop window.
int steeringArrow(int code) {
    switch (code) {
        case 'W':
            return quenby::vk::kUp;
        case 'A':
            return quenby::vk::kLeft;
        case 'S':
            return quenby::vk::kDown;
        case 'D':
            return quenby::vk::kRight;
        default:
            return 0;
    }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void quenby_start(int sampleRate) {
    quenby::setModuleResources(&quenby::embeddedResources());
    application().start(std::uint32_t(sampleRate));
}

EMSCRIPTEN_KEEPALIVE void quenby_frame() {
    application().frame();
}

EMSCRIPTEN_KEEPALIVE void quenby_key(int code, int down) {
    quenby::KeyTable& keys = quenby::keyTable();
    const int arrow = steeringArrow(code);
    if (down) {
        keys.press(code);
        if (arrow) keys.press(arrow, quenby::KeySource::SteeringLetter);
    } else {
        keys.release(code);
        if (arrow) keys.release(arrow, quenby::KeySource::SteeringLetter);
    }
}

EMSCRIPTEN_KEEPALIVE void quenby_release_keys() {
    quenby::keyTable().releaseAll();
}

EMSCRIPTEN_KEEPALIVE void quenby_command(int commandId) {
    application().window().setPendingCommand(commandId);
}

EMSCRIPTEN_KEEPALIVE void quenby_button(int index) {
    application().window().buttonClicked(index);
}

EMSCRIPTEN_KEEPALIVE void quenby_dialog_field(int controlId, const char* utf8) {
    application().setDialogField(controlId, utf8);
}

EMSCRIPTEN_KEEPALIVE void quenby_dialog_button(int controlId) {
    application().dialogButton(controlId);
}

EMSCRIPTEN_KEEPALIVE void quenby_resume() {
    application().resume();
}

EMSCRIPTEN_KEEPALIVE void quenby_save_time() {
    application().saveTime();
}

EMSCRIPTEN_KEEPALIVE const float* quenby_render_music(int frames) {
    quenby::WebSoundOutput* sound = application().sound();
    return sound ? sound->renderMusic(std::size_t(frames)) : nullptr;
}

}  // extern "C"
