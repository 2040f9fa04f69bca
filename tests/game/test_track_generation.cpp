/*
 * Builds tracks, flushes the world's pending changes and reads back the tile map and the actors.
 * Random tracks are checked for rules that hold for each seed rather than for exact layouts. Some
 * rules reach from one track to the next, so the order of builds matters: the last encounter and
 * teacher columns and the side of the last crossing obstacle carry over. The other tests cover
 * what the level number sets, a build with no lives left and the actors that outlast a rebuild.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "game/encounter.h"
#include "game_fixture.h"

namespace quenby {
namespace {

using testing::GameFixture;

// The legal successors of each bottom-border type.
const std::map<int, std::set<int>> kLegalNext = {
    {0, {0, 1, 5}}, {1, {2, 3, 4}}, {2, {0, 1, 5}}, {3, {2, 4}},
    {4, {2, 3}},    {5, {6, 10}},   {6, {0, 1}},    {10, {6}},
};

struct Placed {
    int group;
    float x, y;
};

class TrackGenerationTest : public GameFixture {
protected:
    // Copies groups and positions out, so the result stays valid when the next build replaces the
    // actors. The flush comes first so that the walk sees the new level.
    std::vector<Placed> buildAndCollect() {
        game->buildLevel();
        game->playWorld().flushPending();
        std::vector<Placed> placed;
        game->playWorld().actors().forEach([&](Actor& a) {
            placed.push_back({a.group, a.position().x, a.position().y});
        });
        return placed;
    }
    int bottom(int c) const { return game->trackMap()->cell(c, 3); }
};

TEST_F(TrackGenerationTest, PropertiesHoldOverManySeeds) {
    const int columns = game->trackColumns();
    const int lastColumnsX = (columns - 5) * kTileWidth;
    const int decorationLimitX = (columns - 7) * kTileWidth;
    // Negative until the first crossing obstacle is seen. It lives outside the seed loop, so the
    // alternation is checked across tracks too.
    int previousObstacleY = -1;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        game->seedRandom(seed);
        // Read before the build, to hold the previous track's last columns for the spacing check
        // below.
        Game::TrackMemory before = Game::trackMemory();
        std::vector<Placed> placed = buildAndCollect();

        const int fixedBottom[6] = {0, 1, 4, 2, 0, 0};
        for (int c = 0; c < 6; ++c) EXPECT_EQ(bottom(c), fixedBottom[c]) << c;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(game->trackMap()->cell(c, 0), 7) << c;
        int top5 = game->trackMap()->cell(5, 0);
        EXPECT_TRUE(top5 == 7 || top5 == 8);
        EXPECT_EQ(game->trackMap()->cell(3, 2), 12);

        // Starting at 6 also checks the step out of the fixed columns. A type missing from the
        // table makes at() throw, which fails the test as well.
        for (int c = 6; c < columns; ++c) {
            ASSERT_TRUE(kLegalNext.at(bottom(c - 1)).count(bottom(c)))
                << bottom(c - 1) << " -> " << bottom(c) << " at " << c;
        }

        std::vector<int> encounterColumns, teacherColumns;
        std::vector<std::pair<float, float>> crossings;
        for (const Placed& p : placed) {
            switch (p.group) {
                case GroupNerd:
                    encounterColumns.push_back(int(p.x - 20) / kTileWidth);
                    // Only the nerd records a column, so an encounter counts once; its girl shares
                    // just the range checks.
                    [[fallthrough]];
                case GroupGirl:
                case GroupTeacher:
                    EXPECT_LT(p.x, lastColumnsX);
                    EXPECT_GE(p.x, 6 * kTileWidth - 25);
                    if (p.group == GroupTeacher)
                        teacherColumns.push_back(int(p.x - 20) / kTileWidth);
                    break;
                case GroupBystander:
                case GroupFixedObstacle:
                    EXPECT_LT(p.x, decorationLimitX);
                    EXPECT_GE(p.x, 6 * kTileWidth - 60);
                    break;
                case GroupCrossingObstacle:
                    crossings.push_back({p.x, p.y});
                    break;
                default:
                    break;
            }
        }
        for (const std::vector<int>* cols : {&encounterColumns, &teacherColumns}) {
            std::vector<int> sorted = *cols;
            std::sort(sorted.begin(), sorted.end());
            // Columns 10 and 14 pass, 10 and 13 do not. With fewer than two columns the loop does
            // not run.
            for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], 4);
        }
        // Across tracks: the first one is not 1 to 3 columns after the
        // previous track's last one.
        auto spacedFrom = [](const std::vector<int>& cols, int last) {
            if (cols.empty()) return true;
            int first = *std::min_element(cols.begin(), cols.end());
            // With a last column of 40, a first one of 41 to 43 fails, while 44 and up, or 40 and
            // below, passes.
            return !(first > last && first - last < 4);
        };
        EXPECT_TRUE(spacedFrom(encounterColumns, before.lastEncounterColumn));
        EXPECT_TRUE(spacedFrom(teacherColumns, before.lastTeacherColumn));
        EXPECT_EQ(game->girlsTotal, int(encounterColumns.size()));

        // Crossing obstacles stand only at type-6 columns, alternating bottom and top.
        std::sort(crossings.begin(), crossings.end());
        for (const auto& [x, y] : crossings) {
            int c = int(x - 15) / kTileWidth;
            EXPECT_EQ(bottom(c), 6);
            EXPECT_EQ(game->trackMap()->cell(c, 0), 9);
            if (previousObstacleY >= 0) {
                EXPECT_EQ(y, previousObstacleY == 315 ? 0 : 315);
            }
            previousObstacleY = int(y);
        }
    }
}

TEST_F(TrackGenerationTest, SpeedAndTuneFollowTheLevel) {
    struct Case {
        int level, speed, tune;
    };
    // The expected values fit speed 3 + (level + 1) / 2 and tune (level + 3) % 4 in whole numbers:
    // level 9 gives 3 + 5 = 8 and 12 % 4 = 0.
    for (Case c : {Case{0, 3, 3}, Case{1, 4, 0}, Case{2, 4, 1}, Case{3, 5, 2}, Case{4, 5, 3},
                   Case{9, 8, 0}}) {
        SCOPED_TRACE(c.level);
        game->levelCounter().set(kCounterBias + c.level);
        game->buildLevel();
        EXPECT_EQ(game->speed(), c.speed);
        EXPECT_EQ(game->currentTune(), &game->tune(c.tune));
    }
}

TEST_F(TrackGenerationTest, NoLivesLeftChangesNothing) {
    game->buildLevel();
    game->playWorld().flushPending();
    // The first build supplies a car to compare with: a second build that went ahead would show as
    // another car or another number of actors.
    Car* car = game->car();
    int actors = game->playWorld().actors().count();
    game->livesCounter().set(kCounterBias + 0);
    game->buildLevel();
    game->playWorld().flushPending();
    EXPECT_EQ(game->car(), car);
    EXPECT_EQ(game->playWorld().actors().count(), actors);
}

TEST_F(TrackGenerationTest, NewLevelKeepsHudCameraMapAndLives) {
    game->buildLevel();
    game->playWorld().flushPending();
    std::set<Actor*> kept;
    game->playWorld().keptActors().forEach([&](Actor& a) { kept.insert(&a); });
    // Without these three checks an empty set would let the loop at the end pass.
    EXPECT_TRUE(kept.count(game->trackMap()));
    EXPECT_TRUE(kept.count(&game->livesCounter()));
    EXPECT_TRUE(kept.count(&game->scoreCounter()));
    game->buildLevel();
    game->playWorld().flushPending();
    std::set<Actor*> present;
    game->playWorld().actors().forEach([&](Actor& a) { present.insert(&a); });
    for (Actor* a : kept) EXPECT_TRUE(present.count(a));
}

}  // namespace
}  // namespace quenby
