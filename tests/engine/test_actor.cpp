/*
 * Pins down how an Actor turns float positions into pixels, ages until it dies, and remembers the
 * groups that hit it. The tests use actors on the stack, with no list or world, and call think,
 * onCollision and animate by hand. think advances the age and sets dead once the age has passed
 * the lifetime; onCollision gathers group bits, which stay until animate clears them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/actor.h"
#include "gfx/screen_surface.h"

namespace quenby {
namespace {

struct TruncationCase {
    float value;
    int pixel;
};

// NaN and values beyond int's range are undefined in a plain float-to-int cast, so the table fixes
// them: NaN gives 0 and the large ones stop at the int limits. Truncation differs from rounding
// down at -1.7, which gives -1, not -2.
TEST(ActorTest, PositionsTruncateTowardZero) {
    const TruncationCase cases[] = {
        {-0.5f, 0},
        {0.4f, 0},
        {-1.7f, -1},
        {2.9f, 2},
        {-2.0f, -2},
        {0.0f, 0},
        {-0.0f, 0},
        {1e10f, 2147483647},
        {-1e10f, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 2147483647},
    };
    for (const TruncationCase& c : cases) {
        Actor a;
        a.setPosition(c.value, c.value, c.value);
        EXPECT_EQ(a.pixelX(), c.pixel) << c.value;
        EXPECT_EQ(a.pixelY(), c.pixel) << c.value;
        EXPECT_EQ(a.pixelZ(), c.pixel) << c.value;
        EXPECT_EQ(truncateToPixel(c.value), c.pixel) << c.value;
    }
}

TEST(ActorTest, EveryPositionChangeRefreshesAllThreeCopies) {
    Actor a;
    a.setPosition(1.5f, 2.5f, 3.5f);
    a.setPositionXY(-4.9f, 5.9f);
    EXPECT_EQ(a.position(), (Vec3{-4.9f, 5.9f, 3.5f}));
    EXPECT_EQ(a.pixelX(), -4);
    EXPECT_EQ(a.pixelY(), 5);
    EXPECT_EQ(a.pixelZ(), 3);
    // The step is added to the float, not to the pixel: y goes from 5.9 to 6.1 and shows 6, where
    // 5 + 0.2 would still show 5.
    a.moveBy(0.2f, 0.2f, -4.0f);
    EXPECT_EQ(a.pixelX(), -4);  // -4.7
    EXPECT_EQ(a.pixelY(), 6);   // 6.1
    EXPECT_EQ(a.pixelZ(), 0);   // -0.5
    // x becomes -4.7 + 10 = 5.3 and y becomes 6.1 - 10 = -3.9, cut to 5 and -3.
    a.moveByXY(10.0f, -10.0f);
    EXPECT_EQ(a.pixelX(), 5);
    EXPECT_EQ(a.pixelY(), -3);
    EXPECT_FLOAT_EQ(a.position().z, -0.5f);
    a.moveBy(Vec3{0.0f, 0.0f, -1.0f});
    EXPECT_EQ(a.pixelZ(), -1);
}

TEST(ActorTest, Defaults) {
    Actor a;
    EXPECT_EQ(a.category, 0);
    EXPECT_EQ(a.group, 0);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.collidable);
    EXPECT_FALSE(a.dead);
    EXPECT_EQ(a.lifetime(), Actor::kNeverDies);
    EXPECT_EQ(a.age(), 0u);
    EXPECT_EQ(a.hitGroups(), 0u);
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_EQ(a.target, &screen());
    EXPECT_EQ(a.position(), Vec3{});
}

struct LifetimeCase {
    std::uint32_t lifetime;
    int stepsAlive;  // aging steps after which the actor is still alive
};

TEST(ActorTest, SetLifetimeKillsAtTheNPlusFirstAgingStep) {
    const LifetimeCase cases[] = {{0, 0}, {1, 1}, {300, 300}};
    for (const LifetimeCase& c : cases) {
        Actor a;
        a.setLifetime(c.lifetime);
        // With lifetime 1, the first think brings the age to 1, which is not yet past it; the
        // second brings it to 2 and kills.
        for (int i = 0; i < c.stepsAlive; ++i) a.think();
        EXPECT_FALSE(a.dead) << c.lifetime;
        a.think();
        EXPECT_TRUE(a.dead) << c.lifetime;
    }
}

TEST(ActorTest, LifetimeCountsFromTheCurrentAge) {
    Actor a;
    for (int i = 0; i < 10; ++i) a.think();
    a.setLifetime(5);
    EXPECT_EQ(a.lifetime(), 15u);
    for (int i = 0; i < 5; ++i) a.think();
    EXPECT_FALSE(a.dead);
    a.think();
    EXPECT_TRUE(a.dead);
}

TEST(ActorTest, AgeSaturatesOneBelowTheDefaultLifetime) {
    const std::uint32_t cases[][2] = {{0, 1},
                                      {1000, 1001},
                                      {Actor::kMaxAge - 1, Actor::kMaxAge},
                                      {Actor::kMaxAge, Actor::kMaxAge}};
    for (const auto& c : cases) EXPECT_EQ(Actor::nextAge(c[0]), c[1]) << c[0];
    // So the default lifetime, 2^32 - 1, is never passed.
    EXPECT_LT(Actor::nextAge(Actor::kMaxAge), Actor::kNeverDies);
}

TEST(ActorTest, SetLifetimeWrapsModulo2To32) {
    Actor a;
    a.think();
    a.setLifetime(Actor::kMaxAge);  // 1 + (2^32 - 2)
    EXPECT_EQ(a.lifetime(), Actor::kNeverDies);
    a.setLifetime(Actor::kNeverDies);  // 1 + (2^32 - 1) wraps to 0
    EXPECT_EQ(a.lifetime(), 0u);
    // The age goes from 1 to 2, past the wrapped lifetime of 0.
    a.think();
    EXPECT_TRUE(a.dead);
}

TEST(ActorTest, HitGroupsRecordTheOtherGroupUntilAnimate) {
    Actor a, b, c;
    b.group = 3;
    c.group = 15;
    a.onCollision(b);
    a.onCollision(c);
    EXPECT_EQ(a.hitGroups(), (1u << 3) | (1u << 15));
    EXPECT_TRUE(a.wasHitBy(3));
    EXPECT_TRUE(a.wasHitBy(15));
    EXPECT_FALSE(a.wasHitBy(0));
    EXPECT_FALSE(a.wasHitBy(-1));
    EXPECT_FALSE(a.wasHitBy(32));
    a.animate();
    EXPECT_EQ(a.hitGroups(), 0u);
    EXPECT_FALSE(a.wasHitBy(3));
}

TEST(ActorTest, HitGroupBitIsTheGroupModulo32) {
    Actor a, b;
    b.group = 35;
    a.onCollision(b);
    EXPECT_EQ(a.hitGroups(), 1u << 3);
    // In 32-bit arithmetic -1 modulo 32 is 31, so a negative group still lands on a valid bit.
    b.group = -1;
    a.onCollision(b);
    EXPECT_TRUE(a.wasHitBy(31));
}

}  // namespace
}  // namespace quenby
