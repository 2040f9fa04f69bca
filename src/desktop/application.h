#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/player_settings.h"
#include "app/program_info.h"
#include "engine/game_loop.h"

class QTranslator;

namespace quenby {

class DesktopGameHost;
class FreshPressGuard;
class Game;
class Gamepads;
class MainWindow;
class Settings;
class SignalWatcher;
class SoundOpener;
class System;

// The program: start-up, the one main loop and shutdown. Each pass pumps
// the window's events, runs the frame clock, presents the picture, executes
// the pending command and runs the dialogs that were asked for.
class Application {
public:
    static constexpr std::string_view kTitle = kProgramTitle;
    static constexpr int kMenuId = kMenuResourceId;
    static constexpr int kIconId = kIconResourceId;

    Application(System& system, Settings& settings, LoopDevices devices = programDevices());
    ~Application();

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
    // Adds this run's play time, a game in progress included, to "time";
    // once per run, also when the program ends through exit() (the toolkit
    // does so when the connection to the display breaks).
    void savePlayTime();

    void executeCommand(int commandId);
    // Another start asked for the window: it comes to the front, out of
    // the task bar if minimised.
    void raiseWindow();

    MainWindow* window() const { return window_.get(); }
    Game* game() const { return game_.get(); }
    // Whether the sound device could be opened (known a few passes after
    // the first frame, once the synthesizer has loaded).
    bool soundOpened() const { return soundOpened_; }
    const PlayerSettings& playerSettings() const { return player_; }
    Gamepads* gamepads() const { return gamepads_.get(); }

private:
    // Loads the language's table into the translator (menu, buttons and
    // every text looked up after) and the toolkit's own texts in it.
    void showLanguage(Language language);
    // The player's choices as check marks in the menu, and the volumes on
    // the sound device.
    void showPlayerSettings();
    // A command of the player's settings; false for any other command.
    bool choosePlayerSetting(int commandId);
    // Pauses the game, its clock and the sound while the player paused by
    // hand or (with the automatic pause on) the window is away; shows the
    // paused picture.
    void updatePause();
    void setPaused(bool paused);
    // A dialog is about to run: with the automatic pause the game pauses
    // behind it.
    void pauseForDialog();
    void refreshMenuChecks();
    // Makes the settings writes that were kept, once a second, and tells
    // the player, once, when they could not be made.
    void keepSettingsSaved();
    void showSettingsTrouble();
    void reportFirstFrame();
    void showInfo(std::string_view headKey, std::string_view bodyKey);
    void runScorePrompt();
    void runInfoBox();
    void runRegistration();
    void runSendGame();
    void runHighScores();
    // Ends the loop as a quit does, closing any dialog that is open.
    void quitFromSignal();

    System& system_;
    Settings& settings_;
    PlayerSettings player_;
    // The toolkit's own Swedish texts (context menus of the text fields),
    // installed while the program is in Swedish.
    std::unique_ptr<QTranslator> toolkitTexts_;
    LoopDevices devices_;
    // Which keys the dialogs may take as the player's answer.
    std::unique_ptr<FreshPressGuard> pressGuard_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<DesktopGameHost> gameHost_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<SignalWatcher> signals_;
    // Null when SDL's game controller interface cannot start.
    std::unique_ptr<Gamepads> gamepads_;
    SoundOpener* givenSoundOpener_ = nullptr;  // main's
    std::unique_ptr<SoundOpener> ownSoundOpener_;
    // The opener whose device is still to open: each pass after its frame
    // is shown asks it, until the synthesizer is there and SDL audio opens.
    SoundOpener* soundOpening_ = nullptr;
    bool inPass_ = false;
    bool playTimeSaved_ = false;
    // The player was told that the settings could not be saved.
    bool settingsTroubleTold_ = false;
    // What the menu's line about the settings shows; none when unknown.
    std::optional<std::string> shownSettingsTrouble_;
    std::uint32_t lastSettingsRetryMs_ = 0;
    bool soundOpened_ = false;
    // Set by QUENBY_FIRST_FRAME_EXIT (a start-up measurement, off by
    // default): the first pass that has shown the title screen in the
    // window prints the monotonic time and ends the program.
    bool firstFrameExit_ = false;
};

// Shows the fatal message box and returns when it is closed.
void showFatalMessageBox(std::string_view text, std::string_view caption);

}  // namespace quenby
