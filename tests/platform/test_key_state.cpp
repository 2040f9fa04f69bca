/*
 * Checks the key table the game polls, along with the scripted keys and the fake clock that stand
 * in for real input and time. A query reports two things: whether the key is down, and whether it
 * went down since it was last asked about. Asking uses up the second, so the order of queries in
 * these tests matters.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "testing/fake_clock.h"
#include "testing/scripted_keys.h"

namespace quenby {
namespace {

TEST(KeyTableTest, DownOrPressedSinceTheLastQuery) {
    KeyTable keys;
    EXPECT_EQ(keys.query(vk::kSpace), 0);
    keys.press(vk::kSpace);
    EXPECT_NE(keys.query(vk::kSpace), 0);
    EXPECT_NE(keys.query(vk::kSpace), 0);  // still down
    keys.release(vk::kSpace);
    EXPECT_EQ(keys.query(vk::kSpace), 0);
    // Pressed and released between two queries: seen once.
    keys.press(vk::kLeft);
    keys.release(vk::kLeft);
    // Only the pressed bit: the key is up again, but the short tap must not be lost to a slow
    // poller.
    EXPECT_EQ(keys.query(vk::kLeft), KeyState::kPressedBit);
    EXPECT_EQ(keys.query(vk::kLeft), 0);
}

// Querying one key must not use up the pressed bit of another.
TEST(KeyTableTest, TheEdgeIsPerKey) {
    KeyTable keys;
    keys.press(vk::kUp);
    keys.release(vk::kUp);
    EXPECT_EQ(keys.query(vk::kDown), 0);  // another key's query leaves it
    EXPECT_NE(keys.query(vk::kUp), 0);
}

TEST(KeyTableTest, AutoRepeatAndReleaseAll) {
    KeyTable keys;
    keys.press(vk::kReturn);
    EXPECT_EQ(keys.query(vk::kReturn), KeyState::kDownBit | KeyState::kPressedBit);
    keys.press(vk::kReturn);  // a repeat while down is no new press
    EXPECT_EQ(keys.query(vk::kReturn), KeyState::kDownBit);
    keys.press(vk::kF1);
    keys.releaseAll();  // the window lost the focus
    EXPECT_EQ(keys.query(vk::kReturn), 0);
    // F1 was pressed but not yet queried when everything was released. Its down bit goes, its
    // pressed bit waits for one query.
    EXPECT_EQ(keys.query(vk::kF1), KeyState::kPressedBit);
    EXPECT_EQ(keys.query(vk::kF1), 0);
}

// Each source holds a key on its own. The key counts as newly pressed only when it goes from held
// by none to held by one, and as up only when the last one lets go.
TEST(KeyTableTest, AKeyIsDownWhileAnySourceHoldsIt) {
    KeyTable keys;
    keys.press(vk::kLeft, KeySource::Keyboard);
    EXPECT_EQ(keys.query(vk::kLeft), KeyState::kDownBit | KeyState::kPressedBit);
    keys.press(vk::kLeft, KeySource::Gamepad);  // already down: no new press
    EXPECT_EQ(keys.query(vk::kLeft), KeyState::kDownBit);
    keys.release(vk::kLeft, KeySource::Keyboard);
    EXPECT_EQ(keys.query(vk::kLeft), KeyState::kDownBit);  // the pad still holds it
    keys.release(vk::kLeft, KeySource::Gamepad);
    EXPECT_EQ(keys.query(vk::kLeft), 0);
}

// The steering letters are let go together with the keyboard. The down arrow is held by both
// keyboard and pad, so it stays down through the pad.
TEST(KeyTableTest, LosingTheFocusLetsGoOfTheKeyboardButNotOfAGamepad) {
    KeyTable keys;
    keys.press(vk::kUp, KeySource::Keyboard);
    keys.press(vk::kRight, KeySource::SteeringLetter);
    keys.press(vk::kSpace, KeySource::Gamepad);
    keys.press(vk::kDown, KeySource::Keyboard);
    keys.press(vk::kDown, KeySource::Gamepad);
    keys.releaseKeyboard();
    // Masked with kDownBit because the presses have not been queried before, and their pressed
    // bits would show up as well.
    EXPECT_EQ(keys.query(vk::kUp) & KeyState::kDownBit, 0);
    EXPECT_EQ(keys.query(vk::kRight) & KeyState::kDownBit, 0);
    EXPECT_NE(keys.query(vk::kSpace) & KeyState::kDownBit, 0);
    EXPECT_NE(keys.query(vk::kDown) & KeyState::kDownBit, 0);
    keys.releaseAll();
    EXPECT_EQ(keys.query(vk::kSpace) & KeyState::kDownBit, 0);
}

// 256 is the first code past the table and -1 the last before it; both calls must leave memory
// alone and the query must answer 0.
TEST(KeyTableTest, CodesOutsideTheTable) {
    KeyTable keys;
    for (int code : {-1, 256, 100000}) {
        keys.press(code);
        keys.release(code);
        EXPECT_EQ(keys.query(code), 0) << code;
    }
}

// A held key answers until it is released, a tapped one for a single query. Queries are recorded
// in order, even for a code that was not scripted.
TEST(ScriptedKeysTest, AnswersAsScriptedAndRecordsQueries) {
    ScriptedKeys keys;
    keys.hold(vk::kRight);
    keys.tap(vk::kSpace);
    EXPECT_NE(keys.query(vk::kRight), 0);
    EXPECT_NE(keys.query(vk::kRight), 0);
    EXPECT_NE(keys.query(vk::kSpace), 0);
    EXPECT_EQ(keys.query(vk::kSpace), 0);
    keys.release(vk::kRight);
    EXPECT_EQ(keys.query(vk::kRight), 0);
    EXPECT_EQ(keys.query(999), 0);
    EXPECT_EQ(keys.queries(),
              (std::vector<int>{vk::kRight, vk::kRight, vk::kSpace, vk::kSpace, vk::kRight, 999}));
}

// The clock is 32 bits wide and wraps: 0xFFFFFFF0 + 0x20 gives 0x10. Adding 5 and 3 gives 0x18,
// but only sleeps count as slept, so that total is 0x20 + 3 = 0x23.
TEST(FakeClockTest, SleepAdvancesAndWraps) {
    FakeClock clock(0xFFFFFFF0u);
    clock.sleepMs(0x20);
    EXPECT_EQ(clock.nowMs(), 0x10u);
    EXPECT_EQ(clock.sleepCount(), 1u);
    EXPECT_EQ(clock.lastSleepMs(), 0x20u);
    clock.advance(5);
    clock.sleepMs(3);
    EXPECT_EQ(clock.nowMs(), 0x18u);
    EXPECT_EQ(clock.totalSleptMs(), 0x23u);
    clock.requestTimerPeriod(1);
    EXPECT_EQ(clock.periodRequests(), 1u);
}

}  // namespace
}  // namespace quenby
