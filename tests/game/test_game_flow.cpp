/*
 * Plays the game tick by tick without a window, from the title through levels, crashes, level ends
 * and interludes. The tests reach a situation by writing the game's counters and flags directly,
 * then let ticks run the real sequence and look at the world, score, level and tune. Changes of
 * world come some ticks after their cause, so the tick counts are part of what is checked. Tests
 * of whether a tune plays attach a recording MIDI device to the sound device and release it at the
 * end.
 */
#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "engine/text_box.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game_fixture.h"
#include "platform/midi_stream.h"
#include "platform/sound_device.h"
#include "testing/recording_midi_device.h"
#include "testing/recording_sound_output.h"

namespace quenby {
namespace {

using testing::GameFixture;

// Cuts trailing blanks only, so leading ones still count in comparisons. In a blank row nothing is
// found, npos + 1 wraps to 0 and the result is empty.
std::string rowText(const TextBox& box, int row) {
    std::string text;
    for (int c = 0; c < box.columns(); ++c) text += char(box.charAt(c, row));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A failed ASSERT in these helpers leaves only the helper; the test that called it runs on.
class GameFlowTest : public GameFixture {
protected:
    // Puts the car past the start of the level end and lets the sequence run.
    void finishLevel(int girls, int charmed) {
        game->girlsTotal = girls;
        game->girlsCharmed = charmed;
        // The car 70 pixels into the view, the camera at the end of the map.
        float x = float((game->trackColumns() - 2) * kTileWidth - 60);
        game->car()->setPosition(x, 180, -180);
        game->cameraTarget()->setPositionXY(x + 140, game->cameraTarget()->position().y);
        tick();
        ASSERT_TRUE(game->levelEnding());
    }
    void runUntilInterlude(int limit) {
        // Stops on the first tick that makes the interlude current, so that callers can count
        // their own ticks from there; limit keeps a stuck sequence from looping for ever.
        for (int i = 0; i < limit && game->currentWorld() != &game->adWorld(); ++i) tick();
        ASSERT_EQ(game->currentWorld(), &game->adWorld());
    }
    TextBox* interludePrompt() {
        return static_cast<TextBox*>(game->adWorld().first(CategoryTextBox, 1));
    }
    void loseAllLives() {
        // Counters are set with kCounterBias added: this leaves one life, which the crash then
        // takes.
        game->livesCounter().set(kCounterBias + 1);
        game->car()->wasHit = true;
        tick();
        ASSERT_EQ(game->lives(), 0);
        tick(101);  // the crash pause
        tick(52);   // game over: 50 frozen ticks, then the switch
    }
};

TEST_F(GameFlowTest, ConstructionShowsTheTitle) {
    tick();
    EXPECT_EQ(game->currentWorld(), &game->introWorld());
    EXPECT_EQ(game->score(), 0);
    EXPECT_EQ(game->level(), 0);
    EXPECT_EQ(game->lives(), 4);
    EXPECT_EQ(game->currentTune(), &game->tune(3));
    // The title counts as game over; the flag clears only when a requested start is carried out,
    // as the next test shows.
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(game->canImages().count(), 5);
    EXPECT_EQ(game->teacherImages().count(), 3);
    EXPECT_EQ(game->tileImages().count(), 17);
    EXPECT_EQ(game->tileMasks().count(), 17);
    for (int tile = 11; tile < 17; ++tile) {
        const IndexedImage* mask = game->tileMasks().select(tile);
        EXPECT_EQ(mask->pixel(52, 37), kDrivable) << tile;
    }
}

TEST_F(GameFlowTest, SpacePostsStartAndTheLevelIsBuiltAfterTheCommand) {
    // The posted command is only recorded, not carried out, so the test sets startRequested itself
    // further down. That separates the key press from the building of the level.
    headless.executeCommands = false;
    tick(3);
    keys.hold(vk::kSpace);
    tick(5);  // held: a press is posted once
    keys.release(vk::kSpace);
    EXPECT_EQ(host.commands, std::vector<int>{kStartCommand});
    EXPECT_EQ(game->currentWorld(), &game->introWorld());
    game->startRequested = true;
    // The first tick takes the request and clears both flags; the play world is looked for after
    // the second.
    tick();
    EXPECT_FALSE(game->gameOver);
    EXPECT_FALSE(game->startRequested);
    tick();
    EXPECT_EQ(game->currentWorld(), &game->playWorld());
    ASSERT_NE(game->car(), nullptr);
    EXPECT_EQ(game->speed(), 3);
}

TEST_F(GameFlowTest, LevelTitleNamesTheLevelAndSchool) {
    // Levels count from 0, so 4 shows as "Level 5". It is set before the start because the level
    // is built from it.
    game->levelCounter().set(kCounterBias + 4);
    startGame();
    tick(2);  // a world that becomes current skips its first update
    auto* title = static_cast<TextBox*>(game->playWorld().first(CategoryTextBox, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(rowText(*title, 0), "     Level 5");
    EXPECT_EQ(rowText(*title, 1), "Suckertown High School");
    EXPECT_EQ(game->speed(), 5);
}

TEST_F(GameFlowTest, TwoOfFiveFailsAndReplaysTheLevel) {
    startGame();
    tick(10);
    int scoreAtStart = game->score();
    game->scoreCounter().add(kCounterBias + 77);
    finishLevel(5, 2);
    // 2 of 5 is 40 percent and fails, while 3 of 7 in the next test, 42.86 cut to 42, wins: the
    // pass mark lies above 40 and no higher than 42.
    EXPECT_EQ(game->charmPercentage(), 40);
    runUntilInterlude(400);
    EXPECT_EQ(game->score(), scoreAtStart);  // the failed level's points are lost
    // The space press that ends the interlude raises the level by one. A failed level 0 is
    // therefore set back to -1 and comes out as 0 again, while a won one stays at 0 and goes on to
    // 1.
    EXPECT_EQ(game->level(), -1);
    tick(3);
    pressSpace();
    EXPECT_EQ(game->level(), 0);
    tick();
    EXPECT_EQ(game->currentWorld(), &game->playWorld());
    EXPECT_FALSE(game->levelEnding());
}

TEST_F(GameFlowTest, ThreeOfSevenWinsWithThreeParadeGirlsAndTheLogo) {
    startGame();
    tick(10);
    int before = game->score();
    finishLevel(7, 3);
    EXPECT_EQ(game->charmPercentage(), 42);
    EXPECT_EQ(game->currentTune(), &game->victoryTune());
    runUntilInterlude(400);
    // Three charmed girls at 15 points and 100 once: 145 points on top of the earlier score.
    EXPECT_EQ(game->score(), before + 3 * 15 + 100);
    EXPECT_EQ(game->level(), 0);
    tick(3);
    pressSpace();
    EXPECT_EQ(game->level(), 1);
}

TEST_F(GameFlowTest, CrashFreezesAHundredTicksAndRebuilds) {
    startGame();
    tick(5);
    // The flag stands in for a collision. The next tick takes the life, plays the sound and
    // freezes the world; the rebuild comes on the 101st tick after that. The car is fetched anew
    // from the game each time, because the rebuild replaces it.
    game->car()->wasHit = true;
    tick();
    EXPECT_EQ(game->lives(), 3);
    EXPECT_EQ(played(398), 1);
    EXPECT_TRUE(game->playWorld().frozen());
    tick(100);
    EXPECT_TRUE(game->car()->wasHit);  // still frozen: nothing rebuilt
    tick();
    EXPECT_FALSE(game->car()->wasHit);  // a new car on a new track
    EXPECT_FALSE(game->playWorld().frozen());
    EXPECT_EQ(game->level(), 0);
}

TEST_F(GameFlowTest, GameOverShowsTheScoreAndTheBonusPageOpensOnce) {
    // Both rounds use the same game and host, so a count of 1 after the second shows that the page
    // did not open again. Level 3 is enough for the page; the next test ends at level 2 and gets
    // none.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        startGame();
        game->levelCounter().set(kCounterBias + 3);
        game->scoreCounter().set(kCounterBias + 120);
        tick();
        loseAllLives();
        ASSERT_EQ(game->currentWorld(), &game->adWorld());
        EXPECT_TRUE(game->gameOver);
        tick();
        EXPECT_EQ(rowText(*interludePrompt(), 0), "Score: 120");
        pressSpace();
        EXPECT_EQ(host.bonusPagesOpened, 1);
        EXPECT_TRUE(host.bonus);
        // The game must be back on the title here, since the next round's startGame() begins
        // there.
        tick();
        EXPECT_EQ(game->currentWorld(), &game->introWorld());
    }
}

TEST_F(GameFlowTest, EarlyGameOverOpensNoBonusPage) {
    startGame();
    game->levelCounter().set(kCounterBias + 2);
    loseAllLives();
    tick();
    pressSpace();
    EXPECT_EQ(host.bonusPagesOpened, 0);
}

TEST_F(GameFlowTest, InterludeOverlayAfterThirtyTicksAndBlinkingPrompt) {
    startGame();
    finishLevel(1, 0);
    runUntilInterlude(400);
    // One of three overlays is chosen, found under numbers 5 to 7: an index of 4 gives 1 and so
    // number 6. It waits far outside the view at x = -1000 until it is moved to 0.
    int ad = game->adIndex() % 3;
    Actor* overlay = game->adWorld().first(CategoryPicture, ad + 5);
    ASSERT_NE(overlay, nullptr);
    std::vector<bool> visible;
    for (int i = 0; i < 40; ++i) {
        tick();
        visible.push_back(interludePrompt()->visible);
        if (i == 26) {
            EXPECT_EQ(overlay->position().x, -1000);
        }
    }
    EXPECT_EQ(overlay->position().x, 0);
    int changes = 0;
    for (size_t i = 1; i < visible.size(); ++i) changes += visible[i] != visible[i - 1];
    // 40 samples make 39 steps. Two full cycles, 32 steps, hold 4 changes, and the 7 steps left
    // over can hold at most one more.
    EXPECT_GE(changes, 4);  // a 16-tick cycle: 9 on, 7 off
    EXPECT_LE(changes, 5);
}

// The game's tunes on a recording MIDI device, so that their state shows.
class GameMusicTest : public GameFlowTest {
protected:
    void SetUp() override {
        // The output is handed over to the sound device but only points to midi, so TearDown()
        // releases the device while the fixture, and midi with it, still exists.
        auto output = std::make_unique<RecordingSoundOutput>(22050);
        output->setMidiDevice(&midi);
        soundDevice().attach(std::move(output));
        GameFlowTest::SetUp();
    }
    void TearDown() override {
        GameFlowTest::TearDown();
        soundDevice().release();
    }

    RecordingMidiDevice midi;
};

TEST_F(GameMusicTest, MusicOffSilencesTheTitleTuneAndOnStartsItAgain) {
    tick(2);
    ASSERT_EQ(game->currentTune(), &game->tune(3));
    EXPECT_EQ(game->currentTune()->state(), MusicPlayer::State::Playing);
    EXPECT_TRUE(midi.running());
    host.music = false;
    // The setting is changed between ticks and the game acts on it while ticking; the stream must
    // be closed as well, not just the player stopped.
    tick(10);
    EXPECT_EQ(game->currentTune()->state(), MusicPlayer::State::Stopped);
    EXPECT_FALSE(midi.streamOpen());
    host.music = true;
    tick();
    EXPECT_EQ(game->currentTune()->state(), MusicPlayer::State::Playing);
    EXPECT_TRUE(midi.running());
}

TEST_F(GameMusicTest, MusicOffKeepsTheLevelAndVictoryTunesSilent) {
    host.music = false;
    startGame();
    tick(10);
    ASSERT_NE(game->currentTune(), nullptr);
    EXPECT_NE(game->currentTune()->state(), MusicPlayer::State::Playing);
    finishLevel(7, 3);
    ASSERT_EQ(game->currentTune(), &game->victoryTune());
    // Looked at on every tick, since a tune that started and stopped again in between would escape
    // a single check at the end.
    for (int i = 0; i < 200; ++i) {
        tick();
        ASSERT_NE(game->victoryTune().state(), MusicPlayer::State::Playing) << i;
    }
    // The stream was never opened, which covers the title and level tunes too, as music was off
    // before the first tick.
    EXPECT_TRUE(midi.callsOf(RecordingMidiDevice::Op::Open).empty());
}

TEST_F(GameFlowTest, ANewGameStopsTheTuneOfTheLevelInProgress) {
    // A synthesizer that records its one stream, so that tunes really play.
    // The title tune makes room for the level's, which the play tick plays.
    RecordingMidiDevice midi;
    auto output = std::make_unique<RecordingSoundOutput>(44100);
    output->setMidiDevice(&midi);
    soundDevice().attach(std::move(output));
    // Level 1 is used because its tune differs from the title's; with a shared one, the two final
    // checks would contradict each other.
    game->levelCounter().set(kCounterBias + 1);
    startGame();
    game->tune(3).stop();
    tick(2);
    MusicPlayer* levelTune = game->currentTune();
    ASSERT_NE(levelTune, &game->tune(3)) << "the second level has a tune of its own";
    ASSERT_EQ(levelTune->state(), MusicPlayer::State::Playing);
    game->newGame();
    tick(2);
    EXPECT_NE(levelTune->state(), MusicPlayer::State::Playing);
    EXPECT_EQ(game->tune(3).state(), MusicPlayer::State::Playing) << "the title tune alone";
    // The device is let go before midi, a local that the output points to, goes out of scope.
    soundDevice().release();
}

TEST_F(GameFlowTest, ANewGameDuringALevelEndLeavesTheNextLevelEndItsOwnCount) {
    startGame();
    tick(10);
    finishLevel(7, 3);
    // The won ending is broken off here, and a failed one follows in the new game. Progress or a
    // win carried over from the first would show as a wrong score or level at the end.
    tick(50);  // half way through the won level end
    game->newGame();
    tick(2);
    startGame();
    tick(10);
    int scoreAtStart = game->score();
    game->scoreCounter().add(kCounterBias + 77);
    finishLevel(5, 2);
    runUntilInterlude(400);
    EXPECT_EQ(game->score(), scoreAtStart) << "the failed level's points are lost";
    EXPECT_EQ(game->level(), -1) << "the interlude replays the level";
}

}  // namespace
}  // namespace quenby
