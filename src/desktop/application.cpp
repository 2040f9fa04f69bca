#include "desktop/application.h"

#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>

#include "app/app_state.h"
#include "app/console.h"
#include "app/settings.h"
#include "app/settings_trouble.h"
#include "desktop/desktop_game_host.h"
#include "desktop/fresh_press_guard.h"
#include "desktop/info_box.h"
#include "desktop/online_services.h"
#include "desktop/registration_dialog.h"
#include "desktop/score_board_dialog.h"
#include "desktop/score_prompt.h"
#include "desktop/send_game_dialog.h"
#include "desktop/signal_watcher.h"
#include "engine/world.h"
#include "game/game.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/sound_opener.h"
#include "ui/fatal_error.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_text.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "ui/windows1252.h"

namespace quenby {

namespace {

// How long the writes kept at exit may wait for another process's turn on
// the settings.
constexpr std::chrono::milliseconds kExitSavePatience{500};
// How often the kept writes are tried again while the program runs.
constexpr std::uint32_t kSettingsRetryMs = 1000;

// Prints a line of the program's texts on standard error; false when it
// could not be written.
bool tell(std::string_view text) {
    return printErrorLine(windows1252ToUtf8(text));
}

// The application whose run an exit() would end: its play time is saved
// before the program goes.
Application* runningApplication = nullptr;

void savePlayTimeAtExit() {
    if (runningApplication) runningApplication->savePlayTime();
}

std::string_view stringTable(Language language) {
    auto bytes = moduleResources().find(
        ResourceType::RawData, language == Language::English ? "strings_en" : "strings_sv");
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

}  // namespace

Application::Application(System& system, Settings& settings, LoopDevices devices)
    : system_(system), settings_(settings), player_(settings), devices_(devices) {}

Application::~Application() {
    if (window_ || game_) shutdown();
    if (toolkitTexts_) QCoreApplication::removeTranslator(toolkitTexts_.get());
}

int Application::run() {
    start();
    while (!window_->quitRequested()) runPass();
    shutdown();
    return 0;
}

void Application::start() {
    // Decoded while start-up goes on (see the game below).
    std::future<QImage> icon = std::async([] { return iconPicture(kIconId); });
    infoBoxRequested = false;
    scorePromptRequested = false;
    registerRequested = false;

    settings_.open(settingsKeyPath(kTitle));
    player_.load();
    if (auto chosen = languageFromEnvironment()) player_.setLanguage(*chosen);
    musicEnabled = player_.musicOn();
    soundEffectsEnabled = player_.effectsOn();

    // An Enter press that launched the program must not reach the game. The
    // key state only learns of keys from the window's events, so before the
    // window exists this ends at once; it sleeps rather than spins.
    while (keyTable().query(vk::kReturn) & KeyState::kDownBit) devices_.clock.sleepMs(10);

    onlineServices().prepare(settings_, bestScore);

    bestScore.set(kCounterBias);
    bestScoreTamperFlag = false;
    bestScorePlayTime = 0;
    storedPlayTime = settings_.readInt("time");

    // The game loads its pictures, sounds and tunes on a thread of its own
    // while the window is made and the window's icon is decoded meanwhile;
    // the main thread takes them over before the first pass. The game
    // touches neither the window nor the toolkit while it is made. The
    // soundfont may go on loading after that, and SDL audio opens when it
    // is there, after the first frame: neither is needed for it.
    if (!givenSoundOpener_) ownSoundOpener_ = std::make_unique<SoundOpener>();
    SoundOpener& sound = givenSoundOpener_ ? *givenSoundOpener_ : *ownSoundOpener_;
    soundOpening_ = &sound;
    system_.sound.setMusicVolume(player_.musicVolume());
    system_.sound.setEffectsVolume(player_.effectsVolume());
    system_.sound.setSwitchedOff(!musicEnabled && !soundEffectsEnabled);
    sound.attachTo(system_.sound);
    setFatalMessageHandler(showFatalMessageBox);
    gameHost_ = std::make_unique<DesktopGameHost>(system_.translator, settings_, onlineServices());
    std::future<std::unique_ptr<Game>> loading =
        std::async([this] { return std::make_unique<Game>(*gameHost_, devices_); });

    pressGuard_ = std::make_unique<FreshPressGuard>(devices_.clock);
    window_ = std::make_unique<MainWindow>(system_, kTitle);
    window_->setMenu(kMenuId);
    window_->setIcon(icon.get());
    window_->setImageSize(kPictureWidth, kPictureHeight);
    window_->setZoom(player_.zoom());
    ButtonBar& bar = window_->buttonBar();
    bar.layoutVertical(422, 2, 130);
    for (const ButtonSpec& button : kButtonColumn) {
        bar.addButton(button.captionKey, button.commandId, button.height);
    }
    window_->create();
    mainWindowCommands = window_.get();
    // After attachTo, so that SDL's audio start-up is over.
    gamepads_ = Gamepads::open(keyTable());

    system_.translator.attachWindow(window_.get());
    system_.translator.setButtonBar(&bar);
    showLanguage(player_.language());
    showPlayerSettings();
    settingsTroubleTold_ = false;
    shownSettingsTrouble_.reset();
    showSettingsTrouble();
    onlineServices().setTranslator(&system_.translator);
    refreshMenuChecks();

    game_ = loading.get();
    if (game_->soundBufferFailed())
        endWithFatalMessage("Error Duplicating SoundBuffer", "DirectSound");
    gameScoreCounter = &game_->scoreCounter();
    infoHead = nullptr;
    infoBody = nullptr;

    signals_ = std::make_unique<SignalWatcher>([this] { quitFromSignal(); });
    static const bool savesAtExit = std::atexit(savePlayTimeAtExit) == 0;
    if (savesAtExit) runningApplication = this;
    playTimeSaved_ = false;
    firstFrameExit_ = std::getenv("QUENBY_FIRST_FRAME_EXIT") != nullptr;
}

void Application::runPass() {
    if (inPass_ || !window_ || !game_) return;
    inPass_ = true;
    window_->pumpMessages();
    updatePause();
    if (gamepads_) {
        // Start is Space on the title and the prompts, not while driving.
        gamepads_->setStartIsSpace(game_->currentWorld() != &game_->playWorld());
        gamepads_->pollAt(devices_.clock.nowMs());
    }
    game_->runFrame();
    window_->present();
    if (firstFrameExit_) reportFirstFrame();
    if (soundOpening_) {
        if (std::optional<bool> opened = soundOpening_->poll()) {
            soundOpened_ = *opened;
            soundOpening_ = nullptr;
        }
    }
    executeCommand(window_->takeCommand());
    keepSettingsSaved();
    refreshMenuChecks();
    raiseBestScore(*game_);
    if (scorePromptRequested) {
        runScorePrompt();
        scorePromptRequested = false;
        game_->resyncClock();
    }
    if (registerRequested) {
        if (bestScore.value() > 0) {
            runRegistration();
            game_->resyncClock();
        }
        registerRequested = false;
    }
    if (infoBoxRequested) {
        runInfoBox();
        infoBoxRequested = false;
        game_->resyncClock();
    }
    if (keyTable().query(vk::kF1)) game_->newGame();
    inPass_ = false;
}

void Application::updatePause() {
    setPaused(window_->pausedByHand() || (player_.autoPause() && window_->away()));
}

void Application::setPaused(bool paused) {
    if (paused == game_->paused()) return;
    game_->setPaused(paused);
    system_.sound.setPaused(paused);
    if (paused) game_->drawPausedPicture(system_.translator.translate("[txt_paused]"));
}

void Application::pauseForDialog() {
    if (!player_.autoPause()) return;
    setPaused(true);
    window_->present();
}

void Application::refreshMenuChecks() {
    // A drag of the window's border chose the zoom: it is the player's.
    if (int zoom = window_->takeZoomFromSize()) player_.setZoom(zoom);
    window_->setMenuChecked(command::kFullScreen, window_->wantFullScreen());
    for (int zoom = PlayerSettings::kMinZoom; zoom <= PlayerSettings::kMaxZoom; ++zoom) {
        window_->setMenuChecked(command::kZoom1x + zoom - 1, window_->zoom() == zoom);
    }
    window_->setMenuChecked(command::kAutoPause, player_.autoPause());
}

void Application::shutdown() {
    onlineServices().setTranslator(nullptr);
    signals_.reset();
    onlineServices().finish();
    gamepads_.reset();
    savePlayTime();
    if (runningApplication == this) runningApplication = nullptr;
    mainWindowCommands = nullptr;
    gameScoreCounter = nullptr;
    window_.reset();
    pressGuard_.reset();
    game_.reset();
    gameHost_.reset();
    soundOpening_ = nullptr;
    system_.sound.release();
    ownSoundOpener_.reset();
}

void Application::savePlayTime() {
    if (playTimeSaved_ || !game_) return;
    playTimeSaved_ = true;
    // Added to what is stored now rather than to what was read at start, so
    // that another copy of the program running meanwhile keeps its time.
    settings_.addToInt("time", playTimeTotal + game_->playTimeInProgress());
    // The last chance for what was kept: it waits a little for another
    // process's turn, and says what is lost.
    if (!settings_.retryWrites(kExitSavePatience)) {
        tell(settingsLostText(*settings_.trouble(), system_.translator));
    }
}

void Application::keepSettingsSaved() {
    const std::uint32_t now = devices_.clock.nowMs();
    if (settings_.hasKeptWrites() && now - lastSettingsRetryMs_ >= kSettingsRetryMs) {
        lastSettingsRetryMs_ = now;
        settings_.retryWrites();
    }
    showSettingsTrouble();
}

void Application::showSettingsTrouble() {
    const std::optional<RegistryWrite>& trouble = settings_.trouble();
    std::string text = trouble ? settingsUnsavedText(*trouble, system_.translator) : "";
    if (trouble && !settingsTroubleTold_) {
        settingsTroubleTold_ = true;
        tell(text);
    }
    if (!trouble) settingsTroubleTold_ = false;
    if (!window_ || shownSettingsTrouble_ == text) return;
    window_->setMenuNote(command::kSettingsUnsaved, text);
    shownSettingsTrouble_ = std::move(text);
}

void Application::executeCommand(int commandId) {
    if (choosePlayerSetting(commandId)) {
        showPlayerSettings();
        return;
    }
    if (auto info = infoTextsFor(commandId)) {
        showInfo(info->headKey, info->bodyKey);
        return;
    }
    if (auto page = redirectPageFor(commandId)) {
        onlineServices().links().openRedirectPage(*page);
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
            window_->requestQuit();
            break;
        case command::kRegister:
            if (game_->gameOver) registerRequested = true;
            break;
        case command::kSendGame:
            runSendGame();
            game_->resyncClock();
            break;
        case command::kHighScores:
            runHighScores();
            game_->resyncClock();
            break;
        default:
            break;
    }
}

bool Application::choosePlayerSetting(int commandId) {
    // The window's own choices first; the rest are the player's choices
    // that the page shares.
    switch (commandId) {
        case command::kFullScreen:
            window_->maximiseCommand();
            return true;
        case command::kAutoPause:
            player_.setAutoPause(!player_.autoPause());
            return true;
        default:
            break;
    }
    if (commandId >= command::kZoom1x && commandId < command::kZoom1x + PlayerSettings::kMaxZoom) {
        player_.setZoom(commandId - command::kZoom1x + 1);
        window_->setZoom(player_.zoom());
        return true;
    }
    auto chosen = applyPlayerCommand(player_, commandId);
    if (!chosen) return false;
    if (chosen->languageChanged) showLanguage(player_.language());
    showSettingsTrouble();
    return true;
}

void Application::showLanguage(Language language) {
    system_.translator.loadTable(stringTable(language));
    // The menu shows the table's texts again.
    shownSettingsTrouble_.reset();
    if (language == Language::Swedish && !toolkitTexts_) {
        auto texts = std::make_unique<QTranslator>();
        if (texts->load(QStringLiteral("qt_sv"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(texts.get())) {
            toolkitTexts_ = std::move(texts);
        }
    } else if (language == Language::English && toolkitTexts_) {
        QCoreApplication::removeTranslator(toolkitTexts_.get());
        toolkitTexts_.reset();
    }
}

void Application::showPlayerSettings() {
    system_.sound.setMusicVolume(player_.musicVolume());
    system_.sound.setEffectsVolume(player_.effectsVolume());
    // With both off nothing can sound, so the audio device is closed.
    system_.sound.setSwitchedOff(!musicEnabled && !soundEffectsEnabled);
    if (!window_) return;
    for (const auto& [commandId, checked] : playerMenuChecks(player_)) {
        window_->setMenuChecked(commandId, checked);
    }
    refreshMenuChecks();
}

void Application::raiseWindow() {
    if (window_) window_->raiseToFront();
}

void Application::reportFirstFrame() {
    // A world was drawn and the window is on the screen: the title picture
    // has been painted, by this present or by the expose event before it.
    QWindow* handle = window_->windowHandle();
    if (!game_->currentWorld() || !handle || !handle->isExposed()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first-frame %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    firstFrameExit_ = false;
    window_->requestQuit();
}

void Application::showInfo(std::string_view headKey, std::string_view bodyKey) {
    infoHead = &system_.translator.translate(headKey);
    infoBody = &system_.translator.translate(bodyKey);
    infoBoxRequested = true;
}

void Application::runScorePrompt() {
    pauseForDialog();
    auto layout = loadDialogTemplate(ScorePrompt::kResourceId);
    if (!layout) return;
    ScorePrompt prompt(*layout, window_.get(), system_.translator);
    FreshPressGuard::Scope guard(*pressGuard_, prompt);
    prompt.exec();
}

void Application::runInfoBox() {
    pauseForDialog();
    auto layout = loadDialogTemplate(InfoBox::kResourceId);
    if (!layout) return;
    InfoBox box(*layout, window_.get(), system_.translator);
    box.exec();
}

void Application::runRegistration() {
    pauseForDialog();
    auto layout = loadDialogTemplate(RegistrationDialog::kResourceId);
    if (!layout) return;
    RegistrationDialog dialog(*layout, window_.get(), system_.translator, onlineServices(),
                              settings_);
    FreshPressGuard::Scope guard(*pressGuard_, dialog);
    dialog.exec();
}

void Application::runSendGame() {
    pauseForDialog();
    auto layout = loadDialogTemplate(SendGameDialog::kResourceId);
    if (!layout) return;
    SendGameDialog dialog(*layout, window_.get(), system_.translator, onlineServices());
    dialog.exec();
}

void Application::runHighScores() {
    pauseForDialog();
    OnlineServices& online = onlineServices();
    ScoreBoardView view(online.net(), system_.translator, online.report().userName);
    ScoreBoardDialog dialog(window_.get(), view);
    dialog.exec();
}

void Application::quitFromSignal() {
    if (window_) window_->requestQuit();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

void showFatalMessageBox(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon, fromWindows1252(caption), fromWindows1252(text),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace quenby
