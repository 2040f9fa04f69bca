#pragma once

#include <memory>
#include <string_view>

#include "app/player_settings.h"
#include "app/program.h"
#include "app/program_info.h"
#include "desktop/fresh_press_guard.h"
#include "engine/game_loop.h"
#include "net/net_context.h"
#include "platform/key_state.h"

class QTimer;
class QTranslator;

namespace quenby {

class CloseBox;
class Game;
class Gamepads;
class MainWindow;
class ModelDialog;
class OnlineServices;
class Settings;
class SignalWatcher;
class SoundOpener;

// The desktop front end of the program (Program): the Qt window, its
// modal dialogs, the gamepads, the sound device's opening and the signals.
// run is the one main loop; each pass is the program's.
class Application : private FrontEnd {
public:
    static constexpr std::string_view kTitle = kProgramTitle;
    static constexpr int kMenuId = kMenuResourceId;
    static constexpr int kIconId = kIconResourceId;

    // The program's devices (theSystem(), or a test's own) and settings.
    Application(const System& system, Settings& settings);
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Start-up, the loop until the window's quit flag is set, shutdown.
    int run();

    // The opening of the sound device that main began before the toolkit
    // started; otherwise start begins one of its own.
    void useSoundOpener(SoundOpener& opener) { givenSoundOpener_ = &opener; }

    void start();
    // One pass of the main loop; a pass never runs inside another.
    void runPass();
    // Saves the play time and lets go of the window and the game.
    void shutdown();
    // Adds this run's play time not saved yet, a game in progress
    // included, to "time"; also when the program ends through exit() (the
    // toolkit does so when the connection to the display breaks).
    void savePlayTime();

    void executeCommand(int commandId);
    // Another start asked for the window: it comes to the front, out of
    // the task bar if minimised.
    void raiseWindow();

    Program& program() { return program_; }
    // The score record, the web links and the network context they use.
    OnlineServices& online() { return *online_; }
    MainWindow* window() const { return window_.get(); }
    Game* game() const { return program_.game(); }
    // Whether the sound device could be opened (known a few passes after
    // the first frame, once the synthesizer has loaded).
    bool soundOpened() const { return soundOpened_; }
    const PlayerSettings& playerSettings() const { return program_.player(); }
    Gamepads* gamepads() const { return gamepads_.get(); }

private:
    void beginPass() override;
    bool away() const override;
    void present() override;
    void afterPresent() override;
    int takeCommand() override;
    void postCommand(int commandId) override;
    bool frontEndCommand(int commandId) override;
    void setMenuChecked(int commandId, bool checked) override;
    void setMenuNote(int commandId, std::string_view text) override;
    void languageShown(Language language) override;
    void openDialog(DialogModel& dialog) override;
    void closeDialog() override;
    void quit() override;
    void openSettingsMenu() override;
    // Inställningar's place on the menu bar.
    static constexpr int kSettingsMenuIndex = 3;
    void showControlText(int controlId, const std::string& text) override;
    bool ask(const Question& question) override;
    void guardWindowKeys(bool on) override;
    bool answerDialog() override;

    void refreshMenuChecks();
    // The competition's high scores (a desktop dialog of its own).
    void runHighScores();
    void reportFirstFrame();
    // Ends the loop as a quit does, closing any dialog that is open.
    void quitFromSignal();

    System system_;
    // The network context of this run (the environment's settings, the
    // libcurl transport) and the online services on it.
    NetContext net_;
    std::unique_ptr<OnlineServices> online_;
    Program program_;
    // The toolkit's own Swedish texts (context menus of the text fields),
    // installed while the program is in Swedish.
    std::unique_ptr<QTranslator> toolkitTexts_;
    // Which keys the dialogs may take as the player's answer.
    std::unique_ptr<FreshPressGuard> pressGuard_;
    // The window guarded as a dialog is, while the picture takes typed keys.
    std::unique_ptr<FreshPressGuard::Scope> windowKeysGuard_;
    std::unique_ptr<MainWindow> window_;
    // The window manager's close goes to the program's quit question.
    std::unique_ptr<CloseBox> closeBox_;
    ModelDialog* dialog_ = nullptr;
    std::unique_ptr<SignalWatcher> signals_;
    // Null when SDL's game controller interface cannot start.
    std::unique_ptr<Gamepads> gamepads_;
    // Reads the pads while a dialog runs its own event loop.
    std::unique_ptr<QTimer> padsInDialogs_;
    SoundOpener* givenSoundOpener_ = nullptr;  // main's
    std::unique_ptr<SoundOpener> ownSoundOpener_;
    // The opener whose device is still to open: each pass after its frame
    // is shown asks it, until the synthesizer is there and SDL audio opens.
    SoundOpener* soundOpening_ = nullptr;
    bool inPass_ = false;
    bool soundOpened_ = false;
    // Set by QUENBY_FIRST_FRAME_EXIT (a start-up measurement, off by
    // default): the first pass that has shown the title screen in the
    // window prints the monotonic time and ends the program.
    bool firstFrameExit_ = false;
};

// Shows the fatal message box and returns when it is closed.
void showFatalMessageBox(std::string_view text, std::string_view caption);

}  // namespace quenby
