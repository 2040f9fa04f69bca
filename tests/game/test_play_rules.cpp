// The rules of play as a player meets them: cans on nerds, girls picked
// up, paper balls on teachers, the limits of what is in flight, crashes,
// lives, the 40 % rule and the level-end bonus. Each scene clears the road
// and puts what it needs in front of the car.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "game/car.h"
#include "game/encounter.h"
#include "game/play_rules.h"
#include "game_fixture.h"
#include "platform/sound_device.h"
#include "testing/recording_midi_device.h"
#include "testing/recording_sound_output.h"

namespace quenby {
namespace {

using testing::GameFixture;

// Resource ids of the sound effects, by their index in the game.
constexpr int kPaperFiredWave = 397, kCrashWave = 398, kCanHitsNerdWave = 399,
              kGirlPickedUpWave = 400, kCanHitsFixedWave = 401, kPaperHitWave = 402,
              kCanThrownWave = 406;

class PlayRulesTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        startGame();
        for (int i = 0; i < 200 && game->car()->position().x < rules::kRollInX; ++i) tick();
        ASSERT_GE(game->car()->position().x, rules::kRollInX);
        clearRoad();
        tick();
        soundsPlayed.clear();
    }

    // Everything on the track leaves but the first encounter, the first
    // crossing obstacle and the first fixed obstacle, which wait far behind
    // the car until a scene moves them.
    void clearRoad() {
        World& world = game->playWorld();
        for (Actor* a = world.first(CategoryActor, GroupEncounter); a; a = world.next()) {
            auto* encounter = static_cast<Encounter*>(a);
            if (!encounter_) {
                encounter_ = encounter;
                continue;
            }
            for (Sprite* s : {encounter->nerd, encounter->girl, encounter->heart}) s->dead = true;
            encounter->dead = true;
        }
        for (int group : {GroupTeacher, GroupBystander}) {
            for (Actor* a = world.first(CategorySprite, group); a; a = world.next()) a->dead = true;
        }
        crosser_ = keepFirst(GroupCrossingObstacle);
        fixed_ = keepFirst(GroupFixedObstacle);
        if (encounter_) {
            for (Sprite* s : {encounter_->nerd, encounter_->girl, encounter_->heart}) park(*s);
        }
    }
    Sprite* keepFirst(int group) {
        World& world = game->playWorld();
        Sprite* kept = nullptr;
        for (Actor* a = world.first(CategorySprite, group); a; a = world.next()) {
            if (kept) {
                a->dead = true;
            } else {
                kept = static_cast<Sprite*>(a);
                park(*kept);
            }
        }
        return kept;
    }
    // Out of every path, and never left behind while parked.
    void park(Sprite& sprite) {
        sprite.setPositionXY(carX() + 2000, 150);
        sprite.velocity = Vec3{game->cameraTarget()->velocity.x, 0, 0};
    }
    // Puts a sprite k ticks along the path of a can thrown now.
    void intoCanPath(Sprite& sprite, int k) {
        float v = float(2 * game->speed() + 2);
        sprite.velocity = Vec3{};
        sprite.setPositionXY(carX() + v * float(k), carY() + rules::kCanDy + v / 3 * float(k));
    }
    float carX() const { return game->car()->position().x; }
    float carY() const { return game->car()->position().y; }
    // Space pressed and let go: the car asks for a paper ball and a can at
    // once.
    void throwBoth() {
        keys.tap(vk::kSpace);
        tick(2);
    }
    // A can thrown at an obstacle put in its path, far enough down the road
    // to stay clear of the car, and out of its way again once the can has
    // landed.
    void throwCanAt(Sprite& target) {
        intoCanPath(target, 20);
        throwBoth();
        for (int i = 0; i < 30 && game->playWorld().count(CategorySprite, GroupCan) > 0; ++i) {
            tick();
        }
        park(target);
        tick();
    }

    Encounter* encounter_ = nullptr;
    Sprite* crosser_ = nullptr;
    Sprite* fixed_ = nullptr;
};

class PlayScenes;

// One scene: what is put on the road and played, and what the player sees
// afterwards.
struct SceneCase {
    std::string name;
    std::function<void(PlayScenes&)> scene;
    int points;
    int sound;
    int charmed;
};

void PrintTo(const SceneCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayScenes : public PlayRulesTest, public ::testing::WithParamInterface<SceneCase> {
public:
    // The fixture's members, for the scenes of the table.
    using PlayRulesTest::carX;
    using PlayRulesTest::carY;
    using PlayRulesTest::crosser_;
    using PlayRulesTest::encounter_;
    using PlayRulesTest::fixed_;
    using PlayRulesTest::game;
    using PlayRulesTest::intoCanPath;
    using PlayRulesTest::throwBoth;
    using PlayRulesTest::throwCanAt;
    using PlayRulesTest::tick;
};

TEST_P(PlayScenes, ScoreAndSoundAsThePlayerMeetsThem) {
    const SceneCase& c = GetParam();
    int before = game->score();
    c.scene(*this);
    EXPECT_EQ(game->score() - before, c.points);
    if (c.sound != 0) EXPECT_GE(played(c.sound), 1);
    EXPECT_EQ(game->girlsCharmed, c.charmed);
    EXPECT_EQ(game->lives(), 4) << "no scene costs a life";
}

// The nerd drinks; he is served once his drinking reaches its last frame.
void serveNerd(PlayScenes& t) {
    ASSERT_NE(t.encounter_, nullptr);
    t.intoCanPath(*t.encounter_->nerd, 6);
    t.throwBoth();
    for (int i = 0; i < 60 && !t.encounter_->served; ++i) t.tick();
    ASSERT_TRUE(t.encounter_->served);
}

// The girl stands where the pick-up zone, behind the car, passes.
void girlOnPickupZone(PlayScenes& t) {
    Sprite& girl = *t.encounter_->girl;
    girl.velocity = Vec3{};
    girl.setPositionXY(t.carX() - 20, t.carY());
    t.tick(3);
}

INSTANTIATE_TEST_SUITE_P(
    Road, PlayScenes,
    ::testing::Values(
        SceneCase{"CanOnANerdScoresTwentyAndFreesHisGirl", serveNerd, 20, kCanHitsNerdWave, 0},
        SceneCase{"TheFreedGirlPickedUpScoresFiftyAndCounts",
                  [](PlayScenes& t) {
                      serveNerd(t);
                      girlOnPickupZone(t);
                  },
                  20 + 50, kGirlPickedUpWave, 1},
        SceneCase{"AGuardedGirlIsNotPickedUp",
                  [](PlayScenes& t) {
                      ASSERT_NE(t.encounter_, nullptr);
                      girlOnPickupZone(t);
                      t.tick(10);
                      EXPECT_FALSE(t.encounter_->done);
                  },
                  0, 0, 0},
        SceneCase{"ASecondCanOnADrinkingNerdScoresNothing",
                  [](PlayScenes& t) {
                      ASSERT_NE(t.encounter_, nullptr);
                      t.intoCanPath(*t.encounter_->nerd, 6);
                      t.throwBoth();
                      for (int i = 0; i < 8 && t.encounter_->nerd->frame() == 0; ++i) t.tick();
                      ASSERT_NE(t.encounter_->nerd->frame(), 0) << "the first can hit";
                      t.tick(4);  // the first can is gone; the nerd drinks
                      t.intoCanPath(*t.encounter_->nerd, 6);
                      t.throwBoth();
                      for (int i = 0; i < 60 && !t.encounter_->served; ++i) t.tick();
                      EXPECT_TRUE(t.encounter_->served);
                  },
                  20, kCanHitsNerdWave, 0},
        SceneCase{"PaperBallKnocksATeacherOver",
                  [](PlayScenes& t) {
                      Sprite& teacher = t.game->playWorld().create<Sprite>(t.game->teacherImages());
                      teacher.setReference(t.game->trackMap());
                      teacher.group = GroupTeacher;
                      teacher.setPixelCollision(true);
                      teacher.setPositionXY(t.carX() + 120,
                                            t.carY() + rules::kPaperDy + rules::kGroundDy);
                      t.throwBoth();
                      for (int i = 0; i < 30 && teacher.velocity.x == 0; ++i) t.tick();
                      EXPECT_GT(teacher.velocity.x, 0) << "knocked over, he slides away";
                      t.tick(2);
                  },
                  10 + 3, kPaperHitWave, 0},
        SceneCase{"CanOnACrossingObstacle",
                  [](PlayScenes& t) {
                      ASSERT_NE(t.crosser_, nullptr);
                      t.throwCanAt(*t.crosser_);
                  },
                  3, kPaperHitWave, 0},
        SceneCase{"CanOnAFixedObstacle",
                  [](PlayScenes& t) {
                      ASSERT_NE(t.fixed_, nullptr);
                      t.throwCanAt(*t.fixed_);
                  },
                  2, kCanHitsFixedWave, 0}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

TEST_F(PlayRulesTest, AtMostThreePaperBallsAndTwoCansFly) {
    for (int i = 0; i < 5; ++i) throwBoth();
    EXPECT_EQ(game->playWorld().count(CategorySprite, GroupPaper), 3);
    EXPECT_EQ(game->playWorld().count(CategorySprite, GroupCan), 2);
    EXPECT_EQ(played(kPaperFiredWave), 3);
    EXPECT_EQ(played(kCanThrownWave), 2);
}

TEST_F(PlayRulesTest, DrivingIntoATeacherScoresTenCostsALifeAndRebuildsTheLevel) {
    Sprite& teacher = game->playWorld().create<Sprite>(game->teacherImages());
    teacher.setReference(game->trackMap());
    teacher.group = GroupTeacher;
    teacher.setPixelCollision(true);
    teacher.setPositionXY(carX() + 45, carY());
    int before = game->score();
    for (int i = 0; i < 20 && !game->playWorld().frozen(); ++i) tick();
    EXPECT_EQ(game->lives(), 3);
    EXPECT_EQ(game->score() - before, 10);
    EXPECT_EQ(played(kCrashWave), 1);
    tick(100 + 1);  // the crash freeze, then the rebuilt level
    EXPECT_LT(game->car()->position().x, rules::kRollInX) << "a new car rolls in again";
    EXPECT_FALSE(game->car()->wasHit);
    EXPECT_EQ(game->level(), 0);
}

TEST_F(PlayRulesTest, ThePickedUpGirlsNerdStaysThreeHundredTicks) {
    ASSERT_NE(encounter_, nullptr);
    Sprite& nerd = *encounter_->nerd;
    intoCanPath(nerd, 6);
    throwBoth();
    for (int i = 0; i < 60 && !encounter_->served; ++i) tick();
    ASSERT_TRUE(encounter_->served);
    Sprite& girl = *encounter_->girl;
    girl.velocity = Vec3{};
    girl.setPositionXY(carX() - 20, carY());
    for (int i = 0; i < 10 && !encounter_->done; ++i) tick();
    ASSERT_TRUE(encounter_->done);
    // 300 ticks from the pick-up, whose own aging step has taken one.
    EXPECT_EQ(nerd.lifetime() - nerd.age(), 299u);
}

TEST_F(PlayRulesTest, AWaitingCrosserOnScreenSetsOffOneTickInThirty) {
    // 40 crossers wait on the screen, well ahead of the car, for 15 ticks:
    // each sets off with a chance of 1 - (29/30)^15, 40 % (16 of them).
    std::vector<Sprite*> crossers;
    for (int i = 0; i < 40; ++i) {
        Sprite& crosser = game->playWorld().create<Sprite>(game->teacherImages());
        crosser.setReference(game->trackMap());
        crosser.group = GroupCrossingObstacle;
        crosser.setPositionXY(carX() + 150 + float(i), 30);
        crossers.push_back(&crosser);
    }
    tick(15);
    int walking = 0;
    for (Sprite* crosser : crossers) walking += crosser->velocity.y != 0 ? 1 : 0;
    EXPECT_GE(walking, 6);
    EXPECT_LE(walking, 28);
    EXPECT_EQ(game->lives(), 4);
}

TEST_F(PlayRulesTest, TheApproachSteersTheCarToTheLaneAt180) {
    float x = float((game->trackColumns() - 2) * kTileWidth - 350 + 10);
    for (float y : {150.0f, 205.0f}) {
        game->car()->setPosition(x, y, -y);
        game->cameraTarget()->setPositionXY(x + 140, game->cameraTarget()->position().y);
        tick(15);
        EXPECT_EQ(game->car()->position().y, 180.0f) << "from " << y;
        EXPECT_EQ(game->lives(), 4);
    }
}

TEST_F(PlayRulesTest, LetGoTheCarRollsBackToSeventyPixelsIntoTheView) {
    auto screenX = [&] { return int(carX() - game->trackMap()->position().x); };
    keys.hold(vk::kRight);
    tick(10);
    keys.release(vk::kRight);
    ASSERT_GT(screenX(), 90) << "pressed on 3 pixels a tick";
    tick(40);
    EXPECT_EQ(screenX(), 70);
    EXPECT_EQ(game->lives(), 4);
}

TEST_F(PlayRulesTest, TheFourthLostLifeEndsTheGame) {
    for (int life = 4; life > 0; --life) {
        ASSERT_EQ(game->lives(), life);
        EXPECT_FALSE(game->gameOver);
        game->car()->wasHit = true;
        tick(100 + 2);
    }
    EXPECT_EQ(game->lives(), 0);
    tick(52);  // game over: 50 frozen ticks, then the interlude
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(game->currentWorld(), &game->adWorld());
}

// A level end with the given share of the girls charmed.
struct LevelEndCase {
    int girls;
    int charmed;
    bool won;
    int paradeGirls;
};

class LevelEnds : public PlayRulesTest, public ::testing::WithParamInterface<LevelEndCase> {};

TEST_P(LevelEnds, WinAboveFortyPercentWithTheBonusOfTheParade) {
    const LevelEndCase& c = GetParam();
    int scoreAtStart = game->score();
    game->scoreCounter().add(kCounterBias + 77);
    game->girlsTotal = c.girls;
    game->girlsCharmed = c.charmed;
    float x = float((game->trackColumns() - 2) * kTileWidth - rules::kLevelEndDistance + 10);
    game->car()->setPosition(x, float(rules::kApproachY), -float(rules::kApproachY));
    game->cameraTarget()->setPositionXY(x + 140, game->cameraTarget()->position().y);
    tick();
    ASSERT_TRUE(game->levelEnding());
    for (int i = 0; i < 400 && game->currentWorld() != &game->adWorld(); ++i) tick();
    ASSERT_EQ(game->currentWorld(), &game->adWorld());
    if (c.won) {
        int bonus = c.paradeGirls * 15 + 100;  // each parade girl, then the logo
        EXPECT_EQ(game->score(), scoreAtStart + 77 + bonus);
        EXPECT_EQ(game->level(), 0);
    } else {
        EXPECT_EQ(game->score(), scoreAtStart) << "a failed level's points are lost";
        EXPECT_EQ(game->level(), -1) << "the interlude replays the level";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shares, LevelEnds,
    ::testing::Values(LevelEndCase{0, 0, false, 0}, LevelEndCase{5, 2, false, 0},
                      LevelEndCase{100, 40, false, 0}, LevelEndCase{100, 41, true, 3},
                      LevelEndCase{7, 3, true, 3}, LevelEndCase{100, 48, true, 3},
                      LevelEndCase{100, 49, true, 4}, LevelEndCase{100, 61, true, 5},
                      LevelEndCase{100, 84, true, 6}, LevelEndCase{100, 85, true, 7},
                      LevelEndCase{100, 97, true, 8}, LevelEndCase{10, 10, true, 8}),
    [](const ::testing::TestParamInfo<LevelEndCase>& info) {
        return std::to_string(info.param.charmed) + "Of" + std::to_string(info.param.girls);
    });

}  // namespace
}  // namespace quenby
