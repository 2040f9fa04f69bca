// The pads' raw states as the page reports them, mapped by the core.
#include "app/pad_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/key_state.h"

namespace quenby {
namespace {

class PadInputTest : public ::testing::Test {
protected:
    bool down(int key) { return (keys_.query(key) & KeyState::kDownBit) != 0; }

    KeyTable keys_;
    PadInput input_{keys_};
};

TEST_F(PadInputTest, WholeStatesSteerAndThrowAsTheirChangesWouldOneByOne) {
    struct Step {
        std::uint16_t buttons;
        int x, y;
        bool up, down, left, right, space;
    };
    const Step steps[] = {
        {0, 0, 0, false, false, false, false, false},
        {1 << 0, 0, 0, true, false, false, false, false},          // d-pad up
        {1 << 0 | 1 << 3, 0, 0, true, false, false, true, false},  // and right
        {0, -20000, 0, false, false, true, false, false},          // stick left past half
        {0, -14000, 0, false, false, true, false, false},          // still beyond 3/8
        {0, -12000, 30000, false, true, false, false, false},      // let go; stick down
        {1 << 8, 0, 0, false, false, false, false, true},          // A
        {1 << 9 | 1 << 1, 0, 0, false, true, false, false, true},  // B and d-pad down
        {0, 0, 0, false, false, false, false, false},
    };
    for (const Step& step : steps) {
        input_.setState(7, step.buttons, step.x, step.y);
        SCOPED_TRACE(testing::Message() << step.buttons << " " << step.x << " " << step.y);
        EXPECT_EQ(down(vk::kUp), step.up);
        EXPECT_EQ(down(vk::kDown), step.down);
        EXPECT_EQ(down(vk::kLeft), step.left);
        EXPECT_EQ(down(vk::kRight), step.right);
        EXPECT_EQ(down(vk::kSpace), step.space);
    }
    EXPECT_EQ(input_.count(), 1u);
}

TEST_F(PadInputTest, TwoPadsHoldAKeyUntilBothLetGoAndAPadGoneLetsGoOfItsKeys) {
    input_.setState(0, 1 << 2, 0, 0);
    input_.setState(1, 1 << 2, 0, 0);
    input_.setState(0, 0, 0, 0);
    EXPECT_TRUE(down(vk::kLeft));
    input_.remove(1);
    EXPECT_FALSE(down(vk::kLeft));
    EXPECT_EQ(input_.count(), 1u);
}

TEST_F(PadInputTest, StartIsSpaceOnTheTitleAndWhileDrivingAPressOfItsOwn) {
    std::vector<bool> moves;
    input_.onStartMoved([&moves](bool down) { moves.push_back(down); });
    input_.setState(0, 1 << 10, 0, 0);
    EXPECT_EQ(keys_.query(vk::kSpace), KeyState::kDownBit | KeyState::kPressedBit);
    EXPECT_FALSE(input_.takeStartPress());
    input_.setStartIsSpace(false);  // the game began: the held Start lets go
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
    input_.setState(0, 0, 0, 0);
    input_.setState(0, 1 << 10, 0, 0);
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
    EXPECT_TRUE(input_.takeStartPress());
    EXPECT_FALSE(input_.takeStartPress());
    input_.setState(0, 1 << 10, 0, 0);  // still held: no new press
    EXPECT_FALSE(input_.takeStartPress());
    EXPECT_EQ(moves, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace quenby
