/*
 * Runs the program inside a web page: the page's events come in through the methods of
 * WebApplication, and dialogs, messages and scores go out through small JavaScript functions, the
 * larger ones as JSON. start builds the parts and the first game, and then frame runs one pass per
 * call and returns how many milliseconds the page may wait. Most entry points do nothing until
 * program_ exists. While the score board is open, frame polls it and runs no pass. Program texts
 * are Windows-1252 and are converted to UTF-8 on their way to the page.
 */
#include "web/web_application.h"

#include <emscripten.h>

#include "app/app_state.h"
#include "app/dialog_models.h"
#include "app/key_map.h"
#include "app/program_info.h"
#include "app/replay_store.h"
#include "app/score_board_view.h"
#include "app/settings.h"
#include "engine/game_loop.h"
#include "engine/input_devices.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "game/game_host.h"
#include "gfx/screen_surface.h"
#include "net/score_report.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "platform/wipe.h"
#include "ui/dialog_template.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "ui/windows1252.h"
#include "web/web_audio.h"
#include "web/web_text.h"

namespace quenby {

namespace {

// JavaScript of the page, laid out as JavaScript.
// clang-format off
EM_JS(void, pageOpenDialog, (const char* json), { window.quenbyPage.openDialog(JSON.parse(UTF8ToString(json))); });
EM_JS(void, pageCloseDialog, (), { window.quenbyPage.closeDialog(); });
EM_JS(void, pageSetControlText, (int id, const char* text), {
    window.quenbyPage.setControlText(id, UTF8ToString(text));
});
EM_JS(void, pageShowMessage, (const char* text, const char* title), {
    window.quenbyPage.showMessage(UTF8ToString(text), UTF8ToString(title));
});
EM_JS(void, pageShowScoreBoard, (const char* json, int opening), {
    window.quenbyPage.showScoreBoard(JSON.parse(UTF8ToString(json)), !!opening);
});
EM_JS(int, pageAnswerDialog, (), { return window.quenbyPage.answerDialog() ? 1 : 0; });
EM_JS(void, pageQuit, (const char* text, const char* again), {
    window.quenbyPage.quit(UTF8ToString(text), UTF8ToString(again));
});
EM_JS(void, pageNotice, (const char* text), { console.warn(UTF8ToString(text)); });
EM_JS(void, pageSetLanguage, (const char* code), { document.documentElement.lang = UTF8ToString(code); });
// A question with two buttons; waits for the answer, 1 for the first.
EM_ASYNC_JS(int, pageAsk, (const char* text, const char* title, const char* accept, const char* reject), {
    return (await window.quenbyPage.ask(UTF8ToString(text), UTF8ToString(title),
                                        UTF8ToString(accept), UTF8ToString(reject))) ? 1 : 0;
});
// clang-format on

bool ask(std::string_view text, std::string_view title, std::string_view accept,
         std::string_view reject) {
    // The converted strings are temporaries that live until the whole expression ends, which is
    // after the answer has come.
    return pageAsk(windows1252ToUtf8(text).c_str(), windows1252ToUtf8(title).c_str(),
                   windows1252ToUtf8(accept).c_str(), windows1252ToUtf8(reject).c_str());
}

// The page receives these names as a control's "kind"; a value outside the enumeration falls
// through to "static".
const char* kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
            return "button";
        case ControlKind::DefaultPushButton:
            return "default";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::Static:
            return "static";
        case ControlKind::GroupBox:
            return "group";
    }
    return "static";
}

// The page's dialog: the template's controls with the model's texts and
// the fields' lengths, as JSON.
std::string dialogJson(const DialogModel& dialog, const DialogTemplate& layout) {
    // No quotes are put around the results of jsonText, so it has to return complete JSON strings.
    std::string json = "{\"id\":" + std::to_string(dialog.resourceId()) +
                       ",\"title\":" + jsonText(dialog.title()) +
                       ",\"width\":" + std::to_string(layout.width) +
                       ",\"height\":" + std::to_string(layout.height) +
                       ",\"focus\":" + std::to_string(dialog.focusId()) +
                       ",\"cancel\":" + std::to_string(dialog.cancelId()) + ",\"controls\":[";
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const ControlTemplate& control = layout.controls[i];
        std::string shown = control.text;
        // The model's text replaces the template's. The loop does not stop at a match, so the last
        // entry for an id wins.
        for (const auto& [id, value] : dialog.texts()) {
            if (id == control.id) shown = value;
        }
        if (i) json += ',';
        json += "{\"id\":" + std::to_string(control.id) + ",\"kind\":\"" + kindName(control.kind) +
                "\",\"text\":" + jsonText(shown) + ",\"x\":" + std::to_string(control.x) +
                ",\"y\":" + std::to_string(control.y) +
                ",\"width\":" + std::to_string(control.width) +
                ",\"height\":" + std::to_string(control.height) +
                ",\"multiLine\":" + (control.multiLine ? "true" : "false") +
                ",\"readOnly\":" + (control.readOnly ? "true" : "false") +
                ",\"password\":" + (control.password ? "true" : "false") +
                ",\"border\":" + (control.border ? "true" : "false") +
                ",\"verticalScroll\":" + (control.verticalScroll ? "true" : "false") +
                ",\"maxLength\":" + std::to_string(dialog.maxLength(control.id)) + "}";
        // The control may be a password field, so this copy is wiped. The finished JSON holds the
        // text too and is left for the caller to wipe.
        wipe(shown);
    }
    json += "]}";
    return json;
}

// The buttons of the browser's standard gamepad layout as the pads' inputs:
// the d-pad (12 to 15), A (0), B (1) and Start (9).
struct StandardButton {
    // The button's bit position in the mask that pad receives.
    int index;
    std::uint16_t input;
};
constexpr StandardButton kStandardButtons[] = {
    {12, pad::kPadUp},  {13, pad::kPadDown}, {14, pad::kPadLeft},    {15, pad::kPadRight},
    {0, pad::kButtonA}, {1, pad::kButtonB},  {9, pad::kButtonStart},
};

// An axis of the standard layout (-1 to 1) on the pads' scale.
int stickValue(double axis) {
    // Written as a negation so that NaN lands here too, because converting NaN to int is
    // undefined. In between, the value is cut toward zero: 0.5 gives 16383.
    if (!(axis > -1.0)) return -32768;
    if (axis >= 1.0) return 32767;
    return int(axis * 32767.0);
}

// What the page's high-scores dialog shows, as JSON: the captions, the
// rows with the player's own marked, the own line and the retry caption
// once a fetch failed.
std::string scoreBoardJson(const ScoreBoardView& view) {
    std::string json = "{\"title\":" + jsonText(view.title()) +
                       ",\"status\":" + jsonText(view.statusText()) + ",\"rows\":[";
    const auto& rows = view.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScoreBoardView::Row& row = rows[i];
        // The player's row is recognised by its rank, compared as text; without an own row nothing
        // is marked.
        const bool own = view.ownRow() && view.ownRow()->rank == row.rank;
        json += std::string(i ? "," : "") + "{\"rank\":" + jsonUtf8Text(row.rank) +
                ",\"name\":" + jsonUtf8Text(row.name) + ",\"score\":" + jsonUtf8Text(row.score) +
                ",\"own\":" + (own ? "true" : "false") + "}";
    }
    json += "],\"own\":";
    if (auto text = view.ownText()) {
        // The caption is converted first because the row's fields are UTF-8 already; joining them
        // before the conversion would encode the fields twice.
        std::string line = windows1252ToUtf8(*text);
        if (const auto& row = view.ownRow())
            line += " " + row->rank + " " + row->name + " " + row->score;
        json += jsonUtf8Text(line);
    } else {
        json += "null";
    }
    json +=
        ",\"retry\":" + (view.canRetry() ? jsonText(view.retryCaption()) : std::string("null")) +
        ",\"close\":" + jsonText(view.closeCaption()) + "}";
    return json;
}

}  // namespace

WebApplication::WebApplication(const System& system, WebClock& clock)
    : system_(system), clock_(clock) {}

WebApplication::~WebApplication() {
    // The destructor's body runs before the members are destroyed, so the program closes while the
    // settings and network parts it refers to still exist.
    if (program_) program_->close();
}

// The order matters: the program is given references to the settings, the network context and the
// links, so these are made first. The window gets its menu and buttons before the translator is
// attached, and the first game is made last.
void WebApplication::start(std::uint32_t sampleRate) {
    settings_ = std::make_unique<Settings>(registry_);
    net_ = std::make_unique<NetContext>(
        NetContext{NetSettings::fromEnvironment(), registry_, systemGuidGenerator(), computerId(),
                   webSystemInfo(), systemCalendarClock(), urls_, &transport_});
    links_ = std::make_unique<WebLinks>(*net_);
    links_->setBrowserFailureHandler(
        [] { pageShowMessage("Unable to open web browser window", "error"); });
    // A page still on its way is carried on by the frames (frame polls).
    links_->setNoticeHandler(
        [](std::string_view notice) { pageNotice(std::string(notice).c_str()); });
    program_ = std::make_unique<Program>(system_, *settings_, OnlineParts{*net_, report_, *links_},
                                         static_cast<FrontEnd&>(*this));
    program_->open(settingsKeyPath(kProgramTitle));
    // The last and the best game in the page's local storage.
    program_->setReplayShelf(std::make_unique<RegistryReplayShelf>(
        registry_, settingsKeyPath(kProgramTitle) + "\\Replays"));

    auto output = std::make_unique<WebSoundOutput>(sampleRate);
    // The sound device takes over the output below; this plain pointer only keeps it reachable and
    // must not be deleted.
    sound_ = output.get();
    system_.sound.attach(std::move(output));

    system_.loop.screen.resize(kPictureWidth, kPictureHeight);
    window_.setMenu(kMenuResourceId);
    ButtonBar& bar = window_.buttonBar();
    bar.layoutVertical(422, 2, 130);
    for (const ButtonSpec& button : kButtonColumn) {
        bar.addButton(button.captionKey, button.commandId, button.height);
    }
    window_.create();
    // The translator asks the window for its menu at this moment, so the menu has to be set by
    // now. Attaching also drops any table loaded earlier.
    system_.translator.attachWindow(&window_);
    system_.translator.setButtonBar(&bar);
    program_->takeGame(program_->makeGame());
}

// Returns the milliseconds until the next call is due, 0 meaning the next animation frame. Links
// are polled before anything else, so a page on its way is carried on even after quitting or
// behind the score board.
std::uint32_t WebApplication::frame() {
    if (links_ && !links_->idle()) links_->poll();
    if (!program_ || window_.quitRequested()) return 0;
    if (scoreBoard_) {
        // The page is redrawn when poll reports a change, and the game stands still until the
        // board is closed.
        if (scoreBoard_->poll()) showScoreBoard(false);
        return 0;
    }
    program_->runPass();
    // A link still waiting is polled at the next animation frame; a pass
    // that ran ticks waits for the next one.
    if (links_ && !links_->idle()) return 0;
    const std::uint32_t sleep = clock_.takeSleepMs();
    // A sleep left by the pass takes precedence over the game's next tick. Without a game the
    // sleep is returned even when it is 0.
    if (sleep > 0 || !program_->game()) return sleep;
    return program_->game()->msUntilNextTick(clock_.nowMs());
}

// Returns true when the command is dealt with here. Choosing the high scores while the board is
// open counts as handled, so no second board or fetch is started.
bool WebApplication::frontEndCommand(int commandId) {
    if (commandId != command::kHighScores) return false;
    if (scoreBoard_) return true;
    program_->pauseForDialog();
    scoreBoard_ = std::make_unique<ScoreBoardView>(*net_, system_.translator, report_.userName);
    // The fetch starts before the board is shown, so the first picture already has its status;
    // frame redraws it later.
    scoreBoard_->fetch();
    showScoreBoard(true);
    return true;
}

void WebApplication::showScoreBoard(bool opening) {
    pageShowScoreBoard(scoreBoardJson(*scoreBoard_).c_str(), opening ? 1 : 0);
}

void WebApplication::retryScoreBoard() {
    // A late click on retry, after the board has closed or while it allows no retry, is ignored.
    if (!scoreBoard_ || !scoreBoard_->canRetry()) return;
    scoreBoard_->fetch();
    showScoreBoard(false);
}

void WebApplication::closeScoreBoard() {
    if (!scoreBoard_) return;
    // Without the board, frame runs passes again from its next call.
    scoreBoard_.reset();
    // Keys held when the board opened may have been let go while the page's dialog had them, so
    // all are released. The clock is then resynchronised, because no pass ran in the meantime.
    system_.keyInput.releaseAll();
    if (Game* running = game()) running->resyncClock();
}

void WebApplication::present() {
    // The canvas takes only the rows that changed since it last did.
    window_.present(system_.loop.screen);
}

void WebApplication::key(int code, bool down) {
    if (!program_) return;
    // A non-zero result is a command. It is left pending in the window and not carried out inside
    // the key event.
    if (int command = program_->keyMap().keyEvent(program_->keyInput(), code, down)) {
        window_.setPendingCommand(command);
    }
}

void WebApplication::pad(int index, std::uint32_t pressed, double stickX, double stickY) {
    if (!program_) return;
    std::uint16_t inputs = 0;
    for (const StandardButton& button : kStandardButtons) {
        // A mask of 4097 has bits 0 and 12 set, which gives kButtonA and kPadUp together. Buttons
        // outside the table are ignored.
        if (pressed & (1u << button.index)) inputs |= button.input;
    }
    program_->pads().setState(index, inputs, stickValue(stickX), stickValue(stickY));
}

void WebApplication::padGone(int index) {
    if (program_) program_->pads().remove(index);
}

// Packs the controls into one number: dirX + 1 in bits 0 and 1, dirY + 1 in bits 2 and 3, then 16
// for fire and 32 for a paused game. This relies on directions from -1 to 1. With dirX 1, dirY 0
// and fire held the result is 2 + 4 + 16 = 22. Without a game it is 0, while centred controls give
// 5.
int WebApplication::controls() const {
    Game* playing = game();
    if (!playing) return 0;
    const KeyboardController& keys = system_.loop.keyboard;
    return (keys.dirX + 1) | (keys.dirY + 1) << 2 | (keys.fireHeld ? 16 : 0) |
           (playing->paused() ? 32 : 0);
}

bool WebApplication::answerDialog() {
    return pageAnswerDialog() != 0;
}

void WebApplication::setMenuChecked(int commandId, bool checked) {
    window_.setMenuChecked(commandId, checked);
}

void WebApplication::languageShown(Language language) {
    // languageCode's result is copied into a string for the terminating zero that UTF8ToString
    // reads up to.
    pageSetLanguage(std::string(languageCode(language)).c_str());
}

void WebApplication::openDialog(DialogModel& dialog) {
    auto bytes = moduleResources().find(ResourceType::Dialog, dialog.resourceId());
    auto layout = bytes ? parseDialog(*bytes) : std::nullopt;
    if (!layout) {
        // Without a layout the page shows nothing, so the program is told to close the dialog and
        // does not wait for an answer that cannot come.
        program_->closeDialog();
        return;
    }
    std::string json = dialogJson(dialog, *layout);
    pageOpenDialog(json.c_str());
    // The page has parsed the text by the time the call returns, so the buffer, which may hold
    // field contents, can be wiped.
    wipe(json);
}

void WebApplication::closeDialog() {
    pageCloseDialog();
}

void WebApplication::quit() {
    // From here on frame returns 0 without running a pass.
    window_.requestQuit();
    // The page says that the game ended, with a button that starts it again.
    const Translator& texts = system_.translator;
    pageQuit(windows1252ToUtf8(texts.translate("[page_ended]")).c_str(),
             windows1252ToUtf8(texts.translate("[page_play_again]")).c_str());
}

void WebApplication::showControlText(int controlId, const std::string& text) {
    pageSetControlText(controlId, windows1252ToUtf8(text).c_str());
}

bool WebApplication::ask(const Question& question) {
    // Qualified because the plain name would find this method and not the function above.
    return quenby::ask(question.text, question.title, question.accept, question.reject);
}

// Field texts arrive as UTF-8 and are dropped when no dialog is open. The converted copy is wiped
// once the model has been given it, as it may be a password.
void WebApplication::setDialogField(int controlId, std::string_view utf8) {
    DialogModel* dialog = program_ ? program_->openDialog() : nullptr;
    if (!dialog) return;
    std::string text = pageTextToWindows1252(utf8);
    dialog->setField(controlId, text);
    wipe(text);
}

void WebApplication::dialogButton(int controlId) {
    if (program_) program_->pressDialogButton(controlId);
}

bool WebApplication::keyMove(int key, FreshPressRule::Move move) {
    return program_ && program_->keyMove(key, move);
}

void WebApplication::releaseKeys() {
    // The key table belongs to the system and is cleared even before start; the fresh presses
    // belong to the program and need it to exist.
    system_.keyInput.releaseAll();
    if (program_) program_->freshPresses().releaseAll(system_.loop.clock.nowMs());
}

void WebApplication::resume() {
    if (program_) program_->resume();
}

void WebApplication::saveTime() {
    if (program_) program_->savePlayTime();
}

void WebApplication::mouseButton(int button, bool down) {
    MouseController& mouse = system_.loop.mouse;
    // A press of any button is counted, while only 0 and 2 set a held flag. Releases do not change
    // the count.
    if (down) ++mouse.presses;
    if (button == 0) mouse.fireHeld = down ? 1 : 0;
    if (button == 2) mouse.actionHeld = down ? 1 : 0;
}

std::vector<std::uint8_t> WebApplication::keptReplay(bool best) {
    std::vector<std::uint8_t> bytes;
    if (program_) bytes = program_->keptReplayBytes(best);
    // Empty when there is no program or no kept game. The player is told here, so the caller needs
    // to do no more than skip the empty result.
    if (bytes.empty()) {
        pageShowMessage(
            windows1252ToUtf8(system_.translator.translate("[txt_replay_none]")).c_str(),
            std::string(kProgramTitle).c_str());
    }
    return bytes;
}

void WebApplication::watchReplay(const std::vector<std::uint8_t>& bytes) {
    // Before start the request is dropped silently; the message is for a replay the program
    // refuses.
    if (!program_ || program_->watchReplayBytes(bytes)) return;
    pageShowMessage(windows1252ToUtf8(system_.translator.translate("[txt_replay_refused]")).c_str(),
                    std::string(kProgramTitle).c_str());
}

}  // namespace quenby
