#include "desktop/application.h"

#include <time.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/high_scores.h"
#include "app/settings.h"
#include "desktop/close_box.h"
#include "desktop/fresh_press_guard.h"
#include "desktop/model_dialog.h"
#include "desktop/online_services.h"
#include "desktop/score_board_dialog.h"
#include "desktop/signal_watcher.h"
#include "engine/world.h"
#include "game/game.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/sound_opener.h"
#include "ui/fatal_error.h"
#include "ui/qt/main_window.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby {

namespace {

// The application whose run an exit() would end: its play time is saved
// before the program goes.
Application* runningApplication = nullptr;

// How often the pads are read while a dialog runs.
constexpr int kPadsInDialogsMs = 20;

void savePlayTimeAtExit() {
    if (runningApplication) runningApplication->savePlayTime();
}

OnlineParts onlineParts(OnlineServices& online) {
    return OnlineParts{online.net(), online.report(), online.links()};
}

}  // namespace

Application::Application(const System& system, Settings& settings)
    : system_(system),
      net_(curlNetContext()),
      online_(std::make_unique<OnlineServices>(net_)),
      program_(system, settings, onlineParts(*online_), *this) {}

Application::~Application() {
    if (window_ || game()) shutdown();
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
    program_.open(settingsKeyPath(kTitle));
    // The high-score table lives beside the settings.
    program_.setHighScoreFile(
        highScoreFile(settingsFiles(defaultRegistryRoot()).settings.parent_path()));

    // The game loads its pictures, sounds and tunes on a thread of its own
    // while the window is made and the window's icon is decoded meanwhile;
    // the main thread takes them over before the first pass. The game
    // touches neither the window nor the toolkit while it is made. The
    // soundfont may go on loading after that, and SDL audio opens when it
    // is there, after the first frame: neither is needed for it.
    if (!givenSoundOpener_) ownSoundOpener_ = std::make_unique<SoundOpener>();
    SoundOpener& sound = givenSoundOpener_ ? *givenSoundOpener_ : *ownSoundOpener_;
    soundOpening_ = &sound;
    sound.attachTo(system_.sound);
    setFatalMessageHandler(showFatalMessageBox);
    std::future<std::unique_ptr<Game>> loading = std::async([this] { return program_.makeGame(); });

    pressGuard_ = std::make_unique<FreshPressGuard>(program_.freshPresses(), program_.clock());
    window_ = std::make_unique<MainWindow>(system_, kTitle);
    window_->setKeyInput(program_.keyInput(), program_.keyMap());
    window_->setMenu(kMenuId);
    window_->setIcon(icon.get());
    window_->setImageSize(kPictureWidth, kPictureHeight);
    window_->setZoom(program_.player().zoom());
    if (const auto& place = program_.player().windowPlace()) {
        window_->setPlace(QPoint(place->x, place->y));
    }
    ButtonBar& bar = window_->buttonBar();
    bar.layoutVertical(422, 2, 130);
    for (const ButtonSpec& button : kButtonColumn) {
        bar.addButton(button.captionKey, button.commandId, button.height);
    }
    window_->create();
    closeBox_ = std::make_unique<CloseBox>(*window_, [this] { postCommand(command::kQuit); });
    // After attachTo, so that SDL's audio start-up is over.
    gamepads_ = Gamepads::open(program_.pads());
    if (gamepads_) {
        padsInDialogs_ = std::make_unique<QTimer>();
        QObject::connect(padsInDialogs_.get(), &QTimer::timeout, [this] {
            if (QApplication::activeModalWidget()) gamepads_->poll();
        });
        padsInDialogs_->start(kPadsInDialogsMs);
    }

    system_.translator.attachWindow(window_.get());
    system_.translator.setButtonBar(&bar);
    online_->setTranslator(&system_.translator);

    program_.takeGame(loading.get());
    if (game()->soundBufferFailed())
        endWithFatalMessage("Error Duplicating SoundBuffer", "DirectSound");
    refreshMenuChecks();

    signals_ = std::make_unique<SignalWatcher>([this] { quitFromSignal(); });
    static const bool savesAtExit = std::atexit(savePlayTimeAtExit) == 0;
    if (savesAtExit) runningApplication = this;
    firstFrameExit_ = std::getenv("QUENBY_FIRST_FRAME_EXIT") != nullptr;
}

void Application::runPass() {
    if (inPass_ || !window_ || !game()) return;
    inPass_ = true;
    program_.runPass();
    inPass_ = false;
}

void Application::beginPass() {
    window_->pumpMessages();
    refreshMenuChecks();
    if (gamepads_) gamepads_->pollAt(program_.clock().nowMs());
}

bool Application::away() const {
    return window_->away();
}

void Application::present() {
    window_->present();
}

void Application::afterPresent() {
    if (firstFrameExit_) reportFirstFrame();
    if (soundOpening_) {
        if (std::optional<bool> opened = soundOpening_->poll()) {
            soundOpened_ = *opened;
            soundOpening_ = nullptr;
        }
    }
}

int Application::takeCommand() {
    return window_->takeCommand();
}

void Application::postCommand(int commandId) {
    if (window_) window_->setPendingCommand(commandId);
}

bool Application::frontEndCommand(int commandId) {
    if (commandId == command::kFullScreen) {
        window_->maximiseCommand();
        refreshMenuChecks();
        return true;
    }
    if (commandId == command::kHighScores) {
        runHighScores();
        return true;
    }
    if (auto chosen = choiceOfCommand(commandId); chosen && chosen->choice == Choice::Zoom) {
        program_.player().setZoom(chosen->value);
        window_->setZoom(program_.player().zoom());
        if (const auto& place = program_.player().windowPlace()) {
            window_->setPlace(QPoint(place->x, place->y));
        }
        refreshMenuChecks();
        return true;
    }
    return false;
}

void Application::runHighScores() {
    program_.pauseForDialog();
    ScoreBoardView view(online_->net(), system_.translator, online_->report().userName);
    ScoreBoardDialog dialog(window_.get(), view);
    dialog.exec();
    game()->resyncClock();
}

void Application::refreshMenuChecks() {
    if (!window_) return;
    // A drag of the window's border chose the zoom: it is the player's.
    if (int zoom = window_->takeZoomFromSize()) program_.player().setZoom(zoom);
    window_->setMenuChecked(command::kFullScreen, window_->wantFullScreen());
    for (int zoom = PlayerSettings::kMinZoom; zoom <= PlayerSettings::kMaxZoom; ++zoom) {
        window_->setMenuChecked(command::kZoom1x + zoom - 1, window_->zoom() == zoom);
        // Only the zooms whose window fits the screen are offered.
        if (QAction* item = window_->menuAction(command::kZoom1x + zoom - 1)) {
            item->setEnabled(window_->zoomFits(zoom));
        }
    }
}

void Application::setMenuChecked(int commandId, bool checked) {
    if (window_) window_->setMenuChecked(commandId, checked);
}

void Application::setMenuNote(int commandId, std::string_view text) {
    if (window_) window_->setMenuNote(commandId, text);
}

void Application::languageShown(Language language) {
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

void Application::openDialog(DialogModel& dialog) {
    // Modal: the dialog runs here, and is closed when exec returns.
    auto layout = loadDialogTemplate(dialog.resourceId());
    if (!layout) {
        program_.closeDialog();
        return;
    }
    ModelDialog shown(*layout, window_.get(), dialog, system_.translator);
    shown.setPressHandler([this](int controlId) { program_.pressDialogButton(controlId); });
    dialog_ = &shown;
    {
        FreshPressGuard::Scope guarded(*pressGuard_, shown);
        shown.exec();
    }
    dialog_ = nullptr;
    program_.closeDialog();
}

void Application::closeDialog() {
    if (dialog_) dialog_->done(QDialog::Accepted);
}

void Application::showControlText(int controlId, const std::string& text) {
    if (dialog_) dialog_->showControlText(controlId, text);
}

bool Application::ask(const Question& question) {
    if (dialog_) return dialog_->ask(question);
    const bool yesNo = question.buttons == Question::Buttons::YesNo;
    auto answer = runMessageBox(
        window_.get(), fromWindows1252(question.title), fromWindows1252(question.text),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel,
        &system_.translator);
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

void Application::guardWindowKeys(bool on) {
    if (!on) {
        windowKeysGuard_.reset();
        // The releases of the keys held back did not reach the game.
        program_.keyInput().releaseKeyboard();
        return;
    }
    if (window_ && pressGuard_ && !windowKeysGuard_) {
        windowKeysGuard_ = std::make_unique<FreshPressGuard::Scope>(*pressGuard_, *window_);
    }
}

void Application::quit() {
    window_->requestQuit();
}

void Application::openSettingsMenu() {
    // The menu bar's Inställningar, open as if clicked.
    QMenuBar* bar = window_->menuBar();
    if (!bar || bar->actions().size() <= kSettingsMenuIndex) return;
    bar->setActiveAction(bar->actions().at(kSettingsMenuIndex));
}

void Application::shutdown() {
    // Where the window stood is where the next run puts it.
    if (std::optional<QPoint> place = window_ ? window_->placeToKeep() : std::nullopt) {
        program_.player().setWindowPlace({place->x(), place->y()});
    }
    online_->setTranslator(nullptr);
    signals_.reset();
    online_->finish();
    padsInDialogs_.reset();
    gamepads_.reset();
    program_.close();
    windowKeysGuard_.reset();
    if (runningApplication == this) runningApplication = nullptr;
    closeBox_.reset();
    window_.reset();
    pressGuard_.reset();
    soundOpening_ = nullptr;
    system_.sound.release();
    ownSoundOpener_.reset();
}

void Application::savePlayTime() {
    program_.savePlayTime();
}

void Application::executeCommand(int commandId) {
    program_.executeCommand(commandId);
}

void Application::raiseWindow() {
    if (window_) window_->raiseToFront();
}

void Application::reportFirstFrame() {
    // A world was drawn and the window is on the screen: the title picture
    // has been painted, by this present or by the expose event before it.
    QWindow* handle = window_->windowHandle();
    if (!game()->currentWorld() || !handle || !handle->isExposed()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first-frame %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    firstFrameExit_ = false;
    window_->requestQuit();
}

bool Application::answerDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return false;
    // The button Return would press: the one with the focus, else the
    // default one.
    auto* answer = qobject_cast<QPushButton*>(dialog->focusWidget());
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (!answer && button->isDefault()) answer = button;
    }
    if (!answer || !answer->isEnabled()) return false;
    answer->click();
    return true;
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
