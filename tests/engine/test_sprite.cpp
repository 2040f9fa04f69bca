/*
 * Exercises a sprite's movement, frame cycling, ageing and chaining, mostly by calling the
 * per-tick methods by hand and reading the state afterwards. Velocity is applied by move, age and
 * death are handled by think, and animate both steps frames and carries attached sprites. Chained
 * sprites hold links to each other in both directions, and the root, the one with nothing before
 * it, places the others. The chain tests therefore check both directions of a link after
 * attaching, moving or destroying a member.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/sprite.h"
#include "engine_helpers.h"

namespace quenby {
namespace {

using testing::fillNumbered;

TEST(SpriteTest, ConstructorsSetCategoryCollidableAndFrameRange) {
    ImageList list;
    fillNumbered(list, 5);
    Sprite framed(list);
    EXPECT_EQ(framed.category, 1);
    EXPECT_TRUE(framed.collidable);
    EXPECT_EQ(framed.firstFrame(), 0);
    EXPECT_EQ(framed.lastFrame(), 4);
    EXPECT_EQ(framed.frame(), 0);
    EXPECT_EQ(framed.frameTick(), 0);
    EXPECT_EQ(framed.image(), list.frame(0));
    EXPECT_EQ(framed.position(), (Vec3{100, 100, 100}));
    Sprite blank;
    EXPECT_EQ(blank.lastFrame(), 0);
    EXPECT_TRUE(blank.ownsImage());
    EXPECT_FALSE(blank.animating());
    EXPECT_FALSE(blank.wasHit);
    EXPECT_FALSE(blank.dieOnHit);
}

TEST(SpriteTest, MoveAddsTheVelocity) {
    Sprite s;
    s.setPosition(1, 2, 3);
    s.velocity = {0.5f, -1.25f, 2};
    s.move();
    s.move();
    EXPECT_EQ(s.position(), (Vec3{2, -0.5f, 7}));
    // Two steps of -1.25 from 2 give -0.5, which is cut towards zero to pixel 0; rounding down
    // would give -1.
    EXPECT_EQ(s.pixelY(), 0);
}

TEST(SpriteTest, FrameDelayHoldsEachFrameAndTheRangeWraps) {
    ImageList list;
    fillNumbered(list, 8);
    Sprite s(list);
    s.setFrameRange(4, 6);
    EXPECT_EQ(s.frame(), 4);  // frame 0 of range (0, 7) is offset 0 of (4, 6)
    // A delay of 2 means three calls for each frame: two only raise the tick, and the third steps.
    // The first step comes on the third call, and 6 wraps to 4.
    s.setFrameDelay(2);
    s.setAnimating(true);
    std::vector<int> shown;
    for (int tick = 0; tick < 10; ++tick) {
        s.animate();
        shown.push_back(s.image()->width() - 1);
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 4, 5, 5, 5, 6, 6, 6, 4, 4}));
}

TEST(SpriteTest, AnimationNeedsTheFlag) {
    ImageList list;
    fillNumbered(list, 3);
    Sprite s(list);
    for (int tick = 0; tick < 5; ++tick) s.animate();
    EXPECT_EQ(s.frame(), 0);
    // Without the flag the tick stands still too, so switching animation on later starts a full
    // delay.
    EXPECT_EQ(s.frameTick(), 0);
}

struct RangeCase {
    int fromFirst, fromLast, fromFrame;
    int toFirst, toLast;
    int expectedFrame;
};

// The offset from the first frame is carried over if it fits the new range, otherwise the new
// first frame is taken. Frame 5 of 4 to 7 has offset 1 and becomes 12 + 1 = 13.
TEST(SpriteTest, SetFrameRangeKeepsThePhase) {
    const RangeCase cases[] = {
        {4, 7, 5, 12, 15, 13},  // same length: same phase
        {4, 7, 7, 10, 11, 10},  // offset 3 does not fit a range of two
        {4, 7, 6, 0, 2, 2},     // offset 2 fits exactly
        {0, 0, 0, 3, 3, 3},
    };
    ImageList list;
    fillNumbered(list, 16);
    for (const RangeCase& c : cases) {
        Sprite s(list);
        s.setFrameRange(c.fromFirst, c.fromLast);
        // The loop below steps to the starting frame, so fromFrame must lie inside the first range
        // or it would never end.
        s.setAnimating(true);
        while (s.frame() != c.fromFrame) s.animate();
        s.setFrameRange(c.toFirst, c.toLast);
        EXPECT_EQ(s.frame(), c.expectedFrame) << c.toFirst << ".." << c.toLast;
        // The image changes together with the range, without waiting for the next animate.
        EXPECT_EQ(s.image()->width(), c.expectedFrame + 1);
    }
}

TEST(SpriteTest, SetFrameRangeWithTheCurrentRangeChangesNothing) {
    ImageList list;
    fillNumbered(list, 8);
    Sprite s(list);
    s.setFrameDelay(3);
    s.setAnimating(true);
    // With a delay of 3 the fourth call steps to frame 1, and the last two raise the tick to 2.
    for (int i = 0; i < 6; ++i) s.animate();  // frame 1, tick 2
    ASSERT_EQ(s.frame(), 1);
    ASSERT_EQ(s.frameTick(), 2);
    // A caller may set the same range every tick; resetting the tick here would keep the delay
    // from ever running out.
    s.setFrameRange(0, 7);
    EXPECT_EQ(s.frame(), 1);
    EXPECT_EQ(s.frameTick(), 2);
}

TEST(SpriteTest, ThinkAgesThenDiesOnHit) {
    Sprite s;
    s.wasHit = true;
    // A hit alone is not deadly: it takes both flags, and the age goes up in any case.
    s.think();
    EXPECT_FALSE(s.dead);  // dieOnHit not set
    EXPECT_EQ(s.age(), 1u);
    s.dieOnHit = true;
    s.think();
    EXPECT_TRUE(s.dead);
    Sprite old;
    // A lifetime of 0 is used up by the first think.
    old.setLifetime(0);
    old.think();
    EXPECT_TRUE(old.dead);
}

TEST(SpriteTest, TheRootCarriesTheChainAtEachOwnOffset) {
    Sprite root, a, b;
    root.attach(a, {1, 2, 3});
    a.attach(b, {10, 20, 30});
    root.setPosition(100, 50, -5);
    // Setting the root's position does not move the members; they follow when the root animates.
    // Each gets the root's position plus its own offset, so b's z is -5 + 30 = 25.
    root.animate();
    EXPECT_EQ(a.position(), (Vec3{101, 52, -2}));
    EXPECT_EQ(b.position(), (Vec3{110, 70, 25}));  // offsets do not add up
    // Only the root carries: animating a member moves nothing.
    root.setPosition(0, 0, 0);
    a.animate();
    EXPECT_EQ(b.position(), (Vec3{110, 70, 25}));
}

TEST(SpriteTest, AttachInsertsRightBehind) {
    Sprite root, a, b;
    root.attach(a, {});
    root.attach(b, {});
    // The second sprite attached goes between the root and the first, giving root, b, a.
    EXPECT_EQ(root.chainNext(), &b);
    EXPECT_EQ(b.chainNext(), &a);
    EXPECT_EQ(a.chainPrev(), &b);
    EXPECT_EQ(b.chainPrev(), &root);
    EXPECT_EQ(root.chainPrev(), nullptr);
}

TEST(SpriteTest, OnlyTheRootStepsFrames) {
    ImageList list;
    fillNumbered(list, 4);
    Sprite root(list), child(list);
    root.attach(child, {});
    // The child's own flag is on, so only its place behind the root keeps the frame at 0.
    child.setAnimating(true);
    child.animate();
    EXPECT_EQ(child.frame(), 0);
}

TEST(SpriteTest, DestroyingTheMiddleOfAChainSplitsIt) {
    Sprite root, third;
    {
        // This sprite is destroyed at the closing brace and must clear the links of both
        // neighbours, or the later animate would follow a pointer to a dead sprite.
        Sprite middle;
        root.attach(middle, {});
        middle.attach(third, {5, 5, 5});
    }
    EXPECT_EQ(root.chainNext(), nullptr);
    EXPECT_EQ(third.chainPrev(), nullptr);  // a root now
    third.setPosition(1, 1, 1);
    root.setPosition(50, 50, 50);
    root.animate();
    // Had third still been carried, its offset would have put it at 55 on each axis.
    EXPECT_EQ(third.position(), (Vec3{1, 1, 1}));
}

TEST(SpriteTest, AttachNeverMakesALoop) {
    Sprite root, a, b;
    root.attach(a, {});
    a.attach(b, {});
    // Each of these three calls must leave the links as they are. A loop would keep a walk along
    // the chain from ending.
    b.attach(a, {});     // a is already in the chain
    b.attach(root, {});  // so is the root
    root.attach(root, {});
    EXPECT_EQ(root.chainNext(), &a);
    EXPECT_EQ(a.chainNext(), &b);
    EXPECT_EQ(b.chainNext(), nullptr);
    EXPECT_EQ(root.chainPrev(), nullptr);
    root.animate();  // terminates
}

TEST(SpriteTest, AttachingAMemberOfAnotherChainCutsItsOldLinks) {
    Sprite other, moved, tail, root, next;
    other.attach(moved, {});
    moved.attach(tail, {});
    root.attach(next, {});
    root.attach(moved, {});  // moved goes between root and next; tail is left behind
    EXPECT_EQ(other.chainNext(), nullptr);
    EXPECT_EQ(tail.chainPrev(), nullptr);
    EXPECT_EQ(root.chainNext(), &moved);
    EXPECT_EQ(moved.chainNext(), &next);
    EXPECT_EQ(next.chainPrev(), &moved);
}

TEST(SpriteTest, AChildWithATailBringsItAlongBehindALastSprite) {
    Sprite root, child, tail;
    child.attach(tail, {});
    // Nothing stands behind root yet, so child can keep its link to tail and the three form one
    // chain.
    root.attach(child, {});
    EXPECT_EQ(root.chainNext(), &child);
    EXPECT_EQ(child.chainNext(), &tail);
    EXPECT_EQ(tail.chainPrev(), &child);
}

}  // namespace
}  // namespace quenby
