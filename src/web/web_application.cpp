#include "web/web_application.h"

#include <emscripten.h>

#include "app/app_state.h"
#include "app/program_info.h"
#include "app/settings.h"
#include "engine/game_loop.h"
#include "engine/input_devices.h"
#include "engine/keyboard_controller.h"
#include "game/game.h"
#include "game/game_host.h"
#include "gfx/screen_surface.h"
#include "net/score_report.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "ui/dialog_template.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "ui/windows1252.h"
#include "web/web_audio.h"
#include "web/web_text.h"

namespace quenby {

namespace {

constexpr int kInfoBoxId = 129;
constexpr int kRegistrationId = 131;
constexpr int kScorePromptId = 135;
constexpr int kSendGameId = 380;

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
EM_JS(void, pageQuit, (), { window.quenbyPage.quit(); });
EM_JS(void, pageNotice, (const char* text), { console.warn(UTF8ToString(text)); });
EM_JS(void, pageSetLanguage, (const char* code), { document.documentElement.lang = UTF8ToString(code); });
// A question with two buttons; waits for the answer, 1 for the first.
EM_ASYNC_JS(int, pageAsk, (const char* text, const char* title, const char* accept, const char* reject), {
    return (await window.quenbyPage.ask(UTF8ToString(text), UTF8ToString(title),
                                        UTF8ToString(accept), UTF8ToString(reject))) ? 1 : 0;
});
// clang-format on

// The game's view of the page: the pending command, the texts, the "bonus"
// setting, the bonus page and the menu's sound switches.
class PageGameHost : public GameHost {
public:
    PageGameHost(Translator& translator, Settings& settings, WebLinks& links)
        : translator_(translator), settings_(settings), links_(links) {}

    void postCommand(int commandId) override {
        if (mainWindowCommands) mainWindowCommands->setPendingCommand(commandId);
    }
    std::string translate(std::string_view key) override { return translator_.translate(key); }
    bool bonusShown() override { return settings_.readInt("bonus") == 1; }
    void setBonusShown() override { settings_.writeInt("bonus", 1); }
    void openBonusPage() override { links_.openRedirectPage(RedirectButton::Bonus); }
    bool musicEnabled() override { return quenby::musicEnabled; }
    bool soundEffectsEnabled() override { return quenby::soundEffectsEnabled; }

private:
    Translator& translator_;
    Settings& settings_;
    WebLinks& links_;
};

std::string_view stringTable(Language language) {
    auto bytes = moduleResources().find(
        ResourceType::RawData, language == Language::English ? "strings_en" : "strings_sv");
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

bool ask(std::string_view text, std::string_view title, std::string_view accept,
         std::string_view reject) {
    return pageAsk(windows1252ToUtf8(text).c_str(), windows1252ToUtf8(title).c_str(),
                   windows1252ToUtf8(accept).c_str(), windows1252ToUtf8(reject).c_str());
}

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

int maxLengthOf(int resourceId, int controlId) {
    if (resourceId == kRegistrationId) {
        if (controlId == 1003) return int(ScoreRegistration::kMaxUserNameField);
        if (controlId == 1004) return int(ScoreRegistration::kMaxPasswordField);
    }
    if (resourceId == kSendGameId && (controlId == 1014 || controlId == 1017)) {
        return WebApplication::kMaxAddress;
    }
    return 0;
}

}  // namespace

WebApplication::WebApplication(System& system) : system_(system) {}

WebApplication::~WebApplication() {
    mainWindowCommands = nullptr;
    gameScoreCounter = nullptr;
}

void WebApplication::start(std::uint32_t sampleRate) {
    infoBoxRequested = false;
    scorePromptRequested = false;
    registerRequested = false;

    settings_ = std::make_unique<Settings>(registry_);
    settings_->open(settingsKeyPath(kProgramTitle));
    player_ = std::make_unique<PlayerSettings>(*settings_);
    player_->load();
    if (auto chosen = languageFromEnvironment()) player_->setLanguage(*chosen);
    musicEnabled = player_->musicOn();
    soundEffectsEnabled = player_->effectsOn();
    net_ = std::make_unique<NetContext>(
        NetContext{NetSettings::fromEnvironment(), registry_, systemGuidGenerator(), computerId(),
                   systemInfo(), systemCalendarClock(), urls_, &transport_});
    links_ = std::make_unique<WebLinks>(*net_);
    links_->setBrowserFailureHandler(
        [] { pageShowMessage("Unable to open web browser window", "error"); });
    // A page still on its way is carried on by the frames (frame polls).
    links_->setNoticeHandler(
        [](std::string_view notice) { pageNotice(std::string(notice).c_str()); });
    registration_ = std::make_unique<ScoreRegistration>(scoreReport(), *net_, *links_,
                                                        static_cast<RegistrationHost&>(*this));
    prepareScoreRecord(*net_, scoreReport(), *settings_, bestScore);

    bestScore.set(kCounterBias);
    bestScoreTamperFlag = false;
    bestScorePlayTime = 0;
    storedPlayTime = settings_->readInt("time");

    auto output = std::make_unique<WebSoundOutput>(sampleRate);
    sound_ = output.get();
    system_.sound.attach(std::move(output));

    system_.screen.resize(kPictureWidth, kPictureHeight);
    window_.setMenu(kMenuId);
    ButtonBar& bar = window_.buttonBar();
    bar.layoutVertical(422, 2, 130);
    for (const ButtonSpec& button : kButtonColumn) {
        bar.addButton(button.captionKey, button.commandId, button.height);
    }
    window_.create();
    mainWindowCommands = &window_;

    system_.translator.attachWindow(&window_);
    system_.translator.setButtonBar(&bar);
    showLanguage(player_->language());
    showPlayerSettings();

    host_ = std::make_unique<PageGameHost>(system_.translator, *settings_, *links_);
    game_ = std::make_unique<Game>(
        *host_, LoopDevices{clock_, system_.keyboard, system_.mouse, system_.screen});
    gameScoreCounter = &game_->scoreCounter();
    infoHead = nullptr;
    infoBody = nullptr;
}

void WebApplication::frame() {
    if (links_ && !links_->idle()) links_->poll();
    if (!game_ || dialog_ != Dialog::None || window_.quitRequested()) return;
    game_->runFrame();
    window_.present(system_.screen);
    executeCommand(window_.takeCommand());
    raiseBestScore(*game_);
    continuePass();
}

void WebApplication::continuePass() {
    if (dialog_ != Dialog::None) return;
    if (scorePromptRequested) {
        scorePromptRequested = false;
        openScorePrompt();
        return;
    }
    if (registerRequested) {
        registerRequested = false;
        if (bestScore.value() > 0) {
            openRegistration();
            return;
        }
    }
    if (infoBoxRequested) {
        infoBoxRequested = false;
        openInfoBox();
        return;
    }
    if (keyTable().query(vk::kF1)) game_->newGame();
}

void WebApplication::executeCommand(int commandId) {
    if (auto chosen = applyPlayerCommand(*player_, commandId)) {
        if (chosen->languageChanged) showLanguage(player_->language());
        showPlayerSettings();
        return;
    }
    if (auto info = infoTextsFor(commandId)) {
        showInfo(info->headKey, info->bodyKey);
        return;
    }
    if (auto page = redirectPageFor(commandId)) {
        links_->openRedirectPage(*page);
        return;
    }
    switch (commandId) {
        case command::kNewGame:
            game_->newGame();
            break;
        case command::kStartGame:
            requestGameStart(*game_);
            break;
        case command::kQuit:
            saveTime();
            window_.requestQuit();
            pageQuit();
            break;
        case command::kRegister:
            if (game_->gameOver) registerRequested = true;
            break;
        case command::kSendGame:
            openSendGame();
            break;
        default:
            break;
    }
}

void WebApplication::showLanguage(Language language) {
    system_.translator.loadTable(stringTable(language));
    pageSetLanguage(std::string(languageCode(language)).c_str());
}

void WebApplication::showPlayerSettings() {
    system_.sound.setMusicVolume(player_->musicVolume());
    system_.sound.setEffectsVolume(player_->effectsVolume());
    for (const auto& [commandId, checked] : playerMenuChecks(*player_)) {
        window_.setMenuChecked(commandId, checked);
    }
}

void WebApplication::showInfo(std::string_view headKey, std::string_view bodyKey) {
    infoHead = &system_.translator.translate(headKey);
    infoBody = &system_.translator.translate(bodyKey);
    infoBoxRequested = true;
}

const std::string& WebApplication::text(std::string_view key) const {
    return system_.translator.translate(key);
}

void WebApplication::openDialog(Dialog dialog, int resourceId, const std::string& title,
                                const std::vector<std::pair<int, std::string>>& texts,
                                int focusId) {
    auto bytes = moduleResources().find(ResourceType::Dialog, resourceId);
    if (!bytes) return;
    auto layout = parseDialog(*bytes);
    if (!layout) return;
    fields_.clear();
    std::string json = "{\"id\":" + std::to_string(resourceId) + ",\"title\":" + jsonText(title) +
                       ",\"width\":" + std::to_string(layout->width) +
                       ",\"height\":" + std::to_string(layout->height) +
                       ",\"focus\":" + std::to_string(focusId) + ",\"controls\":[";
    for (std::size_t i = 0; i < layout->controls.size(); ++i) {
        const ControlTemplate& control = layout->controls[i];
        std::string shown = control.text;
        for (const auto& [id, value] : texts) {
            if (id == control.id) shown = value;
        }
        if (control.kind == ControlKind::Edit) fields_.emplace_back(control.id, shown);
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
                ",\"maxLength\":" + std::to_string(maxLengthOf(resourceId, control.id)) + "}";
    }
    json += "]}";
    dialog_ = dialog;
    system_.keyboard.reset();
    keyTable().releaseAll();
    pageOpenDialog(json.c_str());
}

void WebApplication::closeDialog() {
    dialog_ = Dialog::None;
    fields_.clear();
    pageCloseDialog();
    game_->resyncClock();
    continuePass();
}

void WebApplication::openInfoBox() {
    std::vector<std::pair<int, std::string>> texts = {{1, text("[ok]")}};
    if (infoBody) texts.emplace_back(1007, *infoBody);
    openDialog(Dialog::Info, kInfoBoxId, infoHead ? *infoHead : std::string(), texts, 1);
}

void WebApplication::openScorePrompt() {
    openDialog(Dialog::ScorePrompt, kScorePromptId, text("[regquery_head]"),
               {{6, text("[yes]")}, {7, text("[no]")}, {1009, text("[regquery_body]")}}, 6);
}

void WebApplication::openRegistration() {
    const ScoreReport& report = scoreReport();
    const std::string title =
        text("[reg_head_begin]") + std::to_string(bestScore.value()) + text("[reg_head_end]");
    const int focus = report.userName.empty() ? 1003 : report.password.empty() ? 1004 : 1;
    openDialog(Dialog::Registration, kRegistrationId, title,
               {{1010, text("[reg_body]")},
                {1006, text("[reg_user_grp]")},
                {1008, text("[reg_passwd_grp]")},
                {1003, report.userName.substr(0, ScoreRegistration::kMaxUserNameField)},
                {1004, report.password.substr(0, ScoreRegistration::kMaxPasswordField)},
                {1, text("[ok]")},
                {2, text("[cancel]")},
                {1002, text("[reg_newuser_btn]")}},
               focus);
}

void WebApplication::openSendGame() {
    openDialog(Dialog::SendGame, kSendGameId, text("[sendgame_head]"),
               {{1019, text("[sendgame_body]")},
                {1015, text("[sendgame_sender]")},
                {1016, text("[sendgame_recipient]")},
                {1014, scoreReport().userName.substr(0, kMaxAddress)},
                {1, text("[sendgame_send]")},
                {2, text("[cancel]")}},
               1014);
}

void WebApplication::setDialogField(int controlId, std::string_view utf8) {
    for (auto& [id, value] : fields_) {
        if (id == controlId) value = pageTextToWindows1252(utf8);
    }
}

std::string WebApplication::field(int controlId) const {
    for (const auto& [id, value] : fields_) {
        if (id == controlId) return value;
    }
    return {};
}

void WebApplication::dialogButton(int controlId) {
    switch (dialog_) {
        case Dialog::None:
            return;
        case Dialog::Info:
            if (controlId == 1 || controlId == 2) {
                infoHead = nullptr;
                infoBody = nullptr;
                closeDialog();
            }
            return;
        case Dialog::ScorePrompt:
            if (controlId == 6) registerRequested = true;
            if (controlId == 6 || controlId == 7 || controlId == 2) closeDialog();
            return;
        case Dialog::Registration:
            if (controlId == 1) sendRegistration();
            if (controlId == 2) closeDialog();
            if (controlId == 1002) registration_->openNewUserPage();
            return;
        case Dialog::SendGame:
            if (controlId == 1) sendGame();
            if (controlId == 2) closeDialog();
            return;
    }
}

void WebApplication::sendRegistration() {
    const std::string user = field(1003);
    const std::string password = field(1004);
    if (registration_->submit(registrationInput(user, password)) == SubmitOutcome::Closes) {
        closeDialog();
    }
}

void WebApplication::sendGame() {
    const std::string from = field(1014);
    const std::string to = field(1017);
    links_->sendGameToFriend(kGameId, std::string_view(from).substr(0, kMaxAddress),
                             std::string_view(to).substr(0, kMaxAddress));
    const bool more = ask(text("[sent_body]"), text("[sent_head]"), text("[yes]"), text("[no]"));
    setDialogField(1017, "");
    pageSetControlText(1017, "");
    if (!more) closeDialog();
}

void WebApplication::setOkCaption(OkCaption caption) {
    std::string_view key = caption == OkCaption::Sending ? "[reg_sending_btn]"
                           : caption == OkCaption::Again ? "[reg_again_btn]"
                                                         : "[ok]";
    pageSetControlText(1, windows1252ToUtf8(text(key)).c_str());
}

void WebApplication::resetScores() {
    if (gameScoreCounter) gameScoreCounter->set(kCounterBias);
    bestScore.set(kCounterBias);
}

bool WebApplication::confirmAccepted() {
    return ask(text("[regok_body]"), text("[regok_head]"), text("[ok]"), text("[cancel]"));
}

void WebApplication::storeLastLogin(std::string_view userName) {
    settings_->writeString("lastLogin", userName);
}

void WebApplication::resume() {
    system_.keyboard.reset();
    keyTable().releaseAll();
    if (game_) game_->resyncClock();
}

void WebApplication::saveTime() {
    if (!settings_) return;
    // A page is closed or reloaded at any moment, mostly in the middle of a
    // game: the stretch of driving that is still being timed counts too.
    // The sum is taken afresh each time, so saving twice counts nothing twice.
    std::uint32_t running = 0;
    if (game_ && game_->playTiming()) running = clock_.nowMs() - game_->playTimerStart();
    settings_->writeInt("time", storedPlayTime + playTimeTotal + running);
}

}  // namespace quenby
