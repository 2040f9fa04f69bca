// The page's entry points: the page (web/page.js) starts the program once
// its audio context exists and then calls these from its animation frames,
// its key events, its menu, buttons and dialogs, and its audio node.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/key_map.h"
#include "engine/world.h"
#include "game/game.h"
#include "game/game_constants.h"
#include "game/replay_file.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "ui/system.h"
#include "web/web_application.h"
#include "web/web_audio.h"
#include "web/web_services.h"

namespace {

quenby::WebApplication& application() {
    static quenby::WebClock clock;
    static quenby::WebApplication instance(quenby::theSystem(clock), clock);
    return instance;
}

// The bytes of the last download, kept until the page has copied them.
std::vector<std::uint8_t>& keptReplay() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void quenby_start(int sampleRate) {
    quenby::setModuleResources(&quenby::embeddedResources());
    application().start(std::uint32_t(sampleRate));
}

// The milliseconds until the next frame has work to do; 0: the next
// animation frame.
EMSCRIPTEN_KEEPALIVE int quenby_frame() {
    return int(application().frame());
}

// The names of the keys the page reports and their codes, as JSON: the
// page's script maps its key events with it.
EMSCRIPTEN_KEEPALIVE const char* quenby_key_names() {
    static const std::string names = quenby::keyNamesJson();
    return names.c_str();
}

EMSCRIPTEN_KEEPALIVE void quenby_key(int code, int down) {
    application().key(code, down != 0);
}

// A key's move for the fresh-press rule (0 press, 1 release, 2 a repeat):
// 1 when it reaches an open dialog, 0 when the rule holds it back.
EMSCRIPTEN_KEEPALIVE int quenby_key_move(int key, int move) {
    using Move = quenby::FreshPressRule::Move;
    const Move moves[] = {Move::Press, Move::Release, Move::Repeat};
    if (move < 0 || move > 2) return 0;
    return application().keyMove(key, moves[move]) ? 1 : 0;
}

// A standard gamepad's state at an animation frame, and one unplugged.
EMSCRIPTEN_KEEPALIVE void quenby_pad(int index, int pressed, double stickX, double stickY) {
    application().pad(index, std::uint32_t(pressed), stickX, stickY);
}

EMSCRIPTEN_KEEPALIVE void quenby_pad_gone(int index) {
    application().padGone(index);
}

// What the game reads of its controls (see WebApplication::controls).
EMSCRIPTEN_KEEPALIVE int quenby_controls() {
    return application().controls();
}

EMSCRIPTEN_KEEPALIVE void quenby_release_keys() {
    application().releaseKeys();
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

EMSCRIPTEN_KEEPALIVE void quenby_score_board_retry() {
    application().retryScoreBoard();
}

EMSCRIPTEN_KEEPALIVE void quenby_score_board_close() {
    application().closeScoreBoard();
}

EMSCRIPTEN_KEEPALIVE void quenby_resume() {
    application().resume();
}

EMSCRIPTEN_KEEPALIVE void quenby_save_time() {
    application().saveTime();
}

EMSCRIPTEN_KEEPALIVE void quenby_mouse(int button, int down) {
    application().mouseButton(button, down != 0);
}

// The kept best (1) or last (0) game's bytes for a download: a pointer to
// them, their count at quenby_kept_replay_size; none kept, 0 bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quenby_kept_replay(int best) {
    keptReplay() = application().keptReplay(best != 0);
    return keptReplay().data();
}

EMSCRIPTEN_KEEPALIVE int quenby_kept_replay_size() {
    return int(keptReplay().size());
}

// The most bytes a replay file may have: a longer file is no replay.
EMSCRIPTEN_KEEPALIVE int quenby_replay_max_bytes() {
    return int(quenby::replay_limits::kMaxFileBytes);
}

// Plays the game in the bytes (a file the player chose).
EMSCRIPTEN_KEEPALIVE void quenby_watch_replay(const std::uint8_t* bytes, int size) {
    if (size < 0) return;
    application().watchReplay(std::vector<std::uint8_t>(bytes, bytes + size));
}

// The paper balls and cans in flight on the road (the page's tests see a
// throw with it).
EMSCRIPTEN_KEEPALIVE int quenby_thrown_in_flight() {
    quenby::Game* game = application().game();
    if (!game) return 0;
    const quenby::World& road = game->playWorld();
    return road.count(quenby::CategorySprite, quenby::GroupPaper) +
           road.count(quenby::CategorySprite, quenby::GroupCan);
}

EMSCRIPTEN_KEEPALIVE const float* quenby_render_music(int frames) {
    quenby::WebSoundOutput* sound = application().sound();
    return sound ? sound->renderMusic(std::size_t(frames)) : nullptr;
}

}  // extern "C"
