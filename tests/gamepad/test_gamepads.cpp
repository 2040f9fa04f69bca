// Gamepads on SDL's virtual controllers, feeding a pad input and key table
// of their own.
#include "platform/sdl/gamepads.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "engine/keyboard_controller.h"
#include "platform/key_state.h"
#include "virtual_pad.h"

namespace quenby {
namespace {

class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pads_ = Gamepads::open(input_);
        ASSERT_TRUE(pads_);
    }
    void TearDown() override { pads_.reset(); }

    // Looks at the down bit alone. The query also uses up a waiting pressed bit, so a test that
    // checks for a press has to query the table directly, before calling this.
    bool down(int key) { return (keys_.query(key) & KeyState::kDownBit) != 0; }

    KeyTable keys_;
    PadInput input_{keys_};
    std::unique_ptr<Gamepads> pads_;
};

TEST_F(GamepadsTest, PluggingInAndOutWhileRunningOpensAndLetsGo) {
    EXPECT_EQ(pads_->connectedCount(), 0u);
    auto pad = std::make_unique<test::VirtualPad>();
    ASSERT_TRUE(pad->plugged());
    pads_->poll();
    EXPECT_EQ(pads_->connectedCount(), 1u);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pads_->poll();
    EXPECT_TRUE(down(vk::kLeft));
    pad->unplug();  // pulled out while the button is held
    pads_->poll();
    EXPECT_EQ(pads_->connectedCount(), 0u);
    // A pad that is gone can send no release, so the poll that notices the loss has to let go of
    // its keys itself.
    EXPECT_FALSE(down(vk::kLeft));

    test::VirtualPad second;
    test::VirtualPad third;
    pads_->poll();
    EXPECT_EQ(pads_->connectedCount(), 2u);
    // A and B both stand for Space, so the key has two holders here and may go up only with the
    // last of them.
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    third.button(SDL_CONTROLLER_BUTTON_B, true);
    pads_->poll();
    second.button(SDL_CONTROLLER_BUTTON_A, false);
    pads_->poll();
    EXPECT_TRUE(down(vk::kSpace));  // the other pad still holds it
    third.button(SDL_CONTROLLER_BUTTON_B, false);
    pads_->poll();
    EXPECT_FALSE(down(vk::kSpace));
}

// The main loop's poll: with no pad open it looks for one only every
// kLookForPadsMs (the clock wrapping on the way), and once one is open
// every poll reads it, its pulling out included.
TEST_F(GamepadsTest, TheLoopsPollLooksForPadsEveryFewHundredMsAndReadsOpenOnesEveryTime) {
    // The start lies 256 ms before the wrap. Past it the clock reads a small number again, so
    // elapsed time only comes out right as an unsigned 32-bit difference, not by comparing the
    // times themselves.
    const std::uint32_t start = 0xFFFFFF00u;  // wraps at 2^32 within the test
    const std::uint32_t look = Gamepads::kLookForPadsMs;
    // This first look finds nothing and starts the interval; the pad plugged in next has to wait
    // until it is over.
    pads_->pollAt(start);
    auto pad = std::make_unique<test::VirtualPad>();
    ASSERT_TRUE(pad->plugged());
    pads_->pollAt(start + look - 1);
    EXPECT_EQ(pads_->connectedCount(), 0u);
    pads_->pollAt(start + look);
    EXPECT_EQ(pads_->connectedCount(), 1u);
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    // The same time as the poll before: an open pad is read even when no time has passed.
    pads_->pollAt(start + look);
    EXPECT_TRUE(down(vk::kSpace));
    pad->button(SDL_CONTROLLER_BUTTON_A, false);
    pads_->pollAt(start + look + 1);
    EXPECT_FALSE(down(vk::kSpace));
    pad->unplug();
    // The next interval counts from this poll, which finds the pad gone. The poll at 2 * look + 1
    // comes look - 1 ms later and is too early; the one at 2 * look + 2 is due.
    pads_->pollAt(start + look + 2);
    EXPECT_EQ(pads_->connectedCount(), 0u);

    test::VirtualPad again;  // plugged in again: found at the next look
    pads_->pollAt(start + 2 * look + 1);
    EXPECT_EQ(pads_->connectedCount(), 0u);
    pads_->pollAt(start + 2 * look + 2);
    EXPECT_EQ(pads_->connectedCount(), 1u);
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct ButtonCase {
    const char* name;
    SDL_GameControllerButton button;
    int key;  // 0: stands for no key
};

class GamepadButtons : public GamepadsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(GamepadButtons, HoldTheirKey) {
    const ButtonCase& c = GetParam();
    test::VirtualPad pad;
    // Opens the pad first, so that the button goes down on a pad already being read.
    pads_->poll();
    pad.button(c.button, true);
    pads_->poll();
    // All six keys are checked, so a button that also pressed a wrong key would fail. With key 0
    // none of them matches and all have to be up.
    for (int key : {vk::kUp, vk::kDown, vk::kLeft, vk::kRight, vk::kSpace, vk::kReturn}) {
        EXPECT_EQ(down(key), key == c.key) << key;
    }
    pad.button(c.button, false);
    pads_->poll();
    if (c.key) EXPECT_FALSE(down(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Pad, GamepadButtons,
    ::testing::Values(ButtonCase{"dpad_up", SDL_CONTROLLER_BUTTON_DPAD_UP, vk::kUp},
                      ButtonCase{"dpad_down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, vk::kDown},
                      ButtonCase{"dpad_left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, vk::kLeft},
                      ButtonCase{"dpad_right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, vk::kRight},
                      ButtonCase{"a", SDL_CONTROLLER_BUTTON_A, vk::kSpace},
                      ButtonCase{"b", SDL_CONTROLLER_BUTTON_B, vk::kSpace},
                      ButtonCase{"start", SDL_CONTROLLER_BUTTON_START, vk::kSpace},
                      ButtonCase{"x", SDL_CONTROLLER_BUTTON_X, 0},
                      ButtonCase{"back", SDL_CONTROLLER_BUTTON_BACK, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamepadsTest, TheLeftStickSteersBeyondHalfWayAndLetsGoCloserIn) {
    test::VirtualPad pad;
    pads_->poll();
    struct Step {
        SDL_GameControllerAxis axis;
        int value;
        bool left, right, up, down;
    };
    // The steps build on each other, as an axis keeps its value until it is moved again: the LEFTY
    // steps still expect Right from the LEFTX step before. Of a full 32768, half is 16384 and 3/8
    // is 12288, so -20000 presses Left, -14000 keeps it and -12000 lets go. The gap stops a stick
    // resting near one limit from flickering.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -10000, false, false, false, false},
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, true, false, false, false},
        {SDL_CONTROLLER_AXIS_LEFTX, -14000, true, false, false, false},  // still beyond 3/8
        {SDL_CONTROLLER_AXIS_LEFTX, -12000, false, false, false, false},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, false, true, false, false},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, false, true, true, false},  // a diagonal
        {SDL_CONTROLLER_AXIS_LEFTY, 30000, false, true, false, true},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768, false, true, false, true},  // the right stick: nothing
        {SDL_CONTROLLER_AXIS_LEFTX, 0, false, false, false, true},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, false, false, false, false},
    };
    for (const Step& step : steps) {
        pad.axis(step.axis, step.value);
        pads_->poll();
        EXPECT_EQ(down(vk::kLeft), step.left) << step.axis << " " << step.value;
        EXPECT_EQ(down(vk::kRight), step.right) << step.axis << " " << step.value;
        EXPECT_EQ(down(vk::kUp), step.up) << step.axis << " " << step.value;
        EXPECT_EQ(down(vk::kDown), step.down) << step.axis << " " << step.value;
    }
}

TEST_F(GamepadsTest, APressAndReleaseBetweenTwoPollsStillCounts) {
    test::VirtualPad pad;
    pads_->poll();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pads_->poll();
    // Both events reach the table in one poll, which leaves the key up but its press recorded.
    // Reading takes the press away, so the second query gives 0.
    EXPECT_EQ(keys_.query(vk::kSpace), KeyState::kPressedBit);
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
}

TEST_F(GamepadsTest, StartIsSpaceOnlyWhereTheGameWaitsForIt) {
    test::VirtualPad pad;
    pads_->poll();
    input_.setStartIsSpace(false);  // driving
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pads_->poll();
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
    input_.setStartIsSpace(true);  // still held from before: no press
    pads_->poll();
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pads_->poll();
    EXPECT_EQ(keys_.query(vk::kSpace), KeyState::kDownBit | KeyState::kPressedBit);
    input_.setStartIsSpace(false);  // the game began: the held Start lets go
    EXPECT_EQ(keys_.query(vk::kSpace), 0);
}

TEST_F(GamepadsTest, TheKeyboardWorksUnchangedBeside) {
    test::VirtualPad pad;
    pads_->poll();
    keys_.press(vk::kRight);
    // The keyboard and the pad now both hold Right, and the table has to keep them apart so that
    // one letting go does not end the other's hold.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    pads_->poll();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    pads_->poll();
    EXPECT_TRUE(down(vk::kRight));  // the key is still held
    keys_.release(vk::kRight);
    EXPECT_FALSE(down(vk::kRight));
}

// While another window is in front the keyboard controller reads nothing,
// the gamepads' keys included, and keeps its outputs; back in front it
// sees what the pad holds then.
TEST_F(GamepadsTest, WhileTheWindowIsNotInFrontThePadIsFrozenLikeTheKeys) {
    // The controller follows this variable, so changing it later moves the window behind or in
    // front.
    bool foreground = true;
    KeyboardController controller(keys_, foreground);
    test::VirtualPad pad;
    pads_->poll();
    controller.poll();  // the hold-off poll after construction
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pads_->poll();
    controller.poll();
    EXPECT_EQ(controller.dirX, -1);
    foreground = false;
    keys_.releaseKeyboard();  // what the window does when it goes behind
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    // The pads go on feeding the table while the window is behind; it is the controller that stops
    // reading. Left is up in the table by now, yet dirX stays at -1.
    pads_->poll();
    controller.poll();
    EXPECT_EQ(controller.dirX, -1);
    EXPECT_EQ(controller.firePressed, 0);
    foreground = true;
    // The pads need no further poll, as the table already has A down and Left up from the one made
    // behind.
    controller.poll();
    EXPECT_EQ(controller.dirX, 0);
    EXPECT_EQ(controller.fireHeld, 1);  // the pad still holds A
}

TEST(GamepadsSignals, StartingSdlsControllersLeavesSigintAndSigtermAlone) {
    KeyTable keys;
    PadInput input(keys);
    auto pads = Gamepads::open(input);
    ASSERT_TRUE(pads);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

}  // namespace
}  // namespace quenby
