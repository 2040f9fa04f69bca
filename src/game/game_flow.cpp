// The screens of the game and how one leads to the next: title, play,
// the two level ends, the interlude and game over.
#include <algorithm>
#include <string>

#include "engine/keyboard_controller.h"
#include "engine/picture_actor.h"
#include "engine/sprite.h"
#include "engine/text_box.h"
#include "game/autopilot.h"
#include "game/car.h"
#include "game/game.h"
#include "game/game_host.h"
#include "game/play_rules.h"
#include "platform/sound_device.h"

namespace quenby {
namespace {

const char* const kSchoolNames[4] = {"Suckertown", "Squareville", "Shitcreek", "Nerdville"};

// The band walks up to the school door, the parade girls line up in two
// rows, the logo goes up; then the interlude.
constexpr int kBandWalkEnd = 72;
constexpr int kParadeEnd = 150;
constexpr int kLogoTick = 170;
constexpr int kWonSequenceEnd = 260;
constexpr int kVictoryTuneFrom = 90;
constexpr int kVictoryTuneUntil = 244;
// Offsets in order of appearance. Even entries step left from 0 and odd ones step right from 100,
// so the two rows grow outwards in turn; on a 60-column track entry 2 puts a girl at x 6300 - 296
// - 16 = 5988.
constexpr int kParadeOffsets[rules::kParadeGirls] = {0, 100, -16, 116, -32, 132, -48, 148};

}  // namespace

// The replay check comes last so that a game over set during the step is acted on in the same
// tick.
void Game::onTick() {
    stepWorld();
    followReplay();
}

void Game::stepWorld() {
    soundDevice().muted = !host_.soundEffectsEnabled();
    playTimerRunning = currentWorld() == &playWorld_ && !watching();
    // A frozen world skips its whole step, and startAllowed is then left as it was. The mute
    // switch and the play timer above are still brought up to date.
    if (currentWorld() && currentWorld()->frozen()) return;
    startAllowed = false;
    if (currentWorld() == &introWorld_) {
        titleStep();
    } else if (currentWorld() == &playWorld_) {
        if (levelEnding_) {
            levelEndStep();
        } else {
            playTick();
        }
    } else if (currentWorld() == &adWorld_) {
        interludeStep();
    }
}

void Game::blinkPrompt(TextBox& prompt) {
    // The counter runs from 15 down to 0 and round again, 16 ticks in all: the prompt shows for
    // the nine values 15 to 7 and hides for the seven from 6 to 0.
    if (--blinkCounter_ < 0) blinkCounter_ = 15;
    prompt.visible = blinkCounter_ >= 7;
}

void Game::followMusicSwitch() {
    if (!currentTune_) return;
    if (host_.musicEnabled()) {
        currentTune_->play();
    } else {
        currentTune_->stop();
    }
}

// A key press here merely posts the start command; the game begins on a tick that finds
// startRequested set and neither key down. watchReplay and watchAutopilot set that flag
// themselves.
void Game::titleStep() {
    followMusicSwitch();
    startAllowed = true;
    const KeyboardController& keys = devices.keyboard;
    if (keys.firePressed || keys.actionPressed) {
        host_.postCommand(kStartCommand);
    } else if (startRequested) {
        startRequested = false;
        // newGame leaves gameOver true. It has to be cleared before this tick ends, or
        // followReplay would finish the recording that beginGame has just opened.
        gameOver = false;
        // beginGame seeds the random numbers and, for a replay, restores the track memory;
        // buildLevel draws on both, so it has to come second for a seed to give the same track
        // again.
        beginGame();
        buildLevel();
        setWorld(&playWorld_);
        return;
    }
    auto* prompt = static_cast<TextBox*>(introWorld_.first(CategoryTextBox, 0));
    if (!prompt) return;
    prompt->clear();
    prompt->setColour(0xFF000000);
    prompt->setPosition(10, 277, prompt->position().z);
    prompt->write(host_.translate("[space_continue]").c_str());
    blinkPrompt(*prompt);
}

void Game::showLevelTitle() {
    std::string text = "     Level " + std::to_string(level() + 1) + "\n" +
                       kSchoolNames[level() % 4] + " High School\n";
    levelTitle_->clear();
    levelTitle_->write(text.c_str());
}

void Game::startLevelEnd() {
    ++adIndex_;
    levelEnding_ = true;
    // Each level end counts its own ticks, whatever a new game started
    // during an earlier one left the counter at.
    endSequenceTicks = 0;
    // A lost level keeps its riders and the car's speed, so that the car can drive out of the
    // picture. levelEndStep asks the same question each tick and takes passengers_[0] for the
    // band, so the charm percentage must not change after this point.
    if (!rules::levelWon(charmPercentage())) return;
    for (Sprite* passenger : passengers_) {
        if (passenger) passenger->dead = true;
    }
    Sprite& band = playWorld_.create<Sprite>(sprites_[SpriteBand]);
    band.setReference(trackMap_);
    band.setPosition(float((trackColumns_ - 2) * kTileWidth - rules::kLevelEndDistance),
                     float(rules::kApproachY), 0);
    passengers_[0] = &band;
    emptyCar_->visible = true;
    cameraTarget_->velocity.x = 0;
    car_->velocity.x = 0;
    if (currentTune_) currentTune_->stop();
    currentTune_ = &victoryTune_;
}

void Game::levelEndStep() {
    if (!rules::levelWon(charmPercentage())) {
        if (!isOnScreen(*car_)) {
            endSequenceTicks = 0;
            setWorld(&adWorld_);
        }
        // The score goes back once, on the third tick, and the level counter drops by one.
        // interludeStep adds one again, so level 3 goes to 2 and back to 3 and is played anew.
        if (endSequenceTicks == 2) {
            setScore(scoreAtLevelStart_);
            levelCounter_->add(kCounterBias - 1);
        }
        ++endSequenceTicks;
        return;
    }

    int t = endSequenceTicks;
    Sprite* band = passengers_[0];
    if (t <= kBandWalkEnd) {
        // Odd ticks move 2 right, even ones 1 left, and both 1 up, which gives a swaying walk.
        // Over ticks 0 to 72 that adds up to 35 right and 73 up, with z growing as y shrinks.
        if (t % 2 != 0) {
            band->moveBy(2, -1, 1);
        } else {
            band->moveBy(-1, -1, 1);
        }
    } else if (t <= kParadeEnd) {
        // One place every ten ticks: t 80 gives i 0 and t 150 gives i 7. A girl needs more than 12
        // percent charm for each place up to hers, so 50 percent fills the first four (48 < 50)
        // and 100 percent all eight.
        int i = t / 10 - 8;
        if (t % 10 == 0 && i >= 0 && i < rules::kParadeGirls && (i + 1) * 12 < charmPercentage()) {
            Sprite& girl =
                playWorld_.create<Sprite>(frameOf(sprites_[SpriteParadeGirl], random() % 4));
            girl.setReference(trackMap_);
            girl.setPosition(float(trackColumns_ * kTileWidth - 296 + kParadeOffsets[i]), 106, 0);
            award(rules::kParadeGirlPoints);
        }
    } else if (t == kLogoTick) {
        band->setFrame(1);
        Sprite& logo = playWorld_.create<Sprite>(frameOf(sprites_[SpriteLogo], 0));
        logo.setReference(trackMap_);
        logo.setPosition(float((trackColumns_ - 2) * kTileWidth - 34), 19, 0);
        award(rules::kLogoPoints);
    } else if (t > kWonSequenceEnd) {
        endSequenceTicks = 0;
        setWorld(&adWorld_);
    }

    ++endSequenceTicks;
    if (endSequenceTicks > kVictoryTuneUntil) {
        if (currentTune_) currentTune_->stop();
    } else if (endSequenceTicks > kVictoryTuneFrom) {
        followMusicSwitch();
    }
}

void Game::interludeStep() {
    int ad = adIndex_ % 3;
    Actor* base = adWorld_.first(CategoryPicture, ad);
    Actor* overlay = adWorld_.first(CategoryPicture, ad + 5);
    auto* prompt = static_cast<TextBox*>(adWorld_.first(CategoryTextBox, 1));
    ++interludeTicks_;
    if (currentTune_) currentTune_->stop();
    if (base) base->setPosition(0, 0, base->position().z);
    if (overlay) {
        float at = interludeTicks_ >= 30 ? 0.0f : -1000.0f;
        overlay->setPosition(at, at, overlay->position().z);
    }
    if (prompt) {
        prompt->setPosition(190, 270, prompt->position().z);
        prompt->setColour(ad == 1 ? 0xFFFFFFFF : 0xFF000000);
        prompt->clear();
        blinkPrompt(*prompt);
        std::string text = gameOver ? host_.translate("[game_over_score]") + std::to_string(score())
                                    : host_.translate("[space_continue]");
        prompt->write(text.c_str());
    }

    const KeyboardController& keys = devices.keyboard;
    if (!keys.firePressed && !keys.actionPressed) return;
    // A page positions just its own two pictures, so they are moved away here; otherwise they
    // would still lie in place when the next page comes up.
    if (base) base->setPosition(-1000, -1000, base->position().z);
    if (overlay) overlay->setPosition(-1000, -1000, overlay->position().z);
    if (!gameOver) {
        levelCounter_->add(kCounterBias + 1);
        buildLevel();
        setWorld(&playWorld_);
        return;
    }
    // Checked before newGame, which sets the level back to 0. Marking the page as shown keeps it
    // from opening after later games.
    if (level() >= bonusLevel_ && !host_.bonusShown()) {
        host_.openBonusPage();
        host_.setBonusShown();
    }
    newGame();
}

void Game::startGameOver() {
    if (!gameOver) ++adIndex_;
    setWorld(&adWorld_);
    playWorld_.freeze(50);
    gameOver = true;
}

namespace {

// A world's freeze as a replay keeps it: 0 not frozen, else 1 + ticks to go.
std::uint8_t freezeOf(const World& world) {
    return world.frozen() ? std::uint8_t(1 + std::clamp(world.freezeTicks(), 0, 254)) : 0;
}

void setFreezeOf(World& world, std::uint8_t freeze) {
    world.setFreeze(freeze != 0, freeze - 1);
}

}  // namespace

ReplayStart Game::startState() const {
    const TrackMemory& memory = trackMemory();
    ReplayStart start;
    start.lastEncounterColumn = memory.lastEncounterColumn;
    start.lastTeacherColumn = memory.lastTeacherColumn;
    start.lastBystanderColumn = memory.lastBystanderColumn;
    start.lastFixedObstacleColumn = memory.lastFixedObstacleColumn;
    start.obstacleFromTop = memory.obstacleFromTop;
    start.idleShakeUp = idleShakeUp;
    // The remainders lose nothing, since interludeStep takes the page modulo 3 and the life icons
    // their faces modulo 4: an adIndex_ of 7 and one of 1 show the same page.
    start.adIndex = std::uint8_t(adIndex_ % 3);
    start.lifeFaceOffset = std::uint8_t(lifeFaceOffset_ % 4);
    start.blinkCounter = std::uint8_t(std::clamp(blinkCounter_, 0, 15));
    start.freezes = {freezeOf(introWorld_), freezeOf(playWorld_), freezeOf(adWorld_)};
    return start;
}

void Game::restoreStartState(const ReplayStart& start) {
    trackMemory() = {start.lastEncounterColumn, start.lastTeacherColumn, start.lastBystanderColumn,
                     start.lastFixedObstacleColumn, start.obstacleFromTop};
    idleShakeUp = start.idleShakeUp;
    adIndex_ = start.adIndex;
    lifeFaceOffset_ = start.lifeFaceOffset;
    blinkCounter_ = start.blinkCounter;
    setFreezeOf(introWorld_, start.freezes[0]);
    setFreezeOf(playWorld_, start.freezes[1]);
    setFreezeOf(adWorld_, start.freezes[2]);
    for (int i = 0; i < 4; ++i)
        lifeIcons_[i]->setImage(frameOf(sprites_[SpriteLife], (lifeFaceOffset_ + i) % 4));
}

// Each game draws its own seed, and is recorded from here; a watched one
// starts where its recording did.
void Game::beginGame() {
    if (playback_) {
        // The seed alone would not repeat the game, because the track spacing also depends on
        // columns remembered from earlier levels.
        restoreStartState(playback_->replay().start);
        gameSeed_ = playback_->replay().seed;
        playback_->start();
    } else if (pilot_) {
        gameSeed_ = nextSeed_.value_or(devices.clock.nowMs());
        pilotStarted_ = true;
    } else {
        gameSeed_ = nextSeed_.value_or(devices.clock.nowMs());
        // The start state is taken before buildLevel changes the track memory, the same moment at
        // which playback restores it.
        recorder_.begin(gameSeed_, startState());
        devices.keyboard.setTap(&recorder_);
        recording_ = true;
    }
    nextSeed_.reset();
    random_.seed(gameSeed_);
}

// The recorded game ends with game over, after the tick's last rule.
void Game::followReplay() {
    if (recording_ && gameOver) finishRecording();
    // newGame leaves gameOver true while the title waits to start the replay. The tick test keeps
    // that stale value from ending the replay before it has begun; pilotStarted_ does the same for
    // the autopilot.
    if (playback_ && watchToTitle_ && playback_->tick() > 0 &&
        (gameOver || playback_->exhausted())) {
        newGame();
    }
    if (pilot_ && pilotStarted_ && gameOver) newGame();
}

void Game::finishRecording() {
    if (!recording_) return;
    devices.keyboard.setTap(nullptr);
    recording_ = false;
    if (std::optional<Replay> replay = recorder_.finish(score())) {
        replay->gameOver = gameOver;
        lastReplay_ = std::move(replay);
        host_.gameRecorded(*lastReplay_);
    }
}

void Game::watchReplay(Replay replay, std::string_view label, bool toTitleAtEnd) {
    // newGame comes first: it clears the playback, the tap and startRequested, and would undo what
    // is set below.
    newGame();
    playback_ = std::make_unique<ReplayPlayback>(std::move(replay));
    watchToTitle_ = toTitleAtEnd;
    devices.keyboard.setTap(playback_.get());
    startRequested = true;
    showWatchLabel(label);
}

namespace {

// The autopilot's keys in each poll, read from the game as it stands.
class PilotKeys : public InputTap {
public:
    explicit PilotKeys(Game& game) : game_(game) {}
    std::uint8_t onPoll(std::uint8_t) override { return pilot_.steer(game_); }

private:
    Game& game_;
    Autopilot pilot_;
};

}  // namespace

void Game::watchAutopilot(std::string_view label) {
    newGame();
    pilot_ = std::make_unique<PilotKeys>(*this);
    pilotStarted_ = false;
    watchToTitle_ = true;
    devices.keyboard.setTap(pilot_.get());
    startRequested = true;
    showWatchLabel(label);
}

void Game::showWatchLabel(std::string_view label) {
    if (label.empty()) return;
    World* worlds[2] = {&playWorld_, &adWorld_};
    for (int i = 0; i < 2; ++i) {
        // The boxes are created on first use and kept for later games, so they have to outlive the
        // playWorld_.reset() in buildLevel.
        if (!watchLabels_[i]) {
            watchLabels_[i] = &worlds[i]->createKept<TextBox>();
            watchLabels_[i]->setFont(&textFont_);
        }
        TextBox& box = *watchLabels_[i];
        box.clear();
        box.setColour(0xFFFFFFFF);
        box.setPosition(float(kScreenWidth - 8 - 8 * int(label.size())), 6, -2000);
        box.write(std::string(label).c_str());
        box.visible = true;
    }
}

namespace {

// Holds back, after a replay was ended by a key, each key that was down
// then until it has been let go, so that the key does not also start a game.
class HeldKeys : public InputTap {
public:
    std::uint8_t onPoll(std::uint8_t live) override {
        // Bits can leave held_ but never return. A key still down reads as up; once a poll finds
        // it released, its next press goes through.
        held_ &= live;
        return std::uint8_t(live & ~held_);
    }

private:
    std::uint8_t held_ = polled::kAll & ~polled::kBackground;
};

}  // namespace

void Game::stopWatching() {
    if (!watching()) return;
    newGame();
    heldKeys_ = std::make_unique<HeldKeys>();
    devices.keyboard.setTap(heldKeys_.get());
}

void Game::setWatchSpeed(int times) {
    watchSpeed_ = std::clamp(times, 1, 8);
    setTickLength(kDefaultTickMs / std::uint32_t(watchSpeed_));
}

// Returns everything to the title. The keyboard is given a plain pointer to its tap, so the tap is
// cleared before the playback, pilot or held keys behind it are destroyed.
void Game::newGame() {
    // A game left before its end is not kept; a watched one ends here.
    if (recording_ || watching() || heldKeys_) devices.keyboard.setTap(nullptr);
    recording_ = false;
    playback_.reset();
    pilot_.reset();
    pilotStarted_ = false;
    heldKeys_.reset();
    if (watchSpeed_ != 1) setWatchSpeed(1);
    for (TextBox* label : watchLabels_) {
        if (label) label->visible = false;
    }
    // The tune of the level being left ends with it.
    if (currentTune_) currentTune_->stop();
    resetForNewGame();
    startRequested = false;
    startAllowed = true;
    gameOver = true;
    setWorld(&introWorld_);
    livesCounter_->set(kCounterBias + kStartingLives);
    updateLifeIcons();
    setScore(0);
    levelCounter_->set(kCounterBias + 0);
    trackColumns_ = kDefaultTrackColumns;
    currentTune_ = &tunes_[3];
}

}  // namespace quenby
