/*
 * Drives a World through update() and draw() and judges it by what its actors record. Logging
 * sprites append entries such as "a.move" to one shared vector, and the tests compare its order or
 * count its entries. Created actors stay pending until flushPending() or an update files them, so
 * tests set group and position first and update afterwards. Reference counts and destructor
 * counters show who owns an actor. A new world swallows its first update, which the fixture spends
 * in its constructor and the plain tests must allow for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world.h"
#include "engine_helpers.h"

namespace quenby {
namespace {

using testing::LoggingSprite;
using testing::solid;

// A world that is past its first, swallowed update.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() : picture(solid(4, 4)) { world.update(); }

    // The world owns the sprite; the reference returned stays good only while the world keeps it.
    // Group and position are set while the sprite is still pending, so it is filed under the right
    // group and depth.
    LoggingSprite& sprite(const std::string& name, int group, float x, float y) {
        auto& s = world.create<LoggingSprite>(log, name);
        s.setImage(*picture);
        s.group = group;
        s.setPosition(x, y, 0);
        return s;
    }
    // Matches whole entries, counted since the log was last cleared, so the result adds up over
    // several updates.
    int countOf(const std::string& entry) const {
        return int(std::count(log.begin(), log.end(), entry));
    }

    // Declared before the world and so destroyed after it, because the sprites in the world write
    // to this log.
    std::vector<std::string> log;
    std::unique_ptr<Surface> picture;
    World world;
};

TEST(WorldFreezeTest, FreezeSwallowsNPlusOneUpdates) {
    for (int n : {0, 1, 2, 50}) {
        World world;
        std::vector<std::string> log;
        world.create<LoggingSprite>(log, "s");
        world.update();  // a new world starts frozen with 0 ticks
        ASSERT_FALSE(world.frozen());
        // Brings the sprite into the scene before the count starts. Once its entries are cleared,
        // an empty log means that an update was swallowed.
        world.update();
        log.clear();
        world.freeze(n);
        int swallowed = 0;
        // The update that finally logs something is not counted: freeze(2) gives three silent
        // updates and ends on the fourth. The limit of 1000 ends the loop if the world never
        // thaws.
        while (log.empty() && swallowed < 1000) {
            world.update();
            if (log.empty()) ++swallowed;
        }
        EXPECT_EQ(swallowed, n + 1) << n;
    }
}

TEST(WorldFreezeTest, FrozenIsClearedByTheLastSwallowedUpdate) {
    World world;
    world.freeze(2);
    EXPECT_TRUE(world.frozen());
    world.update();
    world.update();
    EXPECT_TRUE(world.frozen());
    world.update();
    EXPECT_FALSE(world.frozen());
    world.freeze(-5);  // counts as 0
    world.update();
    EXPECT_FALSE(world.frozen());
}

// Move and animate run as a pair for one actor before the next actor gets its turn, while think
// waits until all hits have been delivered. A think() can therefore rely on the hits of its own
// tick.
TEST_F(WorldTest, UpdateOrderIsMoveAnimateThenCollisionsThenThink) {
    world.enableCollision(1, 2);
    sprite("a", 1, 10, 10).setPosition(10, 10, 1);  // in front of b in list order
    sprite("b", 2, 12, 12);
    world.update();
    // Group 1 is the outer loop: the sprite of the inner group hears first.
    EXPECT_EQ(log, (std::vector<std::string>{"a.move", "a.animate", "b.move", "b.animate",
                                             "b.hit(a)", "a.hit(b)", "a.think", "b.think"}));
}

TEST_F(WorldTest, PendingActorsWaitForTheNextUpdate) {
    class Spawner : public Sprite {
    public:
        Spawner(World& world, std::vector<std::string>& log) : world_(world), log_(log) {}
        // Adds an actor while the world is in the middle of an update. The flag limits this to
        // one, or the second update would leave another actor pending.
        void think() override {
            if (!spawned_) world_.create<LoggingSprite>(log_, "late");
            spawned_ = true;
        }

    private:
        World& world_;
        std::vector<std::string>& log_;
        bool spawned_ = false;
    };
    world.create<Spawner>(world, log);
    world.update();  // the spawner comes in and adds "late" from its think
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(world.pendingActors().count(), 1);
    // Drawing does not bring pending actors in; that takes an update or a flush.
    world.draw();
    EXPECT_TRUE(log.empty());
    world.update();
    EXPECT_EQ(log, (std::vector<std::string>{"late.move", "late.animate", "late.think"}));
}

TEST_F(WorldTest, FlushPendingFilesByDepthAndByCategoryAndGroup) {
    auto& a = sprite("a", 3, 0, 0);
    a.setPosition(0, 0, 5);
    auto& plain = world.create<Actor>();
    plain.group = 3;
    EXPECT_EQ(world.count(1, 3), 0);
    world.flushPending();
    EXPECT_EQ(world.count(1, 3), 1);
    EXPECT_EQ(world.count(0, 3), 1);
    EXPECT_EQ(world.actors().count(), 2);
    EXPECT_EQ(world.pendingActors().count(), 0);
    // The world holds two references to a filed actor once the pending list has let go of it.
    EXPECT_EQ(a.refCount(), 2);
    EXPECT_EQ(world.first(1, 3), &a);
    EXPECT_EQ(world.next(), nullptr);
}

// next() takes no arguments and depends on the list that the last first() remembered. A first()
// that is out of range must clear that memory, or next() would go on in an older list.
TEST_F(WorldTest, OutOfRangeLookupsGiveNothing) {
    sprite("a", 0, 0, 0);
    world.flushPending();
    EXPECT_EQ(world.count(7, 0), 0);
    EXPECT_EQ(world.count(-1, 0), 0);
    EXPECT_EQ(world.count(0, 16), 0);
    EXPECT_EQ(world.first(0, 16), nullptr);
    EXPECT_EQ(world.next(), nullptr);  // the remembered list was forgotten
    EXPECT_NE(world.first(1, 0), nullptr);
    EXPECT_EQ(world.first(-1, 0), nullptr);
    EXPECT_EQ(world.next(), nullptr);
}

// Group 16 and category 9 lie outside the table, so count() and first() cannot reach these actors.
// The actor list still holds them: they are updated, and removed once dead, like the others.
TEST_F(WorldTest, OutOfRangeActorsLiveOutsideTheTable) {
    auto& stray = sprite("stray", 16, 0, 0);
    auto& odd = world.create<Actor>();
    odd.category = 9;
    world.enableCollision(0, 15);
    world.enableCollision(-1, 3);
    world.enableCollision(3, 16);
    EXPECT_FALSE(world.collisionEnabled(3, 16));
    world.update();
    EXPECT_EQ(world.actors().count(), 2);
    for (int c = 0; c < World::kCategories; ++c) {
        for (int g = 0; g < World::kGroups; ++g) EXPECT_EQ(world.count(c, g), 0);
    }
    EXPECT_EQ(countOf("stray.think"), 1);
    stray.dead = true;
    odd.dead = true;
    world.update();
    EXPECT_EQ(world.actors().count(), 0);
}

// Within one group the pass meets a pair in both orders, and each meeting tells both sprites. Two
// different groups meet once, even when enabled with the higher number first.
TEST_F(WorldTest, DifferentGroupsCollideOnceSameGroupTwice) {
    world.enableCollision(5, 3);
    world.enableCollision(1, 1);
    sprite("g3", 3, 10, 10);
    sprite("g5", 5, 11, 11);
    sprite("g1a", 1, 100, 100);
    sprite("g1b", 1, 101, 101);
    world.update();
    EXPECT_EQ(countOf("g3.hit(g5)"), 1);
    EXPECT_EQ(countOf("g5.hit(g3)"), 1);
    EXPECT_EQ(countOf("g1a.hit(g1b)"), 2);
    EXPECT_EQ(countOf("g1b.hit(g1a)"), 2);
    // Four sprites log move, animate and think, which makes 12; the mixed pair adds 2 hits and the
    // pair in group 1 adds 4, so 18 in all.
    EXPECT_EQ(log.size(), 4u * 3 + 6);
}

TEST_F(WorldTest, CollisionMatrixIsSymmetric) {
    world.enableCollision(3, 5);
    EXPECT_TRUE(world.collisionEnabled(5, 3));
    EXPECT_TRUE(world.collisionEnabled(3, 5));
    EXPECT_FALSE(world.collisionEnabled(3, 3));
    EXPECT_FALSE(world.collisionEnabled(5, 5));
}

// Each sprite fails a different condition: "far" does not overlap, "other" is not in the matrix,
// and b is at first not collidable. One unwilling partner is enough to spare both.
TEST_F(WorldTest, PairsNeedTheMatrixBothCollidableAndOverlap) {
    world.enableCollision(2, 4);
    auto& a = sprite("a", 2, 10, 10);
    auto& b = sprite("b", 4, 12, 10);
    sprite("far", 4, 200, 10);
    sprite("other", 6, 10, 10);  // group 6 pairs with nothing
    b.collidable = false;
    world.update();
    EXPECT_FALSE(a.wasHit);
    EXPECT_FALSE(b.wasHit);
    b.collidable = true;
    world.update();
    EXPECT_TRUE(a.wasHit);
    EXPECT_TRUE(b.wasHit);
    EXPECT_TRUE(a.wasHitBy(4));
    EXPECT_EQ(countOf("a.hit(b)"), 1);
    EXPECT_EQ(countOf("a.hit(far)"), 0);
    EXPECT_EQ(countOf("a.hit(other)"), 0);
}

// The mask has one bit for each group that hit, so group 7 gives 1 << 7 = 128 in the first think.
// By the second think the next animate has cleared it and the other sprite has moved away, which
// leaves 0.
TEST_F(WorldTest, HitGroupsLastFromTheCollisionPassToTheNextAnimate) {
    class Watcher : public Sprite {
    public:
        void think() override {
            seen.push_back(hitGroups());
            Sprite::think();
        }
        std::vector<std::uint32_t> seen;
    };
    world.enableCollision(0, 7);
    auto& w = world.create<Watcher>();
    w.setImage(*picture);
    w.setPosition(0, 0, 0);
    auto& other = sprite("o", 7, 1, 1);
    world.update();
    other.setPosition(300, 300, 0);
    world.update();
    EXPECT_EQ(w.seen, (std::vector<std::uint32_t>{1u << 7, 0}));
    EXPECT_TRUE(w.wasHit);  // the engine never clears it
}

// Category is a public field that decides only where an actor is filed; it must not be taken as
// proof that the actor is a Sprite.
TEST_F(WorldTest, OnlySpritesCollide) {
    world.enableCollision(0, 0);
    auto& a = world.create<ImageActor>();
    a.category = 1;  // filed with the sprites, but not one
    a.collidable = true;
    a.setPosition(10, 10, 0);
    auto& s = sprite("s", 0, 10, 10);
    world.update();
    EXPECT_FALSE(s.wasHit);
}

// The collision pass does not look at the dead flag, so both hits arrive whichever partner comes
// first. Hit handlers must expect further calls after they have marked their actor dead.
TEST_F(WorldTest, DyingInACollisionStillCollidesForTheRestOfThePass) {
    world.enableCollision(1, 2);
    auto& a = sprite("a", 1, 10, 10);
    a.dieOnHit = true;
    sprite("b", 2, 11, 10);
    sprite("c", 2, 12, 10);
    world.update();
    EXPECT_EQ(countOf("a.hit(b)"), 1);
    EXPECT_EQ(countOf("a.hit(c)"), 1);
    EXPECT_TRUE(a.dead);
    world.draw();
    EXPECT_EQ(countOf("a.draw"), 0);  // dead after the same tick's think
    EXPECT_EQ(countOf("b.draw"), 1);
}

// Setting dead only marks the actor. Until the next update, code that walks first() and next() or
// uses count() still meets it, though draw() already skips it.
TEST_F(WorldTest, DeadActorsStayListedUntilTheNextUpdate) {
    auto& a = sprite("a", 3, 0, 0);
    sprite("b", 3, 0, 0);
    world.update();
    a.dead = true;  // as the game's tick does
    EXPECT_EQ(world.count(1, 3), 2);
    EXPECT_EQ(world.first(1, 3), &a);
    world.draw();
    EXPECT_EQ(countOf("a.draw"), 0);
    world.update();
    EXPECT_EQ(world.count(1, 3), 1);
    EXPECT_EQ(world.actors().count(), 1);
}

// Drawing runs from the greatest depth to the smallest, so later entries cover earlier ones. Three
// rounds show that repeated sorting does not shuffle actors of equal depth.
TEST_F(WorldTest, EqualDepthKeepsOrderAndNewcomersGoBehind) {
    sprite("old1", 0, 0, 0);
    sprite("old2", 0, 0, 0);
    world.update();
    sprite("new", 0, 0, 0);
    auto& back = sprite("back", 0, 0, 0);
    back.setPosition(0, 0, 50);
    world.update();
    for (int round = 0; round < 3; ++round) {
        log.clear();
        world.draw();
        EXPECT_EQ(log,
                  (std::vector<std::string>{"back.draw", "new.draw", "old2.draw", "old1.draw"}));
    }
}

TEST_F(WorldTest, DrawSortsActorsWhoseDepthChanged) {
    auto& a = sprite("a", 0, 0, 0);
    sprite("b", 0, 0, 0);
    world.update();
    world.draw();
    ASSERT_EQ(log.back(), "a.draw");  // b came in before a
    a.setPosition(0, 0, 10);
    log.clear();
    // No update lies between the move and this call, so draw() itself must restore the depth
    // order.
    world.draw();
    EXPECT_EQ(log, (std::vector<std::string>{"a.draw", "b.draw"}));
}

TEST_F(WorldTest, ResetKeepsOnlyTheKeptActors) {
    int destroyed = 0;
    class Counted : public Sprite {
    public:
        explicit Counted(int& destroyed) : destroyed_(destroyed) {}
        ~Counted() override { ++destroyed_; }
        int& destroyed_;
    };
    auto& kept = world.createKept<Counted>(destroyed);
    kept.group = 4;
    world.create<Counted>(destroyed);
    world.update();
    world.create<Counted>(destroyed);  // still pending
    kept.dead = true;
    // Drops the filed and the pending plain actor, which makes 2 destroyed, and leaves the kept
    // one in the scene although it is dead.
    world.reset();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(world.actors().count(), 1);
    EXPECT_EQ(world.count(1, 4), 1);
    EXPECT_EQ(world.pendingActors().count(), 0);
    // Two references come from the scene, as for any filed actor, and the third from the list of
    // kept actors. That third one keeps it alive when the next update takes it out of the scene.
    EXPECT_EQ(kept.refCount(), 3);
    world.update();  // the dead kept actor is removed from the scene again
    EXPECT_EQ(world.actors().count(), 0);
    EXPECT_EQ(destroyed, 2);
    world.reset();  // and put back
    EXPECT_EQ(world.actors().count(), 1);
    EXPECT_EQ(world.keptActors().count(), 1);
}

TEST(WorldLifetimeTest, DestroyingTheWorldDestroysItsActorsOnly) {
    int destroyed = 0;
    class Counted : public Actor {
    public:
        explicit Counted(int& destroyed) : destroyed_(destroyed) {}
        ~Counted() override { ++destroyed_; }
        int& destroyed_;
    };
    // Lives on the stack and outlasts the world, which may refer to it through add() but must not
    // delete it.
    Counted mine(destroyed);
    {
        World world;
        world.create<Counted>(destroyed);
        world.createKept<Counted>(destroyed);
        world.add(mine);
        world.update();
        // The first update is swallowed; this one files the three actors. The one created next is
        // still pending when the world goes, so both states are covered.
        world.update();
        world.create<Counted>(destroyed);
    }
    // The filed, the kept and the pending actor make 3. The world only gives back its references
    // to "mine".
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(mine.refCount(), 0);
}

}  // namespace
}  // namespace quenby
