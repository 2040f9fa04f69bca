// Which key presses answer a dialog: a key must lie still (up, no move) for
// 400 ms before its press counts; hammering and holding never count.
#include <gtest/gtest.h>

#include <vector>

#include "app/fresh_press_rule.h"

namespace quenby {
namespace {

using Move = FreshPressRule::Move;

// One key event and whether the rule should let it through. The test supplies the times, so no
// real clock runs and exact edges can be tried.
struct Step {
    int atMs;
    int key;
    Move move;
    bool through;  // expected
};

struct Case {
    const char* what;
    std::vector<Step> beforeDialog;  // the dialog opens at 1000 ms
    std::vector<Step> inDialog;
};

constexpr int kSpace = 32, kDown = 40, kA = 65, kReturn = 13;

TEST(FreshPressRule, OnlyAKeyThatLayStillAnswersTheDialog) {
    // The quiet time runs from the key's last release. In the second case 1010 to 1409 is 399 ms
    // and fails, while 1420 to 1820 is 400 ms and passes. That passing Check is followed by a
    // Press at the same time, so asking must not count as a move. In the fifth case the press at
    // 1100 comes only 85 ms after a release and still passes, because the key was already let
    // through in this dialog. The Return at 1010 is listed after later times: it is another key
    // with a history of its own.
    const Case cases[] = {
        {"a key hammered at 5 per second since before the dialog never answers it",
         {{800, kSpace, Move::Press, true}, {810, kSpace, Move::Release, true}},
         {{1000, kSpace, Move::Press, false},
          {1010, kSpace, Move::Release, false},
          {1200, kSpace, Move::Press, false},
          {1210, kSpace, Move::Release, false},
          {1400, kSpace, Move::Press, false},
          {1410, kSpace, Move::Release, false},
          {1600, kSpace, Move::Press, false},
          {1610, kSpace, Move::Release, false},
          {1800, kSpace, Move::Check, false},
          {1800, kSpace, Move::Press, false}}},
        {"the same key after it lay still for 400 ms answers at once",
         {{800, kSpace, Move::Press, true}, {810, kSpace, Move::Release, true}},
         {{1000, kSpace, Move::Press, false},
          {1010, kSpace, Move::Release, false},
          {1409, kSpace, Move::Press, false},
          {1420, kSpace, Move::Release, false},
          {1820, kSpace, Move::Check, true},
          {1820, kSpace, Move::Press, true},
          {1830, kSpace, Move::Release, true}}},
        {"a key held since before the dialog: its repeats and release do nothing",
         {{500, kDown, Move::Press, true}, {900, kDown, Move::Repeat, true}},
         {{1000, kDown, Move::Repeat, false},
          {1600, kDown, Move::Repeat, false},
          {2500, kDown, Move::Press, false},
          {2600, kDown, Move::Release, false},
          {2700, kDown, Move::Press, false}}},
        {"a key held without the toolkit marking its repeats (release and press at once)",
         {{500, kA, Move::Press, true}},
         {{1500, kA, Move::Release, false},
          {1500, kA, Move::Press, false},
          {1530, kA, Move::Release, false},
          {1530, kA, Move::Press, false},
          {1600, kA, Move::Release, false}}},
        {"a key untouched before the dialog answers at once, and types on as it likes",
         {{200, kSpace, Move::Press, true}, {210, kSpace, Move::Release, true}},
         {{1005, kA, Move::Press, true},
          {1015, kA, Move::Release, true},
          {1100, kA, Move::Press, true},
          {1150, kA, Move::Repeat, true},
          {1160, kA, Move::Release, true},
          {1010, kReturn, Move::Press, true}}},
        {"a key let go 400 ms before the dialog opened answers at once",
         {{590, kSpace, Move::Press, true}, {600, kSpace, Move::Release, true}},
         {{1000, kSpace, Move::Press, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshPressRule rule;
        for (const Step& step : c.beforeDialog) {
            EXPECT_EQ(rule.pass(step.key, step.move, step.atMs), step.through) << step.atMs;
        }
        // No time is passed here: the rule counts from moves it saw earlier, which is why the
        // first loop feeds it before the dialog.
        rule.startGuarding();
        for (const Step& step : c.inDialog) {
            EXPECT_EQ(rule.pass(step.key, step.move, step.atMs), step.through) << step.atMs;
        }
    }
}

TEST(FreshPressRule, AKeyTrustedInOneDialogMustLieStillAgainForTheNext) {
    FreshPressRule rule;
    rule.startGuarding();
    EXPECT_TRUE(rule.pass(kSpace, Move::Press, 1000));
    EXPECT_TRUE(rule.pass(kSpace, Move::Release, 1010));
    rule.stopGuarding();
    // Space passed in the first dialog, but its release at 1010 is only 190 ms before the press at
    // 1200, so the earlier trust must have ended.
    rule.startGuarding();
    EXPECT_FALSE(rule.pass(kSpace, Move::Press, 1200));
}

TEST(FreshPressRule, LosingTheFocusLetsGoOfEveryKeyThatWasDown) {
    FreshPressRule rule;
    rule.pass(kDown, Move::Press, 100);
    // The key counts as let go at 300, not at its press at 100: the press at 600 is 300 ms later
    // and fails, where 500 ms would have passed.
    rule.releaseAll(300);
    rule.startGuarding();
    EXPECT_FALSE(rule.pass(kDown, Move::Press, 600));
    EXPECT_FALSE(rule.pass(kDown, Move::Release, 610));
    // The refused press and its release still count as moves, so the 400 ms run from 610 to 1010.
    EXPECT_TRUE(rule.pass(kDown, Move::Press, 1010));
}

}  // namespace
}  // namespace quenby
