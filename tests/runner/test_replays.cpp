// Replays played headless: the kept corpus of games ends where it always
// did (a rule changed by accident shows as a replay that no longer does),
// and a game recorded after another in the same session plays alone to the
// same score and picture; a watched game sounds as it did when played.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "audio/music_player.h"
#include "game/game.h"
#include "game/game_constants.h"
#include "game/replay_file.h"
#include "harness/replay_check.h"
#include "platform/key_state.h"
#include "platform/sound_device.h"
#include "testing/recording_midi_device.h"
#include "testing/recording_sound_output.h"

namespace quenby {
namespace {

std::optional<Replay> corpusReplay(const std::string& name) {
    std::ifstream in(std::string(QUENBY_REPLAY_CORPUS) + "/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return readReplay(bytes).replay;
}

struct CorpusGame {
    const char* file;
    std::int32_t score;
    std::uint32_t ticks;
    bool gameOver;
    std::uint64_t frameHash;
};

void PrintTo(const CorpusGame& g, std::ostream* os) {
    *os << g.file;
}

class ReplayCorpus : public ::testing::TestWithParam<CorpusGame> {};

TEST_P(ReplayCorpus, EndsWithItsPinnedScoreTicksAndLastPicture) {
    const CorpusGame& g = GetParam();
    std::optional<Replay> replay = corpusReplay(g.file);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->finalScore, g.score);
    EXPECT_EQ(replay->ticks, g.ticks);
    ReplayOutcome outcome = playReplayHeadless(*replay);
    EXPECT_EQ(outcome.score, g.score);
    EXPECT_EQ(outcome.ticks, g.ticks);
    EXPECT_EQ(outcome.gameOver, g.gameOver);
    EXPECT_EQ(outcome.frameHash, g.frameHash);
    EXPECT_TRUE(outcome.matches(*replay));
}

// Recorded with the runner: the autopilot through five levels; a steered
// game of four crashes; Space hammered until game over.
const CorpusGame kCorpus[] = {
    {"autopilot_five_levels.qcr", 2238, 8784, false, 0x0be0cec054dd09a4},
    {"steered_into_game_over.qcr", 10, 1793, true, 0xdb58ba39f03b39fc},
    {"fire_hammered.qcr", 93, 2995, true, 0x1aec6449fdf450f2},
};

INSTANTIATE_TEST_SUITE_P(Games, ReplayCorpus, ::testing::ValuesIn(kCorpus), [](const auto& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    std::erase(name, '_');
    return name;
});

// What the corpus shows of the game, seen tick by tick.
struct Coverage {
    std::set<int> tunes;  // 0 to 3 the levels' tunes, 4 the victory
    int crashes = 0;
    int levelsWon = 0;
    bool paperCap = false;
    bool canCap = false;
    bool gameOver = false;
};

TEST(ReplayCorpusCoverage, HoldsEveryLevelsTuneTheVictoryCrashesBothCapsAndGameOver) {
    Coverage seen;
    for (const CorpusGame& g : kCorpus) {
        std::optional<Replay> replay = corpusReplay(g.file);
        ASSERT_TRUE(replay);
        int lives = -1;
        bool ending = false;
        playReplayHeadless(*replay, {}, 60, [&](Game& game) {
            for (int i = 0; i < 4; ++i) {
                if (game.currentTune() == &game.tune(i)) seen.tunes.insert(i);
            }
            if (game.currentTune() == &game.victoryTune()) seen.tunes.insert(4);
            if (lives >= 0 && game.lives() < lives) ++seen.crashes;
            lives = game.lives();
            if (game.levelEnding() && !ending && game.currentTune() == &game.victoryTune())
                ++seen.levelsWon;
            ending = game.levelEnding();
            seen.paperCap |= game.playWorld().count(CategorySprite, GroupPaper) == 3;
            seen.canCap |= game.playWorld().count(CategorySprite, GroupCan) == 2;
            seen.gameOver |= game.gameOver;
        });
    }
    EXPECT_EQ(seen.tunes, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_GE(seen.crashes, 8);
    EXPECT_GE(seen.levelsWon, 5);
    EXPECT_TRUE(seen.paperCap);
    EXPECT_TRUE(seen.canCap);
    EXPECT_TRUE(seen.gameOver);
}

// Plays in the headless game until the game in progress has been recorded
// to its end; the picture's hash at that tick.
std::uint64_t playUntilRecorded(HeadlessGame& headless, std::uint32_t holdDownFrom) {
    Game& game = headless.game();
    for (std::uint32_t t = 0; game.recording() && t < 20000; ++t) {
        if (t == holdDownFrom) headless.keys.hold(vk::kDown);
        if (t == holdDownFrom + 40) headless.keys.release(vk::kDown);
        if (t % 7 == 0) headless.keys.tap(vk::kSpace);
        headless.tick();
    }
    return screenHash();
}

// Taps Space until a game is being recorded.
void startGame(HeadlessGame& headless) {
    for (int t = 0; !headless.game().recording() && t < 2000; ++t) {
        if (t % 5 == 0) headless.keys.tap(vk::kSpace);
        headless.tick();
    }
}

TEST(Replays, ASecondGameOfASessionPlaysAloneToItsScoreAndLastPicture) {
    HeadlessGame headless(HeadlessOptions{.seed = 5});
    startGame(headless);
    ASSERT_TRUE(headless.game().recording());
    EXPECT_EQ(headless.game().gameSeed(), 5u);
    playUntilRecorded(headless, 100);
    ASSERT_TRUE(headless.game().lastReplay());
    Replay first = *headless.game().lastReplay();
    EXPECT_TRUE(first.gameOver);

    startGame(headless);
    std::uint32_t secondSeed = headless.game().gameSeed();
    std::uint64_t lastPicture = playUntilRecorded(headless, 300);
    Replay second = *headless.game().lastReplay();
    // The second game drew its own seed and started from what the first left.
    EXPECT_EQ(second.seed, secondSeed);
    EXPECT_NE(second.seed, first.seed);
    EXPECT_NE(second.start, ReplayStart{});
    EXPECT_TRUE(second.gameOver);

    ReplayOutcome outcome = playReplayHeadless(second);
    EXPECT_TRUE(outcome.matches(second));
    EXPECT_EQ(outcome.score, second.finalScore);
    EXPECT_EQ(outcome.frameHash, lastPicture);
}

TEST(Replays, AReplayWhoseHeaderWasChangedDoesNotMatch) {
    std::optional<Replay> replay = corpusReplay("steered_into_game_over.qcr");
    ASSERT_TRUE(replay);
    const struct {
        const char* name;
        void (*edit)(Replay&);
    } edits[] = {
        {"score", [](Replay& r) { r.finalScore += 10; }},
        {"ticks", [](Replay& r) { r.ticks += 1; }},
        {"seed", [](Replay& r) { r.seed += 1; }},
        {"game over", [](Replay& r) { r.gameOver = false; }},
    };
    for (const auto& e : edits) {
        Replay changed = *replay;
        e.edit(changed);
        EXPECT_FALSE(playReplayHeadless(changed).matches(changed)) << e.name;
    }
}

// The keys polled in the next tick, read through the game's controller as
// the game reads them.
bool spaceStarts(HeadlessGame& headless) {
    for (int t = 0; t < 30; ++t) {
        headless.tick();
        if (headless.game().recording()) return true;
    }
    return false;
}

TEST(WatchingAReplay, ShowsItsLabelCountsNoPlayTimeAndGoesBackToTheTitleAtItsEnd) {
    std::optional<Replay> replay = corpusReplay("steered_into_game_over.qcr");
    ASSERT_TRUE(replay);
    HeadlessGame headless;
    Game& game = headless.game();
    headless.tick();
    std::uint32_t playedBefore = playTimeTotal;
    game.watchReplay(*replay, "REPLAY", true);
    headless.tick(5);
    ASSERT_TRUE(game.watching());
    EXPECT_EQ(game.currentWorld(), &game.playWorld());
    std::uint64_t withLabel = screenHash();
    int ticks = 0;
    while (game.watching() && ticks < 3000) {
        headless.tick();
        ++ticks;
    }
    EXPECT_FALSE(game.watching());
    EXPECT_EQ(ticks, 1789);  // the replay's 1793 ticks, four of them played above
    EXPECT_EQ(playTimeTotal, playedBefore);
    EXPECT_FALSE(game.lastReplay());  // nothing of it was recorded
    headless.tick(60);                // the frozen end of the game, then the title
    EXPECT_EQ(game.currentWorld(), &game.introWorld());
    EXPECT_EQ(game.score(), 0);

    // The same replay watched without a label draws other pictures.
    game.watchReplay(*replay);
    headless.tick(5);
    EXPECT_NE(screenHash(), withLabel);
}

TEST(WatchingAReplay, AKeyThatEndsItStartsNoGameUntilItIsLetGoAndPressedAgain) {
    std::optional<Replay> replay = corpusReplay("fire_hammered.qcr");
    ASSERT_TRUE(replay);
    HeadlessGame headless;
    Game& game = headless.game();
    headless.tick();
    game.watchReplay(*replay, "DEMO", true);
    headless.tick(100);
    game.setWatchSpeed(4);
    EXPECT_EQ(game.tickLengthMs(), 10u);
    headless.keys.hold(vk::kSpace);
    game.stopWatching();
    EXPECT_EQ(game.tickLengthMs(), 40u);
    EXPECT_FALSE(spaceStarts(headless));
    headless.keys.release(vk::kSpace);
    headless.tick(3);
    headless.keys.hold(vk::kSpace);
    EXPECT_TRUE(spaceStarts(headless));
}

}  // namespace
}  // namespace quenby

namespace quenby {
namespace {

// What the sound object heard while a game went on: the effects played, in
// order, each as the buffer it was loaded into (a duplicate, which plays an
// effect that is still playing, counts as its original), each tune that
// became the one playing, and whether the MIDI stream ran.
struct Heard {
    std::vector<int> effects;
    std::vector<const MusicPlayer*> tunes;
    bool midiRan = false;
};

class SoundOfReplays : public ::testing::Test {
protected:
    void SetUp() override {
        auto recorder = std::make_unique<RecordingSoundOutput>(22050);
        recorder->setMidiDevice(&midi);
        output = recorder.get();
        soundDevice().attach(std::move(recorder));
    }
    void TearDown() override { soundDevice().release(); }

    // One tick, and what it made heard.
    void tick(HeadlessGame& headless, Heard& heard) {
        std::size_t calls = output->calls().size();
        headless.tick();
        for (std::size_t i = 0; i < output->calls().size(); ++i) {
            const RecordingSoundOutput::Call& call = output->calls()[i];
            if (call.op == RecordingSoundOutput::Op::Duplicate && call.buffer >= 0)
                originals[call.buffer] = originalOf(int(call.value));
            if (i >= calls && call.op == RecordingSoundOutput::Op::Play)
                heard.effects.push_back(originalOf(call.buffer));
        }
        heard.midiRan |= midi.running();
        const MusicPlayer* tune = headless.game().currentTune();
        if (tune && tune->state() == MusicPlayer::State::Playing &&
            (heard.tunes.empty() || heard.tunes.back() != tune))
            heard.tunes.push_back(tune);
    }
    int originalOf(int buffer) const {
        auto found = originals.find(buffer);
        return found == originals.end() ? buffer : found->second;
    }

    std::map<int, int> originals;
    RecordingMidiDevice midi;
    RecordingSoundOutput* output = nullptr;
};

TEST_F(SoundOfReplays, AWatchedGameSoundsAsItDidWhenItWasPlayed) {
    HeadlessGame headless(HeadlessOptions{.seed = 9});
    Game& game = headless.game();
    Heard title;
    for (int t = 0; !game.recording() && t < 200; ++t) {
        if (t % 5 == 0) headless.keys.tap(vk::kSpace);
        tick(headless, title);
    }
    ASSERT_TRUE(game.recording());
    // Played: Space hammered (throws), then down into the edge (crashes).
    Heard played;
    for (std::uint32_t t = 0; game.recording() && t < 20000; ++t) {
        if (t == 150) headless.keys.hold(vk::kDown);
        if (t % 7 == 0) headless.keys.tap(vk::kSpace);
        tick(headless, played);
    }
    headless.keys.releaseAll();
    ASSERT_TRUE(game.lastReplay());
    Replay replay = *game.lastReplay();

    game.watchReplay(replay, "REPLAY", true);
    Heard watched;
    tick(headless, watched);  // the title, from where the replay's game starts
    watched = {};
    while (game.watching() && watched.effects.size() < 100000) tick(headless, watched);

    EXPECT_EQ(watched.effects, played.effects);
    EXPECT_EQ(watched.tunes, played.tunes);
    // Throws and crashes were heard, and the tunes over MIDI.
    EXPECT_GE(played.effects.size(), 20u);
    EXPECT_FALSE(watched.tunes.empty());
    EXPECT_TRUE(played.midiRan);
    EXPECT_TRUE(watched.midiRan);
}

}  // namespace
}  // namespace quenby
