/*
 * Runs the game for a front end, one pass at a time: runPass reads the pause pages' keys, settles
 * the pause, runs and draws a frame, executes the pending command, then sees to settings, scores
 * and dialogs. A pass that opens a dialog stays unfinished, and closeDialog takes it up again
 * through continuePass. The name prompt, keys page, pause menu and score table are pictures over a
 * paused game; pausedByHand_ holds them up, and unpausing shuts them. open(path) loads the
 * settings that takeGame then shows, and passes do nothing until a game is taken. close saves the
 * play time before it drops the game.
 */
#include "app/program.h"

#include <chrono>
#include <cstdio>

#include "app/app_state.h"
#include "app/console.h"
#include "app/high_scores.h"
#include "app/replay_store.h"
#include "app/settings.h"
#include "app/settings_trouble.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "engine/world.h"
#include "game/game.h"
#include "game/game_host.h"
#include "net/net_context.h"
#include "net/score_report.h"
#include "net/web_links.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "platform/sound_device.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "ui/windows1252.h"

namespace quenby {

namespace {

// The game's view of the program: the front end's pending command, the
// texts, the "bonus" setting, the bonus page and the menu's sound switches.
class ProgramGameHost : public GameHost {
public:
    ProgramGameHost(FrontEnd& frontEnd, Translator& translator, Settings& settings, WebLinks& links,
                    std::unique_ptr<ReplayShelf>& replays, const PlayerSettings& player)
        : frontEnd_(frontEnd),
          translator_(translator),
          settings_(settings),
          links_(links),
          replays_(replays),
          player_(player) {}

    void postCommand(int commandId) override { frontEnd_.postCommand(commandId); }
    std::string translate(std::string_view key) override { return translator_.translate(key); }
    bool bonusShown() override { return settings_.readInt("bonus") == 1; }
    void setBonusShown() override { settings_.writeInt("bonus", 1); }
    void openBonusPage() override { links_.openRedirectPage(RedirectButton::Bonus); }
    // Muting is not reported here: it acts on the sound device through setSwitchedOff.
    bool musicEnabled() override { return player_.musicOn(); }
    bool soundEffectsEnabled() override { return player_.effectsOn(); }
    // The game is kept as the last (and maybe the best).
    void gameRecorded(const Replay& replay) override { keepReplay(*replays_, replay); }

private:
    FrontEnd& frontEnd_;
    Translator& translator_;
    Settings& settings_;
    WebLinks& links_;
    // A reference to the owner's pointer and not to the shelf, so that after setReplayShelf a
    // recorded game goes to the new shelf.
    std::unique_ptr<ReplayShelf>& replays_;
    const PlayerSettings& player_;
};

// How long the writes kept at the end may wait for another process's turn
// on the settings.
constexpr std::chrono::milliseconds kEndSavePatience{500};
// How often the kept writes are tried again while the program runs.
constexpr std::uint32_t kSettingsRetryMs = 1000;

// Prints a line of the program's texts on standard error; false when it
// could not be written.
bool tell(std::string_view text) {
    return printErrorLine(windows1252ToUtf8(text));
}

}  // namespace

// The view points at the resource's own bytes and is no copy. Any language but English gets the
// "strings_sv" table, and a table that is not found gives an empty view.
std::string_view stringTable(Language language) {
    auto bytes = moduleResources().find(
        ResourceType::RawData, language == Language::English ? "strings_en" : "strings_sv");
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// host_ keeps references to replays_ and player_, and the pads' callback captures this, so a
// Program must stay at one address for its whole life.
Program::Program(const System& system, Settings& settings, OnlineParts online, FrontEnd& frontEnd)
    : system_(system),
      settings_(settings),
      online_(online),
      frontEnd_(frontEnd),
      player_(settings),
      pads_(system.keyInput),
      replays_(std::make_unique<FileReplayShelf>(replayFolder())),
      host_(std::make_unique<ProgramGameHost>(frontEnd, system.translator, settings, online.links,
                                              replays_, player_)) {
    pads_.onStartMoved([this](bool down) { padStartMoved(down); });
}

// state_ holds a plain pointer to a counter inside the game, so it is cleared before the members,
// game_ among them, are destroyed.
Program::~Program() {
    state_.gameScoreCounter = nullptr;
}

void Program::open(std::string_view settingsKeyPath) {
    settings_.open(settingsKeyPath);
    player_.load();
    keyMap_.applyChoices(player_.keys());
    // Comes after load(), so a language from the environment wins over the loaded one.
    if (auto chosen = languageFromEnvironment()) player_.setLanguage(*chosen);

    // An Enter press that launched the program must not reach the game. The
    // key state only learns of keys from the front end's events, so before
    // the window exists this ends at once; it sleeps rather than spins.
    while (system_.keys.query(vk::kReturn) & KeyState::kDownBit) {
        system_.loop.clock.sleepMs(10);
    }

    // Problems in the net settings are reported and do not stop the opening.
    for (const std::string& problem : online_.net.settings.problems) {
        std::fprintf(stderr, "quenby: %s\n", problem.c_str());
    }
    // The best score is set after this call, which is handed the same counter, so whatever the
    // call leaves there is replaced.
    prepareScoreRecord(online_.net, online_.report, settings_, state_.bestScore);
    state_.bestScore.set(kCounterBias);
    state_.storedPlayTime = settings_.readInt("time");
    // playTimeTotal counts what this run has played, so nothing of it is saved yet; the stored
    // total is kept apart in storedPlayTime.
    savedPlayTime_ = 0;
    system_.sound.setMusicVolume(player_.musicVolume());
    system_.sound.setEffectsVolume(player_.effectsVolume());
    system_.sound.setSwitchedOff(player_.muted() || (!player_.musicOn() && !player_.effectsOn()));
}

// Builds a game without installing it: passes run it once it has been given to takeGame.
std::unique_ptr<Game> Program::makeGame() {
    return std::make_unique<Game>(*host_, system_.loop);
}

// The game must not be null, since its counter is used at once. Moving it in destroys an earlier
// game, so gameScoreCounter has to be pointed at the new one right after. The told flags are
// cleared so that trouble with the settings is told afresh.
void Program::takeGame(std::unique_ptr<Game> game) {
    game_ = std::move(game);
    state_.gameScoreCounter = &game_->scoreCounter();
    showLanguage(player_.language());
    showPlayerSettings();
    settingsTroubleTold_ = false;
    settingsLossTold_ = false;
    shownSettingsTrouble_.reset();
    showSettingsTrouble();
}

// The order matters: savePlayTime returns at once without a game, so it must come before the
// reset, and the score pointer has to go before the counter it points at.
void Program::close() {
    closeDialog();
    // A game still waiting for its name goes into the table under the last.
    finishNameEntry(NameEntry::Outcome::KeepPrevious, false);
    savePlayTime();
    state_.gameScoreCounter = nullptr;
    game_.reset();
}

void Program::savePlayTime() {
    if (!game_) return;
    // Only what came since the last save is added, so that another copy of
    // the program (or another tab) saving meanwhile keeps its time, and a
    // page saved whenever it is hidden counts nothing twice.
    const std::uint32_t played = playTimeTotal + game_->playTimeInProgress();
    // With 90 played and 60 saved before, 30 is added. savedPlayTime_ moves on only when the add
    // reports success; otherwise the same 30 is part of the next difference.
    if (settings_.addToInt("time", played - savedPlayTime_)) savedPlayTime_ = played;
    // The last chance for what was kept: it waits a little for another
    // process's turn, and says what is lost.
    if (!settings_.retryWrites(kEndSavePatience) && !settingsLossTold_) {
        settingsLossTold_ = true;
        tell(settingsLostText(*settings_.trouble(), system_.translator));
    }
}

// Called after the pass's command, so a write that failed in it is noted in the same pass. The
// interval paces only the retries; the menu note is brought up to date on each call.
void Program::keepSettingsSaved() {
    const std::uint32_t now = system_.loop.clock.nowMs();
    if (settings_.hasKeptWrites() && now - lastSettingsRetryMs_ >= kSettingsRetryMs) {
        lastSettingsRetryMs_ = now;
        settings_.retryWrites();
    }
    showSettingsTrouble();
}

// Trouble is told in two ways: once on standard error for each spell of it, and as a menu note
// whenever the text changes. When the trouble ends, the flag is cleared, so a later spell is
// printed again, and the empty text replaces the note.
void Program::showSettingsTrouble() {
    const std::optional<RegistryWrite>& trouble = settings_.trouble();
    std::string text = trouble ? settingsUnsavedText(*trouble, system_.translator) : "";
    if (trouble && !settingsTroubleTold_) {
        settingsTroubleTold_ = true;
        tell(text);
    }
    if (!trouble) settingsTroubleTold_ = false;
    // After a reset() the optional holds nothing and so differs even from the empty text: the note
    // is then set again, which showLanguage relies on.
    if (shownSettingsTrouble_ == text) return;
    frontEnd_.setMenuNote(command::kSettingsUnsaved, text);
    shownSettingsTrouble_ = std::move(text);
}

// Clears both records of held keys, so that a key held before the break does not stay down after
// it. Without a game only the keys are reset.
void Program::resume() {
    system_.loop.keyboard.reset();
    system_.keyInput.releaseAll();
    if (game_) game_->resyncClock();
}

void Program::runPass() {
    // This may close the dialog; closeDialog then finishes the interrupted pass and clears
    // inPass_, so a new pass can start in this same call.
    if (dialog_ && game_) waitBehindDialog();
    if (inPass_ || dialog_ || !game_) return;
    inPass_ = true;
    // A pad's Start is Space on the title and the prompts; while driving it
    // pauses and goes on.
    pads_.setStartIsSpace(game_->currentWorld() != &game_->playWorld());
    frontEnd_.beginPass();
    // The command is taken after the frame, and it only flips pausedByHand_, so the pause itself
    // changes at the next pass's updatePause.
    if (pads_.takeStartPress()) frontEnd_.postCommand(command::kPauseByHand);
    // The pages' keys are read before updatePause, so an answer that clears pausedByHand_ lets the
    // game go on in this very pass.
    if (pauseMenu_.isOpen()) readPauseMenuKeys();
    if (keysPageOpen_) readKeysPageKeys();
    updatePause();
    followWatching();
    game_->runFrame();
    drawOverPicture();
    frontEnd_.present();
    frontEnd_.afterPresent();
    runningCommand_ = true;
    executeCommand(frontEnd_.takeCommand());
    runningCommand_ = false;
    keepSettingsSaved();
    if (raiseBestScore(state_, *game_)) state_.bestScoreReplay = game_->lastReplay();
    recordHighScore();
    // Clears inPass_ when no dialog is wanted. With a dialog open the flag stays set, and runPass
    // starts no new pass until closeDialog comes back here.
    continuePass();
}

void Program::padStartMoved(bool down) {
    using Move = FreshPressRule::Move;
    // Releases go through the rule as well as presses, so that it sees both; only a press it lets
    // through can answer a dialog.
    bool through = freshPresses_.pass(FreshPressRule::kPadStart, down ? Move::Press : Move::Release,
                                      clock().nowMs());
    if (!down || !through) return;
    // The press is the dialog's: it does not pause the game after it.
    if (frontEnd_.answerDialog()) pads_.takeStartPress();
}

// Passes are held off while a dialog is open, so the game moves only here, and only while the
// dialog waits for its request. behindDialog_ keeps a nested call out.
void Program::waitBehindDialog() {
    if (!dialog_->waiting() || behindDialog_) return;
    behindDialog_ = true;
    // The game goes on behind the dialog (unless paused for it), without
    // commands or keys, while the dialog's request runs.
    game_->runFrame();
    drawOverPicture();
    frontEnd_.present();
    const bool closes = dialog_->poll(frontEnd_) == DialogModel::Press::Closes;
    behindDialog_ = false;
    // Comes after the flag is down, because closing can open the next dialog at once through
    // continuePass, and that one may need to wait too.
    if (closes) closeDialog();
}

// Opens the requested dialogs one after another and then ends the pass. With the score prompt and
// the registration both asked for, the prompt opens and the loop stops; closing it calls this
// again and opens the registration; closing that finds nothing more and clears inPass_. If a
// dialog closes while open() is still running, the nested call returns on continuing_ and this
// loop goes on instead.
void Program::continuePass() {
    if (continuing_) return;
    continuing_ = true;
    while (!dialog_) {
        std::unique_ptr<DialogModel> next = nextDialog();
        if (!next) {
            // Read when no dialog is left to open, so the new game does not start ahead of a
            // waiting prompt.
            if (system_.keys.query(vk::kF1)) requestNewGame();
            inPass_ = false;
            break;
        }
        open(std::move(next));
    }
    continuing_ = false;
}

// Gives at most one dialog a call, in a fixed order: score prompt, registration, info box. Each
// request is cleared before its dialog is built, or the same dialog would come up again on the
// next call.
std::unique_ptr<DialogModel> Program::nextDialog() {
    Translator& texts = system_.translator;
    if (state_.scorePromptRequested) {
        state_.scorePromptRequested = false;
        return std::make_unique<ScorePromptModel>(texts, state_);
    }
    if (state_.registerRequested) {
        state_.registerRequested = false;
        // Without a best score above zero the request is dropped, and the search goes on to the
        // info box.
        if (state_.bestScore.value() > 0) {
            return std::make_unique<RegistrationModel>(texts, state_, online_.report, online_.net,
                                                       online_.links, settings_);
        }
    }
    if (state_.infoBoxRequested) {
        state_.infoBoxRequested = false;
        return std::make_unique<InfoBoxModel>(texts, state_);
    }
    return nullptr;
}

void Program::open(std::unique_ptr<DialogModel> dialog) {
    // Done before dialog_ is set, so that the paused picture is on the screen when the dialog
    // comes up over it.
    pauseForDialog();
    dialog_ = std::move(dialog);
    if (dialog_->freshPressesOnly()) freshPresses_.startGuarding();
    // The keys held now belong to the dialog: their releases go there.
    system_.loop.keyboard.reset();
    system_.keyInput.releaseKeyboard();
    // The front end gets a reference while dialog_ keeps the ownership. dialog_ must already be
    // set, since a press handled during this call looks for it there.
    frontEnd_.openDialog(*dialog_);
}

// A press that comes after the dialog has closed is ignored. The model only reports that it
// closes; it is destroyed here, after its own method has returned.
void Program::pressDialogButton(int controlId) {
    if (!dialog_) return;
    if (dialog_->press(controlId, frontEnd_) == DialogModel::Press::Closes) closeDialog();
}

void Program::closeDialog() {
    if (!dialog_) return;
    // The front end was given a reference to the model, so it lets go before the model is
    // destroyed.
    frontEnd_.closeDialog();
    dialog_.reset();
    // The name prompt under a dialog stays guarded.
    if (!nameEntry_.isOpen()) freshPresses_.stopGuarding();
    if (game_) game_->resyncClock();
    // A dialog of the pass's command closes inside it: the pass goes on
    // after the command.
    if (inPass_ && !runningCommand_) continuePass();
}

// Keys go through the same rule object as a pad's Start, so one startGuarding() covers both.
bool Program::keyMove(int key, FreshPressRule::Move move) {
    return freshPresses_.pass(key, move, system_.loop.clock.nowMs());
}

// The pause is worked out anew each pass, so code that pauses for longer must set pausedByHand_
// too, or the next pass lifts it. A game paused by hand stays paused when the player comes back
// from being away.
void Program::updatePause() {
    setPaused(pausedByHand_ || (player_.autoPause() && frontEnd_.away()));
}

// Acts only on a change. Code that opens a page while the game is already paused must therefore
// draw the picture itself, which is why drawPausedPicture so often follows this call.
void Program::setPaused(bool paused) {
    if (!game_ || paused == game_->paused()) return;
    game_->setPaused(paused);
    system_.sound.setPaused(paused);
    if (paused) drawPausedPicture();
    // The pages are shut here, so clearing pausedByHand_ is enough to leave any of them once
    // nothing else holds the pause.
    if (!paused) {
        // Going on without an answer keeps the name used before.
        finishNameEntry(NameEntry::Outcome::KeepPrevious, false);
        pauseMenu_.close();
        showingHighScores_ = false;
        keysPageOpen_ = false;
        keyMap_.setCapture(nullptr);
    }
}

bool Program::duringGame() const {
    return game_ && game_->currentWorld() == &game_->playWorld() && !game_->gameOver;
}

// Needs a game. The first open page in this order is drawn, and the plain pause text when none is
// open; the muted label comes last, over the picture.
void Program::drawPausedPicture() {
    Translator& texts = system_.translator;
    if (nameEntry_.isOpen()) {
        game_->drawPausedPicture(nameEntry_.lines(texts), NameEntry::kNameLine);
    } else if (keysPageOpen_) {
        game_->drawPausedPicture(keysPageLines(), keysMarked_ + 2);
    } else if (pauseMenu_.isOpen()) {
        game_->drawPausedPicture(pauseMenu_.lines(texts), pauseMenu_.markedLine());
    } else if (showingHighScores_) {
        game_->drawPausedPicture(highScoreLines());
    } else {
        game_->drawPausedPicture(std::vector<std::string>{texts.translate("[txt_paused]"), "",
                                                          texts.translate("[pause_hint_p]")});
    }
    if (player_.muted()) game_->drawLabel(texts.translate("[txt_muted]"));
}

// Without a file the table is empty, and the page can still be shown.
std::vector<std::string> Program::highScoreLines() const {
    Translator& texts = system_.translator;
    HighScoreTable table =
        highScoreFile_.empty() ? HighScoreTable() : loadHighScores(highScoreFile_);
    return highScoreTableLines(table, texts);
}

// Returns false and leaves the game as it was when the slot holds no replay that can be loaded. It
// clears demo_, so followWatching sets the flag after the call when the replay serves as the
// demonstration.
bool Program::watch(bool best, std::string_view labelKey) {
    std::optional<Replay> replay =
        loadReplay(*replays_, best ? ReplaySlot::Best : ReplaySlot::Last);
    if (!replay) return false;
    game_->watchReplay(std::move(*replay), system_.translator.translate(labelKey), true);
    demo_ = false;
    return true;
}

// A null shelf leaves the present one in use, so replays_ can be dereferenced without a check.
void Program::setReplayShelf(std::unique_ptr<ReplayShelf> shelf) {
    if (shelf) replays_ = std::move(shelf);
}

// The replay is loaded and written out again, so only one that can be read is given out; an empty
// vector means there is none.
std::vector<std::uint8_t> Program::keptReplayBytes(bool best) {
    std::optional<Replay> replay =
        loadReplay(*replays_, best ? ReplaySlot::Best : ReplaySlot::Last);
    return replay ? writeReplay(*replay) : std::vector<std::uint8_t>{};
}

// The bytes are read first, so ones that make no replay change nothing. The pause is not lifted
// here: with pausedByHand_ cleared, the next updatePause does it.
bool Program::watchReplayBytes(const std::vector<std::uint8_t>& bytes) {
    std::optional<Replay> replay = replayFromBytes(bytes, "from the file");
    if (!replay || !game_) return false;
    pauseMenu_.close();
    showingHighScores_ = false;
    pausedByHand_ = false;
    game_->watchReplay(std::move(*replay), system_.translator.translate("[txt_replay]"), true);
    demo_ = false;
    return true;
}

// Compares a running count, so a click made and released between two passes is still seen, and
// several count as one. Asking uses the clicks up, so call it once a pass.
bool Program::clickedSinceLastPass() {
    std::uint32_t presses = system_.loop.mouse.presses;
    bool clicked = presses != seenClicks_;
    seenClicks_ = presses;
    return clicked;
}

void Program::followWatching() {
    constexpr std::uint32_t kDemoAfterMs = 20000;
    constexpr int kFastForwardKey = 'F';
    const KeyTable& keys = system_.keyInput;
    std::uint32_t now = system_.loop.clock.nowMs();
    // Keys and clicks are both taken note of on every call, even where they are not used, or old
    // ones would count as new later.
    bool pressed = keys.presses() != seenPresses_;
    seenPresses_ = keys.presses();
    bool clicked = clickedSinceLastPass();
    if (game_->watching()) {
        // A click ends the demonstration but not a replay the player chose to watch.
        if (demo_ && clicked) pressed = true;
        if (!pressed) return;
        lastInputMs_ = now;
        // In a chosen replay this key switches between speeds 1 and 4 and any other key stops it.
        // In the demonstration every key stops it.
        if (!demo_ && keys.lastPressed() == kFastForwardKey) {
            game_->setWatchSpeed(game_->watchSpeed() == 1 ? 4 : 1);
        } else {
            game_->stopWatching();
        }
        return;
    }
    demo_ = false;
    bool onTitle = game_->currentWorld() == &game_->introWorld() && game_->gameOver &&
                   !game_->paused() && !dialog_;
    // Away from the title the idle time starts over on each pass, so it counts from the arrival
    // there or the last input. With the last key at 5000, a pass at 24999 still waits and one at
    // 25000 starts the demonstration.
    if (pressed || clicked || !onTitle) lastInputMs_ = now;
    if (now - lastInputMs_ < kDemoAfterMs) return;
    lastInputMs_ = now;
    // The best replay is shown if there is one, otherwise the game plays itself.
    if (!watch(true, "[txt_demo]"))
        game_->watchAutopilot(system_.translator.translate("[txt_demo]"));
    demo_ = true;
}

void Program::drawOverPicture() {
    // After some time on the title screen the high-score table shows over
    // it for a while, then the title again.
    constexpr std::uint32_t kTitleAloneMs = 10000, kTableShownMs = 8000;
    std::uint32_t now = system_.loop.clock.nowMs();
    bool onTitle = game_->currentWorld() == &game_->introWorld() && !game_->paused();
    // Leaving or pausing the title forgets the time, so on return the title again stands alone for
    // its full ten seconds.
    if (!onTitle) titleSinceMs_.reset();
    if (onTitle && !titleSinceMs_) titleSinceMs_ = now;
    // One round lasts 18000 ms. At 9500 ms the title stands alone, at 12000 the table shows, and
    // at 27500 the remainder is 9500, so it is the title again.
    bool tableShows = onTitle && !highScoreFile_.empty() &&
                      (now - *titleSinceMs_) % (kTitleAloneMs + kTableShownMs) >= kTitleAloneMs;
    // The table is read when it comes up, and drawn again only where the
    // title below it changed.
    if (tableShows) {
        if (!titleTableLines_) titleTableLines_ = highScoreLines();
        game_->drawPictureOverScene(*titleTableLines_);
    } else {
        titleTableLines_.reset();
        game_->endPictureOverScene();
    }
    if (player_.muted() && !game_->paused()) {
        game_->drawLabel(system_.translator.translate("[txt_muted]"));
    }
    if (tableShows) game_->keepPictureOverScene();
}

// Runs each pass but handles a finished game once: highScoreRecorded_ is cleared while a game is
// being played and set when its end is dealt with.
void Program::recordHighScore() {
    World* world = game_->currentWorld();
    if (world == &game_->playWorld() && !game_->gameOver) highScoreRecorded_ = false;
    if (world != &game_->adWorld() || !game_->gameOver || highScoreRecorded_) return;
    // A watched game (a replay, the demonstration) is not the player's.
    if (game_->watching()) return;
    // The best score's prompt and registration come first: the end's world
    // must have run (a new world is frozen at first) and asked for none.
    if (world->frozen() || dialog_ || state_.scorePromptRequested || state_.registerRequested)
        return;
    // Set before the checks below, so a score that does not qualify is not tried again on every
    // pass.
    highScoreRecorded_ = true;
    if (highScoreFile_.empty() || game_->score() <= 0) return;
    // The level counts from 1.
    HighScore entry{std::uint32_t(game_->score()), game_->level() + 1, todaysDate(), ""};
    if (!loadHighScores(highScoreFile_).qualifies(entry.score)) return;
    // The entry waits here without a name until finishNameEntry puts it into the table, whichever
    // way the prompt ends.
    unnamedScore_ = entry;
    std::optional<std::string_view> name = settings_.readString(kHighScoreNameSetting);
    openNameEntry(std::string(name.value_or("")));
}

void Program::openNameEntry(std::string previous) {
    pauseMenu_.close();
    showingHighScores_ = false;
    keysPageOpen_ = false;
    nameEntry_.open(std::move(previous));
    // A key held or hammered since before the prompt never types into it.
    freshPresses_.startGuarding();
    // Taken back in finishNameEntry together with the guarding of fresh presses; the two must stay
    // paired.
    frontEnd_.guardWindowKeys(true);
    armNameCapture();
    // Without this the next updatePause could lift the pause, and setPaused would end the prompt
    // with the previous name.
    pausedByHand_ = true;
    setPaused(true);
    drawPausedPicture();
}

// The capture is set anew after each key typed, for as long as the prompt stays open.
void Program::armNameCapture() {
    keyMap_.setCapture([this](int rawKey) { typeName(rawKey); });
}

void Program::typeName(int rawKey) {
    NameEntry::Outcome outcome = nameEntry_.press(rawKey);
    // The key typed must not reach the game.
    system_.keys.query(rawKey);
    if (outcome != NameEntry::Outcome::None) {
        finishNameEntry(outcome, true);
        return;
    }
    armNameCapture();
    drawPausedPicture();
}

// Every way out of the prompt comes here: a typed answer, the end of the pause and close(). It
// does nothing when the prompt is not open, so callers need not check.
void Program::finishNameEntry(NameEntry::Outcome outcome, bool showTable) {
    if (!nameEntry_.isOpen()) return;
    std::string name = nameEntry_.name(outcome);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    nameEntry_.close();
    keyMap_.setCapture(nullptr);
    freshPresses_.stopGuarding();
    frontEnd_.guardWindowKeys(false);
    // Only a name that was kept becomes the next prompt's suggestion. It is stored as typed, while
    // the table gets it in UTF-8.
    if (outcome == NameEntry::Outcome::Keep) settings_.writeString(kHighScoreNameSetting, name);
    if (unnamedScore_) {
        unnamedScore_->name = windows1252ToUtf8(name);
        // The table is read again and not carried over from the check in recordHighScore, so
        // entries written meanwhile are kept; insert() decides whether the score still has a
        // place.
        HighScoreTable table = loadHighScores(highScoreFile_);
        if (table.insert(*unnamedScore_)) saveHighScores(highScoreFile_, table);
        unnamedScore_.reset();
    }
    // Drops the lines cached for the title, so that the table is read again with the new entry.
    titleTableLines_.reset();
    showingHighScores_ = showTable;
    if (showTable && game_->paused()) drawPausedPicture();
}

void Program::openKeysPage() {
    pauseMenu_.close();
    showingHighScores_ = false;
    keysPageOpen_ = true;
    keysMarked_ = 0;
    keysMessage_.clear();
    // Asking uses up presses already made, so a Return from before the page opened does not pick
    // its first line.
    for (int key : {vk::kUp, vk::kDown, vk::kReturn, vk::kSpace}) system_.keys.query(key);
    pausedByHand_ = true;
    setPaused(true);
    drawPausedPicture();
}

void Program::readKeysPageKeys() {
    constexpr int kLines = KeyChoices::kActionCount + 1;  // and the standard keys
    for (int key : {vk::kUp, vk::kDown, vk::kReturn, vk::kSpace}) {
        // While a key is being captured the page's own keys are left alone. This is tested for
        // each key, because Return can start a capture in the middle of the loop and Space must
        // then not be read.
        if (keyMap_.capturing() || !(system_.keys.query(key) & KeyState::kPressedBit)) continue;
        if (key == vk::kUp || key == vk::kDown) {
            // The mark wraps at both ends. With five actions there would be six lines: Up from 0
            // gives (0 + 5) % 6 = 5, the standard keys, and Down from 5 gives 6 % 6 = 0.
            keysMarked_ = (keysMarked_ + (key == vk::kUp ? kLines - 1 : 1)) % kLines;
            keysMessage_.clear();
        } else if (keysMarked_ == KeyChoices::kActionCount) {
            player_.setKeys(KeyChoices());
            keyMap_.applyChoices(player_.keys());
            keysMessage_.clear();
            // The texts name the pause and mute keys, so they are loaded again after the keys
            // change.
            showLanguage(player_.language());
        } else {
            keysMessage_ =
                system_.translator.translate("[keys_press]") +
                system_.translator.translate(KeyChoices::labelKey(KeyChoices::Action(keysMarked_)));
            keyMap_.setCapture([this](int rawKey) { chooseKey(rawKey); });
        }
        drawPausedPicture();
    }
}

void Program::chooseKey(int rawKey) {
    Translator& texts = system_.translator;
    // The choice is tried on a copy, and the player's keys change only if it is accepted. The mark
    // cannot have moved since the question, because the page reads no keys during the capture.
    KeyChoices keys = player_.keys();
    KeyChoices::Answer answer = keys.choose(KeyChoices::Action(keysMarked_), rawKey);
    switch (answer.refusal) {
        case KeyChoices::Refusal::None:
            player_.setKeys(keys);
            keyMap_.applyChoices(keys);
            keysMessage_.clear();
            showLanguage(player_.language());
            break;
        case KeyChoices::Refusal::Taken:
            keysMessage_ = texts.translate("[keys_taken]") +
                           texts.translate(KeyChoices::labelKey(answer.holder));
            break;
        case KeyChoices::Refusal::Fixed:
        case KeyChoices::Refusal::NotAKey:
            keysMessage_ = texts.translate("[keys_fixed]");
            break;
    }
    // The key chosen must not reach the game or the page's own keys.
    system_.keys.query(rawKey);
    if (game_->paused()) drawPausedPicture();
}

std::string Program::keyName(int key) const {
    // The qualification is needed: this member hides the free function of the same name.
    return quenby::keyName(key, system_.translator.translate("[key_space]"));
}

// drawPausedPicture and readKeysPageKeys count on this order: heading, blank line, the actions,
// then the standard keys directly after them.
std::vector<std::string> Program::keysPageLines() const {
    Translator& texts = system_.translator;
    std::vector<std::string> lines{texts.translate("[keys_head]"), ""};
    for (int i = 0; i < KeyChoices::kActionCount; ++i) {
        auto action = KeyChoices::Action(i);
        std::string line = texts.translate(KeyChoices::labelKey(action)) + ": " +
                           keyName(player_.keys().key(action));
        // Pads short lines to 28 characters and cuts none: a line of 20 gets 8 spaces, one of 31
        // stays as it is.
        line.resize(std::max<std::size_t>(line.size(), 28), ' ');
        lines.push_back(line);
    }
    lines.push_back(texts.translate("[keys_standard]"));
    lines.push_back("");
    lines.push_back(keysMessage_);
    lines.push_back(texts.translate("[pause_hint]"));
    return lines;
}

void Program::openPauseMenu(PauseMenu::Question question) {
    showingHighScores_ = false;
    if (question == PauseMenu::Question::None) {
        pauseMenu_.open();
    } else {
        pauseMenu_.ask(question);
    }
    // Presses made before the menu opened are not its answers.
    for (int key : {vk::kUp, vk::kDown, vk::kReturn, vk::kSpace}) system_.keys.query(key);
    pausedByHand_ = true;
    setPaused(true);
    drawPausedPicture();
}

void Program::readPauseMenuKeys() {
    for (int key : {vk::kUp, vk::kDown, vk::kReturn, vk::kSpace}) {
        if (!(system_.keys.query(key) & KeyState::kPressedBit)) continue;
        answerPauseMenu(pauseMenu_.press(key, duringGame()));
        // The answer may have closed the menu, and the keys left over must not go to a closed one.
        if (!pauseMenu_.isOpen()) return;
    }
}

void Program::answerPauseMenu(PauseMenu::Outcome outcome) {
    switch (outcome) {
        case PauseMenu::Outcome::None:
            break;
        case PauseMenu::Outcome::Resume:
            // Clearing the flag is enough: updatePause lifts the pause and closes the menu.
            pausedByHand_ = false;
            return;
        case PauseMenu::Outcome::NewGame:
            pausedByHand_ = false;
            // The pause is lifted at once here, so the menu is closed and the sound goes on before
            // the new game starts.
            setPaused(false);
            game_->newGame();
            return;
        case PauseMenu::Outcome::OpenSettings:
            frontEnd_.openSettingsMenu();
            break;
        case PauseMenu::Outcome::Quit:
            savePlayTime();
            frontEnd_.quit();
            return;
    }
    if (game_->paused()) drawPausedPicture();
}

// A game in play is not thrown away without asking: the menu's question comes first, and
// answerPauseMenu starts the new game.
void Program::requestNewGame() {
    if (duringGame()) {
        openPauseMenu(PauseMenu::Question::NewGame);
    } else {
        game_->newGame();
    }
}

void Program::requestQuit() {
    if (duringGame()) {
        openPauseMenu(PauseMenu::Question::Quit);
        return;
    }
    // The other way to quit, the menu's Quit answer, saves the play time itself, so both save
    // before the front end is told.
    savePlayTime();
    frontEnd_.quit();
}

// pausedByHand_ is left alone, so this pause lasts until the first pass after the dialog, when
// updatePause lifts it unless something else holds it.
void Program::pauseForDialog() {
    if (!player_.autoPause()) return;
    setPaused(true);
    frontEnd_.present();
}

// The first taker gets the command: the front end, the settings, the info texts, the web pages,
// then the program's own switch. Zero means that none was pending.
void Program::executeCommand(int commandId) {
    if (!commandId || frontEnd_.frontEndCommand(commandId)) return;
    if (chooseSetting(commandId)) {
        showPlayerSettings();
        return;
    }
    if (auto info = infoTextsFor(commandId)) {
        showInfo(info->headKey, info->bodyKey);
        return;
    }
    if (auto page = redirectPageFor(commandId)) {
        online_.links.openRedirectPage(*page);
        return;
    }
    switch (commandId) {
        case command::kNewGame:
            requestNewGame();
            break;
        case command::kKeys:
            openKeysPage();
            break;
        case command::kWatchBest:
        case command::kWatchLast:
            watch(commandId == command::kWatchBest, "[txt_replay]");
            break;
        case command::kPauseMenu:
            // Backs out of whatever is showing, and opens the pause menu when nothing is. Clearing
            // pausedByHand_ closes the page at the next updatePause.
            if (game_->watching()) {
                game_->stopWatching();
            } else if (keysPageOpen_) {
                pausedByHand_ = false;
            } else if (pauseMenu_.isOpen()) {
                answerPauseMenu(pauseMenu_.press(0x1B, duringGame()));
            } else if (showingHighScores_) {
                pausedByHand_ = false;
            } else {
                openPauseMenu();
            }
            break;
        case command::kLocalHighScores:
            pauseMenu_.close();
            showingHighScores_ = true;
            pausedByHand_ = true;
            setPaused(true);
            drawPausedPicture();
            break;
        case command::kStartGame:
            requestGameStart(*game_);
            break;
        case command::kPauseByHand:
            // P goes on from the pause menu and the table too.
            pausedByHand_ =
                !pausedByHand_ && !pauseMenu_.isOpen() && !showingHighScores_ && !keysPageOpen_;
            break;
        case command::kQuit:
            requestQuit();
            break;
        case command::kRegister:
            // Only asks for the dialog; continuePass opens it at the end of this pass.
            if (game_->gameOver) state_.registerRequested = true;
            break;
        case command::kSendGame:
            // Opened inside the command, so if it closes during it, runningCommand_ keeps
            // closeDialog from finishing the pass early.
            open(
                std::make_unique<SendGameModel>(system_.translator, online_.report, online_.links));
            break;
        default:
            break;
    }
}

// Returns false when the command is not a setting, and executeCommand then tries the next taker.
bool Program::chooseSetting(int commandId) {
    auto chosen = applyPlayerCommand(player_, commandId);
    if (!chosen) return false;
    if (chosen->languageChanged) showLanguage(player_.language());
    showSettingsTrouble();
    return true;
}

void Program::showLanguage(Language language) {
    Translator& texts = system_.translator;
    // The table is loaded twice. The first load lets keyName find the space key's name in the new
    // language; the second fills the key names into the texts. With pause on Space in Swedish,
    // "Mellanslag" must be known before "{pause}" can become it.
    texts.loadTable(stringTable(language));
    // The texts that name the pause and mute keys ("Pausa (P)") name the
    // player's; a key's name may come from the table ("Mellanslag").
    texts.setFillIns({{"{pause}", keyName(player_.keys().key(KeyChoices::Action::Pause))},
                      {"{mute}", keyName(player_.keys().key(KeyChoices::Action::Mute))}});
    texts.loadTable(stringTable(language));
    // The menu and the title's high-score table show the table's texts
    // again.
    shownSettingsTrouble_.reset();
    titleTableLines_.reset();
    frontEnd_.languageShown(language);
}

void Program::showPlayerSettings() {
    system_.sound.setMusicVolume(player_.musicVolume());
    system_.sound.setEffectsVolume(player_.effectsVolume());
    // With both off, or everything muted, nothing can sound, so the audio
    // device is closed.
    system_.sound.setSwitchedOff(player_.muted() || (!player_.musicOn() && !player_.effectsOn()));
    // Redrawn so that the muted label and changed texts show at once, since a paused picture is
    // drawn only on request.
    if (game_ && game_->paused()) drawPausedPicture();
    for (const auto& [commandId, checked] : playerMenuChecks(player_)) {
        frontEnd_.setMenuChecked(commandId, checked);
    }
}

void Program::showInfo(std::string_view headKey, std::string_view bodyKey) {
    // These are pointers to the translator's strings and not copies, so the strings must last
    // until the info box has used them. The box itself is opened by continuePass.
    state_.infoHead = &system_.translator.translate(headKey);
    state_.infoBody = &system_.translator.translate(bodyKey);
    state_.infoBoxRequested = true;
}

}  // namespace quenby
