#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "engine/guarded_counter.h"
#include "engine/sprite.h"
#include "runner/play_session.h"
#include "track_passage.h"

namespace quenby {
namespace {

// A fixed obstacle's picture placed on the track: a barrier or a figure.
struct Block {
    float x, y;
    bool figure;
};
using Blocks = std::vector<Block>;

// A barrier with the worker figure beside it, as the level builder places
// them: the figure 60 pixels to one side (+1 right, -1 left), both at the
// barrier's height.
Blocks roadworks(int column, float y, int side) {
    float x = float(column * kTileWidth);
    return {{x, y, false}, {x + 60.0f * float(side), y, true}};
}

// Barriers stacked from one height to another: a wall across that part of
// the road.
Blocks wall(float x, float fromY, float toY) {
    Blocks blocks;
    for (float y = fromY; y <= toY; y += 30) blocks.push_back({x, y, false});
    return blocks;
}

Blocks operator+(Blocks a, const Blocks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TrackPassageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayOptions options;
        options.quiet = true;
        options.draw = false;
        session = std::make_unique<PlaySession>(options);
    }

    Game& game() { return session->game(); }

    // A fresh track for the level index, its own fixed obstacles removed;
    // keeps the pictures of a barrier and a figure from one the game placed.
    void buildEmptyTrack(int level) {
        for (std::uint32_t seed = 1; seed < 50 && !(barrier && figure); ++seed) {
            game().seedRandom(seed);
            game().levelCounter().set(kCounterBias + level);
            game().buildLevel();
            for (Sprite* s : fixedObstacles()) {
                bool isBarrier = int(s->position().x) % kTileWidth == 0;
                (isBarrier ? barrier : figure) = s->image();
            }
        }
        ASSERT_TRUE(barrier && figure);
        for (Sprite* s : fixedObstacles()) s->dead = true;
    }

    void place(const Block& block) {
        Sprite& s = game().playWorld().create<Sprite>(block.figure ? *figure : *barrier);
        s.group = GroupFixedObstacle;
        s.setPixelCollision(true);
        s.setPosition(block.x, block.y, -block.y);
    }

    std::vector<Sprite*> fixedObstacles() {
        std::vector<Sprite*> found;
        game().playWorld().pendingActors().forEach([&](Actor& a) {
            if (a.group == GroupFixedObstacle && !a.dead) found.push_back(static_cast<Sprite*>(&a));
        });
        return found;
    }

    std::unique_ptr<PlaySession> session;
    Surface* barrier = nullptr;
    Surface* figure = nullptr;
};

struct PassageCase {
    const char* name;
    int level;  // sets the speed: 3 at level 0, 6 at level 5, 9 at level 11
    Blocks blocks;
    bool passable;
};

void PrintTo(const PassageCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackPassageCases : public TrackPassageTest,
                          public ::testing::WithParamInterface<PassageCase> {};

TEST_P(TrackPassageCases, FindsTheWayPastFixedObstaclesOrTheWall) {
    const PassageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(buildEmptyTrack(c.level));
    for (const Block& block : c.blocks) place(block);
    TrackPassage passage(game());
    if (c.passable) {
        EXPECT_EQ(passage.firstWall(), -1);
    } else {
        // The wall lies where the car meets the blocks.
        EXPECT_GT(passage.firstWall(), int(c.blocks.front().x) - 150);
        EXPECT_LT(passage.firstWall(), int(c.blocks.back().x) + 100);
    }
}

// Two roadworks two columns apart (the closest the builder places them)
// whose figures face each other leave 66 pixels between the figures, less
// than the car's 88: the car must pass both on one side, which the heights
// 109 and 181 forbid. Facing away, the 148 pixels between the barriers let
// it change sides. Between a wall with a gap at the bottom and one with a
// gap at the top, some 60 pixels of track apart, the car climbs some 80
// pixels in about 27 ticks while the track goes by at no less than
// speed − 3 pixels a tick: fine at speed 4, too fast at speed 9.
INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackPassageCases,
    ::testing::Values(
        PassageCase{"OpenRoad", 0, {}, true},
        PassageCase{"OneRoadworksMidRoad", 0, roadworks(30, 150, 1), true},
        PassageCase{"FacingFiguresLowThenHigh", 0, roadworks(30, 109, 1) + roadworks(32, 181, -1),
                    false},
        PassageCase{"FacingFiguresLowThenHighFast", 5,
                    roadworks(30, 109, 1) + roadworks(32, 181, -1), false},
        PassageCase{"FiguresAwayLowThenHigh", 0, roadworks(30, 109, -1) + roadworks(32, 181, 1),
                    true},
        PassageCase{"ClimbStandingStill", 0, wall(3150, 60, 150) + wall(3360, 150, 240), true},
        PassageCase{"ClimbAtSpeedFour", 1, wall(3150, 60, 150) + wall(3360, 150, 240), true},
        PassageCase{"ClimbAtSpeedNine", 11, wall(3150, 60, 150) + wall(3360, 150, 240), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenby
