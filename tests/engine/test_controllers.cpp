/*
 * Checks how two controllers turn raw input into held states and one-poll press signals. The
 * keyboard controller queries scripted keys on each poll, ranks the held direction keys by how
 * recently they went down, and reports a press when a key goes down. The mouse controller reads
 * held fields written from outside and reports a press when the button comes up. Both start, and
 * restart after reset, with one hold-off poll that yields no input, so a test has to spend that
 * poll before it can expect results.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "platform/key_state.h"
#include "testing/scripted_keys.h"

namespace quenby {
namespace {

// A keyboard controller past its first, discarding poll.
class KeyboardTest : public ::testing::Test {
protected:
    // Uses up the hold-off poll, so the first pollWith in a test already counts.
    KeyboardTest() : pad(keys, foreground) { pad.poll(); }

    // One poll with exactly the given keys down.
    void pollWith(std::initializer_list<int> down) {
        // Releasing first makes the list the whole keyboard state: a key from the previous poll
        // that is not named again counts as up.
        keys.releaseAll();
        for (int code : down) keys.hold(code);
        pad.poll();
    }

    ScriptedKeys keys;
    bool foreground = true;
    // Declared after keys and foreground because it is constructed from them. It sees later
    // changes to foreground, which the background test relies on.
    KeyboardController pad;
};

TEST_F(KeyboardTest, ConstructionAndResetGiveZerosAndOneHoldOffPoll) {
    KeyboardController fresh(keys, foreground);
    EXPECT_EQ(fresh.holdOffPolls, 1);
    EXPECT_EQ(fresh.recentKeys(), (std::array<int, 4>{}));
    pollWith({vk::kRight, vk::kSpace});
    pad.reset();
    EXPECT_EQ(pad.dirX, 0);
    EXPECT_EQ(pad.fireHeld, 0);
    EXPECT_EQ(pad.holdOffPolls, 1);
    EXPECT_EQ(pad.recentKeys(), (std::array<int, 4>{}));
}

TEST_F(KeyboardTest, HoldOffQueriesAllSixKeysAndDropsThem) {
    pad.reset();
    keys.clearQueries();
    pollWith({vk::kLeft, vk::kSpace});
    // The order matters beyond the count: later keys win ties within one poll, so Left beats Right
    // and Up beats Down.
    EXPECT_EQ(keys.queries(), (std::vector<int>{vk::kRight, vk::kDown, vk::kLeft, vk::kUp,
                                                vk::kSpace, vk::kReturn}));
    EXPECT_EQ(pad.dirX, 0);
    EXPECT_EQ(pad.firePressed, 0);
    EXPECT_EQ(pad.holdOffPolls, 0);
    // A press that happened before the reset is forgotten with the answers.
    keys.releaseAll();
    keys.tap(vk::kReturn);
    pad.reset();
    // The hold-off poll queries Return and so uses up the tap; the second poll finds nothing left
    // to report.
    pad.poll();
    pad.poll();
    EXPECT_EQ(pad.actionPressed, 0);
}

TEST_F(KeyboardTest, TheMostRecentDirectionWins) {
    struct Step {
        std::initializer_list<int> down;
        int dirX, dirY, newDirX, newDirY;
    };
    const Step steps[] = {
        {{vk::kRight}, 1, 0, 1, 0},
        {{vk::kRight, vk::kLeft}, -1, 0, -1, 0},  // Left pressed while Right stays down
        {{vk::kRight, vk::kLeft}, -1, 0, 0, 0},
        {{vk::kRight}, 1, 0, 0, 0},  // Left released
        {{vk::kRight, vk::kUp}, 1, -1, 0, -1},
        {{vk::kRight, vk::kUp, vk::kDown}, 1, 1, 0, 1},
        {{vk::kUp, vk::kDown}, 0, 1, 0, 0},
        {{vk::kUp}, 0, -1, 0, 0},
        {{}, 0, 0, 0, 0},
        {{vk::kLeft, vk::kRight}, -1, 0, -1, 0},  // same poll: Left is handled after Right
        {{vk::kUp, vk::kDown}, 0, -1, 0, -1},     // Down is handled first, Up wins
    };
    int i = 0;
    // The steps form one sequence, as the ranking carries over from poll to poll. newDirX and
    // newDirY are nonzero only when a key goes down: releasing Left turns dirX back to 1 but
    // leaves newDirX at 0.
    for (const Step& s : steps) {
        pollWith(s.down);
        EXPECT_EQ(pad.dirX, s.dirX) << "step " << i;
        EXPECT_EQ(pad.dirY, s.dirY) << "step " << i;
        EXPECT_EQ(pad.newDirX, s.newDirX) << "step " << i;
        EXPECT_EQ(pad.newDirY, s.newDirY) << "step " << i;
        ++i;
    }
}

TEST_F(KeyboardTest, RecentKeysAndRanks) {
    pollWith({vk::kDown});
    pollWith({vk::kDown, vk::kLeft});
    pollWith({vk::kDown, vk::kLeft, vk::kRight, vk::kUp});
    // Right and Up went down in the same poll: Up was handled last.
    EXPECT_EQ(pad.recentKeys(), (std::array<int, 4>{vk::kUp, vk::kRight, vk::kLeft, vk::kDown}));
    EXPECT_EQ(pad.rank(KeyboardController::kUp), 0);
    EXPECT_EQ(pad.rank(KeyboardController::kDown), 3);
    EXPECT_EQ(pad.dirX, 1);
    EXPECT_EQ(pad.dirY, -1);
    // Releasing Left and Right closes the gaps: Up and Down keep their order, and zeros fill the
    // end.
    pollWith({vk::kDown, vk::kUp});
    EXPECT_EQ(pad.recentKeys(), (std::array<int, 4>{vk::kUp, vk::kDown, 0, 0}));
    EXPECT_EQ(pad.rank(KeyboardController::kRight), KeyboardController::kNoRank);
}

TEST_F(KeyboardTest, HeldSpaceIsPressedOnlyOnTheFirstPoll) {
    std::vector<int> pressed;
    for (int tick = 0; tick < 5; ++tick) {
        pollWith({vk::kSpace});
        pressed.push_back(pad.firePressed);
        EXPECT_EQ(pad.fireHeld, 1);
    }
    pollWith({});
    pressed.push_back(pad.firePressed);
    pollWith({vk::kSpace, vk::kReturn});
    pressed.push_back(pad.firePressed);
    EXPECT_EQ(pressed, (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(pad.actionPressed, 1);
    EXPECT_EQ(pad.actionHeld, 1);
}

TEST_F(KeyboardTest, AfterAResetAHeldSpaceIsPressedAgainOnTheSecondPoll) {
    pollWith({vk::kSpace});
    ASSERT_EQ(pad.firePressed, 1);
    pollWith({vk::kSpace});
    // The reset also forgets that Space was down, so the poll after the hold-off takes the held
    // key for a new press.
    pad.reset();  // a world switch
    pollWith({vk::kSpace});
    EXPECT_EQ(pad.firePressed, 0);
    pollWith({vk::kSpace});
    EXPECT_EQ(pad.firePressed, 1);
}

TEST_F(KeyboardTest, ATapBetweenPollsCountsOnce) {
    keys.releaseAll();
    keys.tap(vk::kSpace);
    pad.poll();
    EXPECT_EQ(pad.firePressed, 1);
    pad.poll();
    EXPECT_EQ(pad.firePressed, 0);
    EXPECT_EQ(pad.fireHeld, 0);
}

TEST_F(KeyboardTest, InTheBackgroundNothingIsQueriedAndOutputsFreeze) {
    pollWith({vk::kLeft, vk::kSpace});
    foreground = false;
    keys.clearQueries();
    pollWith({vk::kRight});
    pollWith({});
    EXPECT_TRUE(keys.queries().empty());
    EXPECT_EQ(pad.dirX, -1);
    EXPECT_EQ(pad.fireHeld, 1);
    // The press signal freezes too, so it stays 1 over several polls instead of lasting for one.
    EXPECT_EQ(pad.firePressed, 1);
    EXPECT_EQ(pad.newDirX, -1);
    foreground = true;
    pollWith({});
    EXPECT_EQ(pad.dirX, 0);
}

TEST(MouseControllerTest, AClickIsTheRelease) {
    MouseController m;
    EXPECT_EQ(m.holdOffPolls, 1);
    m.fireHeld = 1;
    m.poll();  // only counts the hold-off down
    EXPECT_EQ(m.prevFireHeld, 0);
    m.poll();
    EXPECT_EQ(m.firePressed, 0);
    m.fireHeld = 0;
    m.actionHeld = 1;
    // The two buttons are compared separately: fire was down at the last poll and is up now, a
    // click, while action has just gone down and must wait for its release.
    m.poll();
    EXPECT_EQ(m.firePressed, 1);
    EXPECT_EQ(m.actionPressed, 0);
    m.actionHeld = 0;
    m.poll();
    EXPECT_EQ(m.firePressed, 0);
    EXPECT_EQ(m.actionPressed, 1);
    m.poll();
    EXPECT_EQ(m.actionPressed, 0);
}

TEST(MouseControllerTest, APressAndReleaseBetweenPollsIsNotSeen) {
    MouseController m;
    m.poll();
    m.fireHeld = 1;  // the window writes only the current state
    m.fireHeld = 0;
    // The poll compares two samples, both 0 here. The keyboard, by contrast, does report a tap
    // between polls.
    m.poll();
    EXPECT_EQ(m.firePressed, 0);
}

TEST(MouseControllerTest, ResetClearsThePointerAndThePreviousState) {
    MouseController m;
    m.poll();
    m.pointerX = 100;
    m.pointerY = -7;
    m.fireHeld = 1;
    m.poll();
    m.reset();
    EXPECT_EQ(m.pointerX, 0);
    EXPECT_EQ(m.pointerY, 0);
    EXPECT_EQ(m.fireHeld, 0);
    EXPECT_EQ(m.prevFireHeld, 0);
    EXPECT_EQ(m.holdOffPolls, 1);
    // Spends the hold-off. With prevFireHeld cleared, the button that was down before the reset
    // does not turn into a click on the next poll.
    m.poll();
    m.poll();
    EXPECT_EQ(m.firePressed, 0);
}

}  // namespace
}  // namespace quenby
