#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/play_session.h"
#include "track_passage.h"

namespace quenby {
namespace {

using End = LevelRecord::End;

// One game the autopilot played from the title screen, with the passage
// check of every track it was given.
struct PlayedGame {
    std::uint32_t seed;
    PlaySummary summary;
    std::vector<int> walls;  // per level built: its first wall, or -1
};

PlayedGame playGame(std::uint32_t seed, int levelEnds, std::uint32_t maxTicks = 25 * 60 * 15) {
    PlayedGame played{seed, {}, {}};
    PlayOptions options;
    options.seed = seed;
    options.levelEnds = levelEnds;
    options.maxTicks = maxTicks;
    options.quiet = true;
    options.draw = false;
    options.levelBuilt = [&](Game& game) {
        played.walls.push_back(TrackPassage(game).firstWall());
    };
    PlaySession session(options);
    played.summary = session.run();
    return played;
}

// A level ends at the latest when the view, which scrolls at the level's
// speed once the car has rolled in, reaches the end of the track.
std::uint32_t longestLevel(int speed) {
    constexpr int kTrackWidth = kDefaultTrackColumns * kTileWidth;
    return std::uint32_t(kTrackWidth / speed + 100);
}

std::string describe(const PlayedGame& game, const LevelRecord& level) {
    return "seed " + std::to_string(game.seed) + ", level index " + std::to_string(level.level) +
           " built at tick " + std::to_string(level.builtAt);
}

class AutopilotGames : public ::testing::Test {
protected:
    // Several games of five level ends each, over 20 levels in all.
    static void SetUpTestSuite() {
        for (std::uint32_t seed : {1u, 2u, 3u, 4u}) games().push_back(playGame(seed, 5));
    }
    static std::vector<PlayedGame>& games() {
        static std::vector<PlayedGame> played;
        return played;
    }
};

// Every level ends, won, failed or in a crash, within the time the view
// takes to the school; one whose track has no way past its fixed obstacles
// ends in a crash no further than that wall.
TEST_F(AutopilotGames, EveryLevelEndsInTimeAndEveryGameComesToItsEnd) {
    int levels = 0;
    for (const PlayedGame& game : games()) {
        const PlaySummary& s = game.summary;
        EXPECT_TRUE(s.gameOver || s.levelsWon + s.levelsFailed >= 5) << "seed " << game.seed;
        ASSERT_EQ(s.levels.size(), game.walls.size());
        EXPECT_EQ(int(s.levels.size()), s.levelsBuilt);
        for (size_t i = 0; i < s.levels.size(); ++i) {
            const LevelRecord& level = s.levels[i];
            SCOPED_TRACE(describe(game, level));
            ++levels;
            EXPECT_NE(level.end, End::Unfinished);
            EXPECT_LE(level.endedAt - level.builtAt, longestLevel(level.speed));
            if (game.walls[i] >= 0) {
                EXPECT_EQ(level.end, End::Crash) << "wall at x " << game.walls[i];
                EXPECT_LE(level.carX, float(game.walls[i]));
            }
        }
    }
    EXPECT_GE(levels, 20);
}

TEST_F(AutopilotGames, WinsAFairShareAndCrashesRarely) {
    int won = 0, ends = 0, crashes = 0, levels = 0;
    for (const PlayedGame& game : games()) {
        for (const LevelRecord& level : game.summary.levels) {
            ++levels;
            won += level.end == End::Won;
            ends += level.end == End::Won || level.end == End::Failed;
            crashes += level.end == End::Crash;
        }
    }
    RecordProperty("levels", levels);
    RecordProperty("won", won);
    RecordProperty("crashes", crashes);
    EXPECT_GE(3 * won, ends) << won << " of " << ends << " level ends won";
    EXPECT_LE(4 * crashes, levels) << crashes << " crashes in " << levels << " levels";
}

// The level builder can make a track with no way past its fixed obstacles
// (two roadworks two columns apart, figures facing, see the passage tests);
// the first track of this seed is one. It costs a life at the wall, and the
// same level is built anew on another track.
TEST(AutopilotOnAClosedRoad, CrashesAtTheWallAndGetsANewTrack) {
    constexpr std::uint32_t kClosedRoadSeed = 937;
    PlayedGame game = playGame(kClosedRoadSeed, 1, 500);
    const std::vector<LevelRecord>& levels = game.summary.levels;
    ASSERT_FALSE(game.walls.empty());
    if (game.walls.front() < 0) GTEST_SKIP() << "the first track of this seed has a way through";
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].end, End::Crash);
    EXPECT_LE(levels[0].carX, float(game.walls[0]));
    EXPECT_EQ(levels[1].level, levels[0].level);
    EXPECT_FALSE(game.summary.gameOver);
}

}  // namespace
}  // namespace quenby
