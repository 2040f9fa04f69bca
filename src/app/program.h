#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/dialog_models.h"
#include "app/fresh_press_rule.h"
#include "app/high_scores.h"
#include "app/key_map.h"
#include "app/name_entry.h"
#include "app/pad_input.h"
#include "app/pause_menu.h"
#include "app/player_settings.h"
#include "engine/game_loop.h"
#include "ui/system.h"

namespace quenby {

class Game;
class GameHost;
class ReplayShelf;
class KeyState;
class KeyTable;
class Settings;
class WebLinks;
struct NetContext;
struct ScoreReport;

// What the program needs of a front end (the desktop window, the page):
// present the picture, open a dialog and be told later how it closed, ask a
// question, and hand over the commands of its menu and buttons. The raw
// keys and the pads go into the key table the program was given. A modal
// front end runs the dialog inside openDialog; the page opens it and
// returns.
class FrontEnd : public DialogView {
public:
    // Before a pass's frame: the window's events, the pads.
    virtual void beginPass() {}
    // Whether the player is away from the picture (a minimised window, a
    // menu open, another window in front), for the automatic pause.
    virtual bool away() const { return false; }
    // Shows the back buffer.
    virtual void present() = 0;
    // After the picture is shown: what the front end measures or opens.
    virtual void afterPresent() {}
    // The command of the menu, a button, a key or the game flow that waits,
    // 0 for none; and one for the next pass.
    virtual int takeCommand() = 0;
    virtual void postCommand(int commandId) = 0;
    // A command only this front end knows (the window's full screen and
    // zoom); true when it took it.
    virtual bool frontEndCommand(int /*commandId*/) { return false; }
    virtual void setMenuChecked(int commandId, bool checked) = 0;
    // The text of a disabled menu line (empty: the line is hidden).
    virtual void setMenuNote(int /*commandId*/, std::string_view /*text*/) {}
    // The string table of the language is loaded: the front end's own texts
    // follow.
    virtual void languageShown(Language /*language*/) {}
    // The dialog of the model opens; the front end presses its buttons
    // through Program::pressDialogButton, and closeDialog takes it away.
    virtual void openDialog(DialogModel& dialog) = 0;
    virtual void closeDialog() = 0;
    // "Avsluta": the loop ends.
    virtual void quit() = 0;
    // The pause menu's Settings: the Inställningar menu opens.
    virtual void openSettingsMenu() {}
    // A pad's fresh Start answers what is open as Return would (the
    // button with the focus, else the default one); true when a dialog or
    // question took it.
    virtual bool answerDialog() { return false; }
    // The picture takes typed keys (the name for the high-score table):
    // while on, only the presses the fresh-press rule lets through reach
    // the window.
    virtual void guardWindowKeys(bool /*on*/) {}
};

// The online parts the program runs on: the network context, the score
// record and the web links.
struct OnlineParts {
    NetContext& net;
    ScoreReport& report;
    WebLinks& links;
};

// The program both front ends run: the settings and the player's choices,
// the game and its host, the command switch, the order of a pass (the
// frame, the command, the best score, the dialogs, F1), play-time
// accounting, the score registration and the fresh-press guard.
class Program {
public:
    Program(const System& system, Settings& settings, OnlineParts online, FrontEnd& frontEnd);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up before the game: the settings and the player's choices, the
    // wait for an Enter that launched the program, the score record.
    void open(std::string_view settingsKeyPath);
    // The game, made on the program's host and devices (any thread).
    std::unique_ptr<Game> makeGame();
    // Start-up with the game made: texts, menu checks, the program-wide
    // values that point into the game.
    void takeGame(std::unique_ptr<Game> game);
    // The end: the play time is saved and the game goes.
    void close();

    // One pass: the front end's events, the pause, the frame, the picture,
    // the command, the best score, then the dialogs asked for and F1. With
    // a dialog open no pass runs, but while its request runs the game's
    // frame and picture do; one never runs inside another.
    void runPass();
    void executeCommand(int commandId);
    // The open dialog's button (or its cancel button for Escape), with
    // the fields as the player left them set in the dialog's model.
    void pressDialogButton(int controlId);
    // Closes the open dialog, if any, and goes on with the pass.
    void closeDialog();
    // Which key presses may answer a dialog: the front end notes every
    // key's moves in it; the program guards the dialogs that want it.
    FreshPressRule& freshPresses() { return freshPresses_; }
    // A key's move noted at the program's clock; whether it reaches the
    // open dialog.
    bool keyMove(int key, FreshPressRule::Move move);
    DialogModel* openDialog() const { return dialog_.get(); }

    // Adds the play time not saved yet (this run's, a game in progress
    // included) to the setting "time": what other copies of the program
    // add meanwhile is kept, and saving again adds only what came since.
    void savePlayTime();
    // Where the high-score table is kept; none (the page): no table.
    void setHighScoreFile(std::filesystem::path file) { highScoreFile_ = std::move(file); }
    // The time away is skipped (the page's tab shown again).
    void resume();
    // Where the last and the best game are kept: the data folder's files
    // unless a front end gives another shelf (the page's local storage).
    void setReplayShelf(std::unique_ptr<ReplayShelf> shelf);
    // The bytes of the kept game (empty when none is kept or it is
    // damaged), for a download.
    std::vector<std::uint8_t> keptReplayBytes(bool best);
    // Plays the replay in the bytes with "REPRIS" (a file the player
    // chose); false, with nothing changed, when they are no replay.
    bool watchReplayBytes(const std::vector<std::uint8_t>& bytes);

    Game* game() const { return game_.get(); }
    PlayerSettings& player() { return player_; }
    const PlayerSettings& player() const { return player_; }
    // The values the pass, the dialogs and the registration share.
    ProgramState& state() { return state_; }
    // Where the front end reports its game controllers.
    PadInput& pads() { return pads_; }
    const KeyMap& keyMap() const { return keyMap_; }
    KeyMap& keyMap() { return keyMap_; }
    KeyTable& keyInput() { return system_.keyInput; }
    Clock& clock() { return system_.loop.clock; }
    bool pausedByHand() const { return pausedByHand_; }
    void setPausedByHand(bool paused) { pausedByHand_ = paused; }
    void setPaused(bool paused);
    const PauseMenu& pauseMenu() const { return pauseMenu_; }
    bool keysPageOpen() const { return keysPageOpen_; }
    int keysPageMarked() const { return keysMarked_; }
    const std::string& keysPageMessage() const { return keysMessage_; }
    // The prompt for the name of a game that got into the high-score table.
    const NameEntry& nameEntry() const { return nameEntry_; }
    // The setting of the name last typed there (Windows-1252).
    static constexpr std::string_view kHighScoreNameSetting = "highScoreName";
    // Whether a game is being played (the road, not the title or the end).
    bool duringGame() const;
    // The player's choices as check marks and as the volumes.
    void showPlayerSettings();
    // A dialog is about to run: with the automatic pause the game pauses
    // behind it.
    void pauseForDialog();

private:
    void showLanguage(Language language);
    // A pad's Start moved: noted by the fresh-press rule, and a fresh press
    // answers the open dialog as Return does.
    void padStartMoved(bool down);
    void showInfo(std::string_view headKey, std::string_view bodyKey);
    void updatePause();
    // Opens the dialogs asked for, one after another, then F1.
    void continuePass();
    // A pass while the open dialog waits for a request: the game's frame
    // and picture, then the dialog told how the request went.
    void waitBehindDialog();
    std::unique_ptr<DialogModel> nextDialog();
    void open(std::unique_ptr<DialogModel> dialog);
    bool chooseSetting(int commandId);
    // F1 and "Nytt spel": during a game the pause menu asks first.
    void requestNewGame();
    void requestQuit();
    void openPauseMenu(PauseMenu::Question question = PauseMenu::Question::None);
    void answerPauseMenu(PauseMenu::Outcome outcome);
    // The arrows, Return and Space while the pause menu is open.
    void readPauseMenuKeys();
    // What the paused picture shows: the menu, the high scores, or the
    // pause and how to go on.
    void drawPausedPicture();
    // The lines of the high-score table in the game's font.
    std::vector<std::string> highScoreLines() const;
    // After the frame: the table on the title screen after a while, the
    // mute label.
    void drawOverPicture();
    // Plays the kept replay (best or last) in the picture with the label of
    // the key; false when none is kept.
    bool watch(bool best, std::string_view labelKey);
    // While a replay plays, F plays it four times as fast (or back) and any
    // other key ends it; after 20 s on the title screen without input the
    // best game plays as a demonstration (the autopilot's when there is
    // none), which any key or click ends.
    void followWatching();
    // A mouse button went down in the picture since the last pass.
    bool clickedSinceLastPass();
    // At the end of a game that gets into the high-score table, once, the
    // prompt asks for its name; the game goes into the table when it ends.
    void recordHighScore();
    void openNameEntry(std::string previous);
    void armNameCapture();
    void typeName(int rawKey);
    // The prompt ends with the name of the outcome: the game goes into the
    // table under it, and the table shows when asked.
    void finishNameEntry(NameEntry::Outcome outcome, bool showTable);
    void openKeysPage();
    void readKeysPageKeys();
    std::vector<std::string> keysPageLines() const;
    // The key the player pressed for the marked action.
    void chooseKey(int rawKey);
    std::string keyName(int key) const;
    // Makes the settings writes that were kept, once a second, and tells
    // the player, once, when they could not be made.
    void keepSettingsSaved();
    void showSettingsTrouble();

    System system_;
    Settings& settings_;
    OnlineParts online_;
    FrontEnd& frontEnd_;
    ProgramState state_;
    PlayerSettings player_;
    KeyMap keyMap_;
    PadInput pads_;
    std::unique_ptr<ReplayShelf> replays_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<DialogModel> dialog_;
    FreshPressRule freshPresses_;
    bool inPass_ = false;
    bool continuing_ = false;
    bool behindDialog_ = false;
    bool runningCommand_ = false;
    bool pausedByHand_ = false;
    PauseMenu pauseMenu_;
    std::filesystem::path highScoreFile_;
    // The high-score table shown while paused (from the Spel menu).
    bool showingHighScores_ = false;
    bool highScoreRecorded_ = false;
    NameEntry nameEntry_;
    // The game waiting for its name.
    std::optional<HighScore> unnamedScore_;
    // The page of the player's keys in the picture: open, the marked line
    // (the actions, then the standard keys), what the last choice said.
    bool keysPageOpen_ = false;
    int keysMarked_ = 0;
    std::string keysMessage_;
    // When the title screen was first seen in this stay on it.
    std::optional<std::uint32_t> titleSinceMs_;
    // The lines of the high-score table while it shows over the title.
    std::optional<std::vector<std::string>> titleTableLines_;
    // Replays: a key seen by the last pass, and when the player last did
    // anything on the title screen.
    std::uint32_t seenPresses_ = 0;
    std::uint32_t lastInputMs_ = 0;
    std::uint32_t seenClicks_ = 0;
    // What plays is the title's demonstration.
    bool demo_ = false;
    // The play time added to "time" so far by this run.
    std::uint32_t savedPlayTime_ = 0;
    // The player was told that the settings could not be saved, or that
    // they are lost.
    bool settingsTroubleTold_ = false;
    bool settingsLossTold_ = false;
    // What the menu's line about the settings shows; none when unknown.
    std::optional<std::string> shownSettingsTrouble_;
    std::uint32_t lastSettingsRetryMs_ = 0;
};

// The string table of a language from the program's resources.
std::string_view stringTable(Language language);

}  // namespace quenby
