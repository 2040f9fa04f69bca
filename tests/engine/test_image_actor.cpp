/*
 * Pins down how an image actor chooses, places, collides and draws its picture, using small
 * surfaces whose pixels are known in advance. An actor points at the pictures and frame lists
 * passed to it instead of copying them, so they must stay alive while it uses them. Position and
 * hot spot give its boxes, which updateBoxes brings up to date before a test reads them.
 * Collisions are decided by rectangles, or by solid pixels when both actors ask for that and both
 * frames have masks. A seeded random test holds the pixel result against a plain loop, and the
 * drawing tests read pixels back from a target surface.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/image_actor.h"
#include "engine/sprite.h"
#include "engine/tile_map.h"
#include "engine_helpers.h"

namespace quenby {
namespace {

using testing::appendFrame;
using testing::fillNumbered;
using testing::shape;
using testing::solid;

TEST(ImageActorTest, ConstructorsShowTheirImageAt100) {
    ImageActor blank;
    ASSERT_NE(blank.image(), nullptr);
    EXPECT_TRUE(blank.ownsImage());
    EXPECT_EQ(blank.image()->width(), 16);
    EXPECT_EQ(blank.hotSpot(), (Point{8, 8}));
    EXPECT_EQ(blank.position(), (Vec3{100, 100, 100}));
    EXPECT_FALSE(blank.pixelCollision());
    EXPECT_EQ(blank.category, 0);

    auto picture = solid(5, 7);
    picture->anchorX = 2;
    picture->anchorY = 3;
    ImageActor shown(*picture);
    EXPECT_EQ(shown.image(), picture.get());
    EXPECT_FALSE(shown.ownsImage());
    EXPECT_EQ(shown.hotSpot(), (Point{2, 3}));
    // Boxes include their last column and row, so a 5 × 7 picture ends at 4 and 6.
    EXPECT_EQ(shown.boxInFrame(), (Box{0, 0, 4, 6}));

    ImageList list;
    fillNumbered(list, 3);
    ImageActor framed(list);
    EXPECT_EQ(framed.frames(), &list);
    EXPECT_EQ(framed.image(), list.frame(0));
}

TEST(ImageActorTest, SetFrameFallsBackToFrameZeroAndNeedsAList) {
    ImageList list;
    fillNumbered(list, 3);
    ImageActor a(list);
    a.setFrame(2);
    // Frame i of the numbered list is i + 1 pixels wide, so the width tells which frame is shown:
    // 3 means frame 2, and 1 means the fallback to frame 0.
    EXPECT_EQ(a.image()->width(), 3);
    a.setFrame(3);
    EXPECT_EQ(a.image()->width(), 1);
    // 65537 keeps only its low 16 bits, which give 1, a valid frame of width 2. Without the cut it
    // would be out of range and show frame 0.
    a.setFrame(65536 + 1);  // the index is taken as 16 bits
    EXPECT_EQ(a.image()->width(), 2);

    auto picture = solid(5, 5);
    ImageActor plain(*picture);
    plain.setFrame(1);
    EXPECT_EQ(plain.image(), picture.get());
}

TEST(ImageActorTest, SetImageReleasesTheOwnedImage) {
    ImageActor a;
    auto picture = solid(4, 4);
    a.setImage(*picture);
    EXPECT_FALSE(a.ownsImage());
    EXPECT_EQ(a.image(), picture.get());
    ImageActor b;
    // Releasing the old image before noticing that it is also the new one would leave the actor
    // pointing at freed memory.
    b.setImage(*b.image());  // its own image stays its own
    EXPECT_TRUE(b.ownsImage());
    EXPECT_EQ(b.image()->width(), 16);
}

TEST(ImageActorTest, BoxesFollowPositionAndHotSpotLazily) {
    auto picture = solid(10, 6);
    picture->anchorX = 5;
    picture->anchorY = 3;
    picture->boxLeft = 2;
    picture->boxTop = 1;
    picture->boxRight = 7;
    picture->boxBottom = 4;
    ImageActor a(*picture);
    a.setPosition(20.7f, -3.2f, 0);
    a.updateBoxes();
    // Coordinates are cut towards zero, so 20.7 becomes 20 and -3.2 becomes -3. Taking off the hot
    // spot (5, 3) puts the corner at (15, -6), and the 10 × 6 frame ends at (24, -1).
    EXPECT_EQ(a.frameBox(), (Box{15, -6, 24, -1}));
    // The picture's own box is added to the frame corner: 15 + 2 and 15 + 7 across, -6 + 1 and -6
    // + 4 down.
    EXPECT_EQ(a.collisionBox(), (Box{17, -5, 22, -2}));
    picture->boxLeft = 0;  // the frame's box was copied when the image was set
    a.moveBy(1, 0, 0);
    a.updateBoxes();
    // The left edge is 21 - 5 + 2 = 18. Reading the changed boxLeft again would give 16.
    EXPECT_EQ(a.collisionBox(), (Box{18, -5, 23, -2}));
}

// Two 4 × 4 sprites, b placed relative to a.
struct BoxCase {
    int dx, dy;
    bool collide;
};

TEST(ImageActorTest, CollisionBoxesAreInclusiveOnAllSides) {
    // With a on columns 50 to 53, dx = 3 still shares column 53, while dx = 4 starts at 54 and
    // misses. The diagonal cases show that both axes must overlap.
    const BoxCase cases[] = {
        {3, 0, true},  {4, 0, false}, {-3, 0, true}, {-4, 0, false},  {0, 3, true},
        {0, 4, false}, {3, 3, true},  {3, -3, true}, {-4, -3, false}, {0, 0, true},
    };
    auto picture = solid(4, 4);
    for (const BoxCase& c : cases) {
        Sprite a(*picture), b(*picture);
        a.setPosition(50, 50, 0);
        b.setPosition(float(50 + c.dx), float(50 + c.dy), 0);
        // Each pair is asked both ways, because the answer must not depend on which sprite makes
        // the call.
        EXPECT_EQ(a.collidesWith(b), c.collide) << c.dx << "," << c.dy;
        EXPECT_EQ(b.collidesWith(a), c.collide) << c.dx << "," << c.dy;
    }
}

TEST(ImageActorTest, EmptyFramesTouchNothing) {
    // A frame of width 0 has no last column, so the inclusive edge rule must not turn it into a
    // contact.
    Surface empty(0, 0);
    auto picture = solid(8, 8);
    Sprite a(empty), b(*picture);
    a.setPosition(4, 4, 0);
    b.setPosition(0, 0, 0);
    EXPECT_FALSE(a.collidesWith(b));
    EXPECT_FALSE(b.collidesWith(a));
}

// A frame of width 24 whose only solid column is the given one.
std::unique_ptr<Surface> column(int solidColumn) {
    // The shape ignores y, so the column is solid over all 6 rows and any shared row is enough for
    // a hit.
    return shape(24, 6, [solidColumn](int x, int) { return x == solidColumn; });
}

TEST(ImageActorTest, PixelCollisionAtEveryColumnOffset) {
    // Each pass lines the two masks up at another shift. At offset 5, a is solid at column 7 and
    // b's frame 0 at 5 + 2 = 7, a hit; frames 1 and 2 land on 8 and 6 and miss by one.
    for (int offset = 1; offset <= 15; ++offset) {
        // a's solid column sits at offset + 2 in the target; b starts at offset.
        ImageList la, lb;
        appendFrame(la, column(offset + 2));
        appendFrame(lb, column(2));
        appendFrame(lb, column(3));
        appendFrame(lb, column(1));
        Sprite a(la), b(lb);
        a.setPixelCollision(true);
        b.setPixelCollision(true);
        a.setPosition(0, 0, 0);
        b.setPosition(float(offset), 2, 0);
        b.setFrame(0);
        EXPECT_TRUE(a.collidesWith(b)) << "touching at offset " << offset;
        EXPECT_TRUE(b.collidesWith(a)) << "touching at offset " << offset;
        b.setFrame(1);
        EXPECT_FALSE(a.collidesWith(b)) << "one column right at offset " << offset;
        EXPECT_FALSE(b.collidesWith(a)) << "one column right at offset " << offset;
        b.setFrame(2);
        EXPECT_FALSE(a.collidesWith(b)) << "one column left at offset " << offset;
        // Without the pixel test the overlapping rectangles decide.
        b.setPixelCollision(false);
        EXPECT_TRUE(a.collidesWith(b)) << offset;
    }
}

TEST(ImageActorTest, FramesWithoutMasksCollideByRectangle) {
    // The solid columns are 0 and 1 here and 6 and 7 in the other shapes. At one common position
    // the rectangles cover each other while no solid pixels meet, so a hit can only come from the
    // rectangles.
    auto left = shape(8, 8, [](int x, int) { return x < 2; });
    auto right = shape(8, 8, [](int x, int) { return x > 5; });
    ImageList withMasks;
    appendFrame(withMasks, shape(8, 8, [](int x, int) { return x > 5; }));
    Sprite a(*left), b(*right), c(withMasks);  // left and right have no masks
    for (Sprite* s : {&a, &b, &c}) {
        s->setPixelCollision(true);
        s->setPosition(0, 0, 0);
    }
    EXPECT_TRUE(a.collidesWith(b));
    EXPECT_TRUE(a.collidesWith(c));
    // The actor points at this surface, so masks built now count without setting the image again.
    // With masks on both sides the pixels decide, and they miss.
    left->buildMasks();
    EXPECT_FALSE(a.collidesWith(c));
}

// The plain per-pixel test the shifted masks must agree with.
bool referenceOverlap(ImageActor& a, ImageActor& b) {
    a.updateBoxes();
    b.updateBoxes();
    const Box& fa = a.frameBox();
    const Box& fb = b.frameBox();
    for (int y = std::max(fa.top, fb.top); y <= std::min(fa.bottom, fb.bottom); ++y) {
        for (int x = std::max(fa.left, fb.left); x <= std::min(fa.right, fb.right); ++x) {
            bool solidA = (a.image()->pixel(x - fa.left, y - fa.top) >> 24) > Surface::kSolidAlpha;
            bool solidB = (b.image()->pixel(x - fb.left, y - fb.top) >> 24) > Surface::kSolidAlpha;
            if (solidA && solidB) return true;
        }
    }
    return false;
}

TEST(ImageActorTest, ShiftedMasksAgreeWithThePerPixelTest) {
    std::mt19937 random(7);
    // The generator is captured by reference so that each blob continues the sequence. The fixed
    // seed repeats the shapes from run to run with the same standard library.
    auto blob = [&random](int w, int h) {
        std::bernoulli_distribution on(0.2);
        std::uniform_int_distribution<int> alpha(0, 255);
        auto s = std::make_unique<Surface>(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // About one pixel in five gets a random alpha, which may be on either side of the
                // solid limit, so the threshold is tested along with the shifts.
                s->setPixel(on(random) ? std::uint32_t(alpha(random)) << 24 : 0u, x, y);
            }
        }
        // With the hot spot at the corner, the position is the frame's top left pixel.
        s->anchorX = 0;
        s->anchorY = 0;
        return s;
    };
    ImageList la, lb;
    appendFrame(la, blob(13, 9));
    appendFrame(lb, blob(21, 7));
    appendFrame(lb, blob(3, 17));
    Sprite a(la), b(lb);
    a.setPixelCollision(true);
    b.setPixelCollision(true);
    a.setPosition(30, 30, 0);
    int hits = 0, misses = 0;
    for (int frame = 0; frame < 2; ++frame) {
        b.setFrame(frame);
        // The ranges run from clear of a on one side to clear of it on the other. For the 21 wide
        // frame, dx = -22 ends at column 28, before a's 30; dx = 14 starts at 44, past a's last
        // column 42.
        for (int dy = -18; dy <= 10; ++dy) {
            for (int dx = -22; dx <= 14; ++dx) {
                b.setPosition(float(30 + dx), float(30 + dy), 0);
                bool expected = referenceOverlap(a, b);
                ASSERT_EQ(a.collidesWith(b), expected) << frame << ": " << dx << "," << dy;
                ASSERT_EQ(b.collidesWith(a), expected) << frame << ": " << dx << "," << dy;
                (expected ? hits : misses) += 1;
            }
        }
    }
    EXPECT_GT(hits, 50);  // the shapes give both answers many times
    EXPECT_GT(misses, 50);
}

TEST(ImageActorTest, DrawPlacesTheHotSpotAtThePixelPosition) {
    Surface target(20, 20);
    auto picture = solid(3, 2, 0xFF123456u);
    picture->anchorX = 1;
    picture->anchorY = 1;
    ImageActor a(*picture);
    a.target = &target;
    a.setPosition(5.9f, 5.2f, 0);
    a.draw();
    // Position (5, 5) less the hot spot (1, 1) puts the picture on columns 4 to 6 and rows 4 to 5.
    // The checks take two opposite corners, then one pixel to the right and one above.
    EXPECT_EQ(target.pixel(4, 4), 0xFF123456u);
    EXPECT_EQ(target.pixel(6, 5), 0xFF123456u);
    EXPECT_EQ(target.pixel(7, 5), 0u);
    EXPECT_EQ(target.pixel(4, 3), 0u);
}

TEST(ImageActorTest, DrawSkipsDeadAndInvisibleActors) {
    Surface target(8, 8);
    auto picture = solid(2, 2, 0xFFFFFFFFu);
    ImageActor a(*picture);
    a.target = &target;
    a.setPosition(3, 3, 0);
    // Before each draw exactly one thing stands in its way: first visibility, then the dead flag,
    // then a missing target.
    a.visible = false;
    a.draw();
    a.visible = true;
    a.dead = true;
    a.draw();
    a.target = nullptr;
    a.dead = false;
    a.draw();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(target.pixel(x, y), 0u);
    }
}

TEST(ImageActorTest, ReferenceSubtractsTheMapScrollForDrawingOnly) {
    Surface target(40, 40);
    auto picture = solid(1, 1, 0xFF00FF00u);
    TileMap map;
    map.setPosition(100, 50, 0);
    ImageActor a(*picture), b(*picture);
    a.target = &target;
    a.setReference(&map);
    a.setPosition(110, 57, 0);
    a.draw();
    // 110 - 100 and 57 - 50 give pixel (10, 7).
    EXPECT_EQ(target.pixel(10, 7), 0xFF00FF00u);
    // Collisions stay in map coordinates.
    b.setPosition(110, 57, 0);
    // b has no reference, so a hit shows that a's box was not shifted by the scroll as its drawing
    // was.
    EXPECT_TRUE(a.collidesWith(b));
}

}  // namespace
}  // namespace quenby
