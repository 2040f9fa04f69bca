/*
 * Checks a counter kept in two copies, its on-screen display, and an actor that draws one picture.
 * The plain copy holds the value plus kCounterBias, and the second holds the same number XORed
 * with kCounterMask. Reading, adding, setting and drawing compare the two and raise the global
 * tamperFlag when they disagree, while the plain copy goes on supplying the value. The display
 * tests draw into a small surface and read the digits back from pixel colours.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/counter_display.h"
#include "engine/guarded_counter.h"
#include "engine/picture_actor.h"
#include "engine_helpers.h"

namespace quenby {
namespace {

using testing::solid;

class GuardedCounterTest : public ::testing::Test {
protected:
    // tamperFlag is global, so it is lowered before and after each test to keep one test's result
    // out of the next.
    GuardedCounterTest() { tamperFlag = false; }
    ~GuardedCounterTest() override { tamperFlag = false; }
};

TEST_F(GuardedCounterTest, BuildSettings) {
    EXPECT_GT(kCounterBias, 0);
    // A mask of 0 would make the two copies identical.
    EXPECT_NE(kCounterMask, 0);
}

TEST_F(GuardedCounterTest, ANewCounterReadsZero) {
    GuardedCounter c;
    EXPECT_EQ(c.get(), kCounterBias);
    EXPECT_EQ(c.value(), 0);
    EXPECT_EQ(*c.plainLocation(), kCounterBias);
    EXPECT_EQ(*c.maskedLocation(), kCounterBias ^ kCounterMask);
    EXPECT_EQ(c.category, 0);
    EXPECT_FALSE(tamperFlag);
}

// The argument carries the bias as well, and add takes one bias off again: kCounterBias + 20
// raises the value by 20, kCounterBias alone by 0, and kCounterBias - 50 lowers it by 50, from 35
// to -15.
TEST_F(GuardedCounterTest, AddTakesStoredUnits) {
    GuardedCounter c;
    c.add(kCounterBias + 20);
    c.add(kCounterBias + 15);
    EXPECT_EQ(c.value(), 35);
    c.add(kCounterBias);
    EXPECT_EQ(c.value(), 35);
    c.add(kCounterBias - 50);
    EXPECT_EQ(c.value(), -15);
    c.set(kCounterBias + 1207);
    EXPECT_EQ(c.value(), 1207);
    EXPECT_TRUE(c.consistent());
    EXPECT_FALSE(tamperFlag);
}

TEST_F(GuardedCounterTest, ArithmeticWrapsInsteadOfOverflowing) {
    GuardedCounter c;
    c.set(2147483647);
    // The net step is 1, which takes the stored number from the largest int to the smallest, in
    // both copies alike.
    c.add(kCounterBias + 1);
    EXPECT_EQ(c.get(), -2147483647 - 1);
    EXPECT_TRUE(c.consistent());
}

// Which copy the test changes behind the counter's back.
enum class Copy { kPlain, kMasked };

TEST_F(GuardedCounterTest, ChangingOneCopyIsNoticed) {
    for (Copy changed : {Copy::kPlain, Copy::kMasked}) {
        GuardedCounter c;
        c.add(kCounterBias + 100);
        auto* slot = const_cast<std::int32_t*>(changed == Copy::kPlain ? c.plainLocation()
                                                                       : c.maskedLocation());
        *slot += 5000;
        tamperFlag = false;
        // Read after the change, so the expectation fits both rounds: 5000 higher when the plain
        // copy was changed, untouched when the masked one was.
        std::int32_t plain = *c.plainLocation();
        EXPECT_EQ(c.get(), plain);  // the changed plain copy is what counts
        EXPECT_TRUE(tamperFlag);
        // set and add go on working on the plain copy and keep the flag up.
        tamperFlag = false;
        c.add(kCounterBias + 1);
        EXPECT_EQ(*c.plainLocation(), plain + 1);
        EXPECT_TRUE(tamperFlag);
        EXPECT_FALSE(c.consistent());
        tamperFlag = false;
        // Even overwriting the value does not bring the copies back into step, so the mismatch
        // outlives a set.
        c.set(kCounterBias);
        EXPECT_EQ(*c.plainLocation(), kCounterBias);
        EXPECT_TRUE(tamperFlag);
        EXPECT_FALSE(c.consistent());
    }
}

TEST_F(GuardedCounterTest, RelocateMovesBothCopies) {
    GuardedCounter c;
    c.add(kCounterBias + 42);
    const std::int32_t* oldPlain = c.plainLocation();
    std::int32_t record[2] = {0, 0};
    // Carries the current contents over to the new slots, which the counter then reads and writes
    // directly; record must stay alive while it is in use.
    c.relocate(&record[0], &record[1]);
    EXPECT_EQ(record[0], kCounterBias + 42);
    EXPECT_EQ(record[1], (kCounterBias + 42) ^ kCounterMask);
    *const_cast<std::int32_t*>(oldPlain) = 7;  // the old slot no longer matters
    EXPECT_EQ(c.value(), 42);
    EXPECT_FALSE(tamperFlag);
    c.add(kCounterBias + 1);
    EXPECT_EQ(record[0], kCounterBias + 43);
    record[0] = 0;  // the new place does
    c.get();
    EXPECT_TRUE(tamperFlag);
    // A null pointer leaves the plain copy where it is, in record[0].
    c.relocate(nullptr, &record[1]);
    EXPECT_EQ(c.plainLocation(), &record[0]);
}

// Digits 0..9, each 10 × 2 pixels of a colour that names it.
class CounterDisplayTest : public ::testing::Test {
protected:
    CounterDisplayTest() : target(200, 10) {
        // The low colour byte is the digit plus one: 7 is drawn with 8, and digitsAt subtracts the
        // one again.
        for (int d = 0; d < 10; ++d)
            digits.append(solid(10, 2, 0xFF000000u | std::uint32_t(d + 1)));
        display.digits = &digits;
        display.target = &target;
        display.setPosition(100, 3, 0);
        tamperFlag = false;
    }
    ~CounterDisplayTest() override { tamperFlag = false; }

    // The digits drawn in row 3, by reading one column of each 10-pixel cell
    // from startX; -1 for an empty cell.
    std::vector<int> digitsAt(int startX, int cells) const {
        std::vector<int> out;
        for (int i = 0; i < cells; ++i) {
            std::uint32_t p = target.pixel(startX + i * cellStep + 1, 3);
            out.push_back(p == 0 ? -1 : int(p & 0xFF) - 1);
        }
        return out;
    }

    ImageList digits;
    Surface target;
    CounterDisplay display{digits};
    // Digit width 10 plus a spacing of 1, so digitsAt reads past the first cell correctly only
    // when display.spacing is 1.
    int cellStep = 11;
};

struct AlignmentCase {
    int alignment;
    int startX;
};

TEST_F(CounterDisplayTest, AlignmentPlacesTheRow) {
    // Four digits at 11 pixels make a row of 44. Alignment 2 ends it at x = 100, 0 centres it
    // there, and 1 starts it there, as does the unlisted value 7.
    const AlignmentCase cases[] = {{2, 100 - 44}, {0, 100 - 22}, {1, 100}, {7, 100}};
    for (const AlignmentCase& c : cases) {
        target.fill(0);
        display.set(kCounterBias + 1207);
        display.spacing = 1;
        display.alignment = c.alignment;
        display.draw();
        EXPECT_EQ(digitsAt(c.startX, 4), (std::vector<int>{1, 2, 0, 7})) << c.alignment;
        EXPECT_EQ(target.pixel(c.startX - 1, 3), 0u) << c.alignment;
        EXPECT_EQ(target.pixel(c.startX + 43, 3), 0u) << c.alignment;  // spacing after the last
    }
}

TEST_F(CounterDisplayTest, NegativeValuesDrawAsASingleZero) {
    display.spacing = 1;
    display.add(kCounterBias + 35);
    display.add(kCounterBias - 50);
    EXPECT_EQ(display.value(), -15);
    display.draw();
    EXPECT_EQ(digitsAt(100, 2), (std::vector<int>{0, -1}));
}

TEST_F(CounterDisplayTest, DrawingChecksTheCopiesAndNeedsVisibility) {
    *const_cast<std::int32_t*>(display.maskedLocation()) ^= 1;
    display.visible = false;
    // An invisible display returns without comparing the copies, so the flag stays down until a
    // draw that really happens.
    display.draw();
    EXPECT_FALSE(tamperFlag);
    EXPECT_EQ(target.pixel(101, 3), 0u);
    display.visible = true;
    display.draw();
    EXPECT_TRUE(tamperFlag);
    EXPECT_EQ(digitsAt(100, 1), (std::vector<int>{0}));
}

TEST(CounterDisplayKindsTest, CategoriesAndDefaults) {
    CounterDisplay bare;
    EXPECT_EQ(bare.category, 3);
    EXPECT_EQ(bare.digits, nullptr);
    EXPECT_EQ(bare.spacing, 0);
    EXPECT_EQ(bare.alignment, 1);
    bare.draw();  // nothing to draw with
    auto picture = solid(2, 2);
    PictureActor p(*picture);
    EXPECT_EQ(p.category, 2);
    EXPECT_EQ(p.position(), (Vec3{0, 0, 200}));
}

TEST(PictureActorTest, DrawsTheWholePictureAtItsPosition) {
    Surface target(10, 10);
    auto picture = solid(3, 2, 0xFF0000FFu);
    picture->anchorX = 1;  // ignored: the top-left corner goes at the position
    PictureActor p(*picture);
    p.target = &target;
    p.setPosition(4, 5, 200);
    p.visible = false;
    p.draw();
    EXPECT_EQ(target.pixel(4, 5), 0u);
    p.visible = true;
    // The 3 × 2 picture covers x 4 to 6 and y 5 to 6. Had anchorX counted, it would have begun at
    // x = 3, which the last check finds empty.
    p.draw();
    EXPECT_EQ(target.pixel(4, 5), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(6, 6), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(7, 6), 0u);
    EXPECT_EQ(target.pixel(3, 5), 0u);
}

}  // namespace
}  // namespace quenby
