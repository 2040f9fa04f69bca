#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/game_loop.h"
#include "engine/guarded_counter.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "engine/world.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "testing/fake_clock.h"
#include "testing/scripted_keys.h"

namespace quenby {
namespace {

// Key state that notes each poll of the keyboard in the shared log.
class LoggedKeys : public ScriptedKeys {
public:
    explicit LoggedKeys(std::vector<std::string>& log) : log_(log) {}
    int query(int code) override {
        if (code == vk::kRight) log_.push_back("poll");
        return ScriptedKeys::query(code);
    }

private:
    std::vector<std::string>& log_;
};

// An actor that notes its update and draw calls.
class Probe : public Actor {
public:
    Probe(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void move() override { log_.push_back(name_ + ".move"); }
    void draw() override { log_.push_back(name_ + ".draw"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class TestLoop : public GameLoop {
public:
    explicit TestLoop(LoopDevices devices) : GameLoop(devices) {}

    void onTick() override {
        ++ticks;
        if (tickHook) tickHook();
    }

    int ticks = 0;
    std::function<void()> tickHook;
};

class GameLoopTest : public ::testing::Test {
protected:
    GameLoopTest()
        : clock(1000),
          keys(log),
          keyboard(keys, foreground),
          loop(LoopDevices{clock, keyboard, mouse, backBuffer}) {}

    // Runs frames until the loop has run the given number of ticks more.
    int ticksOf(const std::function<void()>& action) {
        int before = loop.ticks;
        action();
        return loop.ticks - before;
    }
    int frame() {
        return ticksOf([this] { loop.runFrame(); });
    }
    std::uint32_t elapsed() { return clock.nowMs() - loop.clockOrigin(); }
    std::int64_t ahead() {
        return std::int64_t(loop.tickCount()) * loop.tickLengthMs() - std::int64_t(elapsed());
    }
    int count(const std::string& entry) const {
        return int(std::count(log.begin(), log.end(), entry));
    }

    std::vector<std::string> log;
    FakeClock clock;
    LoggedKeys keys;
    bool foreground = true;
    KeyboardController keyboard;
    MouseController mouse;
    ScreenSurface backBuffer;
    TestLoop loop;
};

TEST_F(GameLoopTest, Construction) {
    EXPECT_EQ(loop.clockOrigin(), 1000u);
    EXPECT_EQ(loop.tickLengthMs(), 40u);
    EXPECT_EQ(loop.tickCount(), 0u);
    EXPECT_EQ(loop.currentWorld(), nullptr);
    EXPECT_EQ(loop.playTimerStart(), 0u);
    EXPECT_EQ(frame(), 0);  // due equals elapsed: no tick; a 1 ms sleep, not a spin
    EXPECT_EQ(clock.sleepCount(), 1u);
    EXPECT_EQ(clock.lastSleepMs(), 1u);
}

TEST_F(GameLoopTest, TimeBeforeTheFirstFrameIsCaughtUp) {
    clock.advance(100);
    EXPECT_EQ(frame(), 3);
}

TEST_F(GameLoopTest, NinetyFiveMsBehindRunsThreeTicksThenSleepsTheRest) {
    World world;
    world.create<Probe>(log, "p");
    loop.setWorld(&world);
    clock.advance(95);
    int generation = backBuffer.paletteGeneration();
    EXPECT_EQ(frame(), 3);
    EXPECT_EQ(ahead(), 25);
    EXPECT_EQ(count("p.draw"), 1);
    EXPECT_EQ(backBuffer.paletteGeneration(), generation + 1);
    // Ahead of schedule: sleep until just past the next tick's time, run
    // none, draw all the same; the next pass runs that tick at once.
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(clock.lastSleepMs(), 26u);
    EXPECT_EQ(clock.sleepCount(), 1u);
    EXPECT_EQ(count("p.draw"), 2);
    EXPECT_EQ(ahead(), -1);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(clock.sleepCount(), 1u);
}

TEST_F(GameLoopTest, TheTimeUntilTheNextTickIsWhatAFrameWouldSleep) {
    struct Case {
        std::uint32_t now, expected;
    };
    // No tick run yet: the first is owed once a millisecond has passed.
    for (Case c : {Case{1000, 1}, Case{1001, 0}, Case{1040, 0}}) {
        EXPECT_EQ(loop.msUntilNextTick(c.now), c.expected) << c.now;
    }
    clock.advance(95);
    EXPECT_EQ(frame(), 3);  // ticks 1 to 3: the next is due after 1120
    for (Case c : {Case{1095, 26}, Case{1119, 2}, Case{1120, 1}, Case{1121, 0}, Case{1500, 0}}) {
        EXPECT_EQ(loop.msUntilNextTick(c.now), c.expected) << c.now;
    }
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(clock.lastSleepMs(), 26u);
}

TEST_F(GameLoopTest, ResyncAfterALongDialogSkipsTheTime) {
    clock.advance(10000 + 15);
    loop.resyncClock();
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(loop.droppedTicks(), 0u);
}

TEST_F(GameLoopTest, CatchUpIsBoundedToOneSecondPerFrame) {
    clock.advance(10000 + 15);
    EXPECT_EQ(frame(), GameLoop::kMaxTicksPerFrame);
    EXPECT_EQ(loop.droppedTicks(), 250u - 25u);
    EXPECT_GE(ahead(), -39);  // the surplus was dropped
    EXPECT_LE(frame(), 1);
}

TEST_F(GameLoopTest, AMachineSlowerThanTheTickStillReturns) {
    loop.tickHook = [this] { clock.advance(50); };
    clock.advance(40);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(), GameLoop::kMaxTicksPerFrame) << f;
}

TEST_F(GameLoopTest, PollUpdateSwitchThenTick) {
    World world;
    world.create<Probe>(log, "p");
    loop.setWorld(&world);
    loop.tickHook = [this] { log.push_back("tick"); };
    clock.advance(40);
    frame();  // switch: the new world is admitted but not updated
    EXPECT_EQ(log, (std::vector<std::string>{"poll", "tick", "p.draw"}));
    log.clear();
    clock.advance(80);
    frame();  // the world's first update is swallowed (it starts frozen)
    EXPECT_EQ(log, (std::vector<std::string>{"poll", "tick", "poll", "p.move", "tick", "p.draw"}));
}

TEST_F(GameLoopTest, NoTargetWorldMeansNoUpdateNoSwitchNoDraw) {
    World world;
    world.create<Probe>(log, "p");
    int generation = backBuffer.paletteGeneration();
    clock.advance(120);
    EXPECT_EQ(frame(), 3);
    EXPECT_EQ(count("poll"), 3);
    EXPECT_EQ(backBuffer.paletteGeneration(), generation);
    EXPECT_EQ(loop.currentWorld(), nullptr);
}

TEST_F(GameLoopTest, DrawUsesTheCurrentWorldsPalette) {
    World world;
    world.palette.entries.fill(0xFF102030u);
    world.palette.entries[253] = 0xFFFF00FFu;
    loop.setWorld(&world);
    clock.advance(40);
    frame();
    EXPECT_EQ(backBuffer.paletteTable, world.palette.entries);
}

TEST_F(GameLoopTest, SwitchWaitsForTheFrozenWorld) {
    World title, play;
    title.create<Probe>(log, "title");
    play.create<Probe>(log, "play");
    loop.setWorld(&title);
    clock.advance(40);
    frame();
    ASSERT_EQ(loop.currentWorld(), &title);
    title.freeze(50);
    loop.setWorld(&play);
    keyboard.holdOffPolls = 0;
    int ticks = 0;
    while (loop.currentWorld() == &title && ticks < 200) {
        clock.advance(40);
        ticks += frame();
        if (loop.currentWorld() == &title) {
            EXPECT_EQ(keyboard.holdOffPolls, 0);
        }
    }
    EXPECT_EQ(ticks, 51);  // the 51st update ends the freeze, the switch follows at once
    EXPECT_EQ(count("title.draw"), 51);  // drawn every frame while frozen
    EXPECT_EQ(count("title.move"), 0);
    EXPECT_EQ(count("play.draw"), 1);     // admitted at the switch, drawn in its frame
    EXPECT_EQ(keyboard.holdOffPolls, 1);  // both controllers were reset
    EXPECT_EQ(mouse.holdOffPolls, 1);
}

TEST_F(GameLoopTest, SetWorldWithTheCurrentWorldDoesNothingMore) {
    World world;
    loop.setWorld(&world);
    clock.advance(40);
    frame();
    clock.advance(40);
    frame();  // hold-off polls used up
    ASSERT_EQ(keyboard.holdOffPolls, 0);
    world.create<Probe>(log, "late");
    loop.setWorld(&world);
    log.clear();
    clock.advance(40);
    frame();
    EXPECT_EQ(keyboard.holdOffPolls, 0);
    EXPECT_EQ(mouse.holdOffPolls, 0);
    // Admitted by the update, which also moved it.
    EXPECT_EQ(log, (std::vector<std::string>{"poll", "late.move", "late.draw"}));
}

TEST_F(GameLoopTest, PlayTimeCountsOnlyWhileThePlayWorldIsCurrent) {
    World title, play;
    loop.tickHook = [&] { loop.playTimerRunning = loop.currentWorld() == &play; };
    std::uint32_t thisGame = playTimeThisGame, total = playTimeTotal;
    loop.setWorld(&title);
    for (int i = 0; i < 10; ++i) {
        clock.advance(40);
        frame();
    }
    loop.setWorld(&play);
    for (int i = 0; i < 75; ++i) {  // 3 seconds
        clock.advance(40);
        frame();
    }
    loop.setWorld(&title);
    for (int i = 0; i < 10; ++i) {
        clock.advance(40);
        frame();
    }
    // Timing starts at the frame after the first play tick and stops at the
    // frame after the first title tick: 75 frames of 40 ms.
    EXPECT_EQ(playTimeThisGame - thisGame, 3000u);
    EXPECT_EQ(playTimeTotal - total, 3000u);
    EXPECT_FALSE(loop.playTiming());
    loop.resetForNewGame();
    EXPECT_EQ(playTimeThisGame, 0u);
    EXPECT_EQ(playTimeTotal - total, 3000u);
}

TEST_F(GameLoopTest, APauseRunsNoTickDrawsNothingAndIsNotCaughtUp) {
    World world;
    world.create<Probe>(log, "p");
    loop.setWorld(&world);
    clock.advance(40);
    EXPECT_EQ(frame(), 1);
    int draws = count("p.draw");
    loop.setPaused(true);
    // Ten seconds away: each frame sleeps one tick and runs nothing.
    for (int i = 0; i < 250; ++i) {
        clock.advance(40);
        EXPECT_EQ(frame(), 0);
        EXPECT_EQ(clock.lastSleepMs(), 40u);
    }
    EXPECT_EQ(count("p.draw"), draws);
    loop.setPaused(false);
    clock.advance(30);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(loop.droppedTicks(), 0u);
    EXPECT_EQ(count("p.draw"), draws + 1);
}

TEST_F(GameLoopTest, PlayTimeStopsWhilePaused) {
    World play;
    loop.tickHook = [&] { loop.playTimerRunning = loop.currentWorld() == &play; };
    std::uint32_t thisGame = playTimeThisGame, total = playTimeTotal;
    loop.setWorld(&play);
    for (int i = 0; i < 27; ++i) {  // timing runs from the second frame: 1000 ms
        clock.advance(40);
        frame();
    }
    loop.setPaused(true);
    clock.advance(60000);
    frame();
    loop.setPaused(false);
    for (int i = 0; i < 50; ++i) {  // 2000 ms more
        clock.advance(40);
        frame();
    }
    loop.setPaused(true);
    EXPECT_EQ(playTimeThisGame - thisGame, 3000u);
    EXPECT_EQ(playTimeTotal - total, 3000u);
}

// What a game in progress has played and the totals do not hold yet: it
// grows while the game runs, is nothing while paused (the time up to the
// pause is in the totals), and counts from the resume.
TEST_F(GameLoopTest, PlayTimeInProgressIsWhatTheTotalsDoNotHoldYet) {
    World play;
    loop.tickHook = [&] { loop.playTimerRunning = loop.currentWorld() == &play; };
    EXPECT_EQ(loop.playTimeInProgress(), 0u);
    loop.setWorld(&play);
    for (int i = 0; i < 27; ++i) {  // timing runs from the second frame: 1000 ms
        clock.advance(40);
        frame();
    }
    const std::uint32_t total = playTimeTotal;
    EXPECT_EQ(loop.playTimeInProgress(), 1000u);
    clock.advance(15);
    EXPECT_EQ(loop.playTimeInProgress(), 1015u);
    loop.setPaused(true);
    EXPECT_EQ(playTimeTotal - total, 1015u);
    clock.advance(60000);
    EXPECT_EQ(loop.playTimeInProgress(), 0u);
    loop.setPaused(false);
    clock.advance(200);
    EXPECT_EQ(loop.playTimeInProgress(), 200u);
    loop.playTimerRunning = false;
    frame();
    EXPECT_EQ(loop.playTimeInProgress(), 0u);
    EXPECT_EQ(playTimeTotal - total, 1215u);
}

TEST_F(GameLoopTest, PlayTimingStartingAtClockZeroStillCounts) {
    FakeClock zero(0);
    TestLoop other(LoopDevices{zero, keyboard, mouse, backBuffer});
    std::uint32_t total = playTimeTotal;
    other.playTimerRunning = true;
    other.runFrame();  // timing starts at clock value 0; the frame then sleeps 1 ms
    EXPECT_TRUE(other.playTiming());
    zero.advance(400);
    other.playTimerRunning = false;
    other.runFrame();
    EXPECT_EQ(playTimeTotal - total, 401u);
}

TEST_F(GameLoopTest, ResetForNewGame) {
    loop.startRequested = true;
    loop.startAllowed = false;
    loop.gameOver = false;
    loop.playTimerRunning = true;
    tamperFlag = true;
    clock.advance(200);
    loop.runFrame();
    std::uint32_t ticks = loop.tickCount();
    loop.resetForNewGame();
    EXPECT_FALSE(tamperFlag);
    EXPECT_FALSE(loop.startRequested);
    EXPECT_TRUE(loop.startAllowed);
    EXPECT_TRUE(loop.gameOver);
    EXPECT_FALSE(loop.playTimerRunning);
    EXPECT_FALSE(loop.playTiming());
    EXPECT_EQ(playTimeThisGame, 0u);
    EXPECT_EQ(loop.tickCount(), ticks);  // the clock is left alone
}

TEST_F(GameLoopTest, TheTimerPeriodIsRequestedEveryFrame) {
    for (int i = 0; i < 3; ++i) loop.runFrame();
    EXPECT_EQ(clock.periodRequests(), 3u);
    EXPECT_EQ(clock.lastPeriodMs(), TimerCaps{}.minPeriodMs);
}

TEST_F(GameLoopTest, TickLength) {
    clock.advance(130);
    loop.setTickLength(20);  // resyncs: 130 / 20 = 6 ticks done, 10 ms into the 7th
    EXPECT_EQ(loop.tickCount(), 6u);
    EXPECT_EQ(frame(), 1);
    loop.setTickLength(0);
    EXPECT_EQ(loop.tickLengthMs(), 1u);
    clock.advance(5);
    EXPECT_EQ(frame(), 5);
}

TEST(GameLoopWrapTest, FortyNineDaysInTheWrapChangesNothing) {
    FakeClock clock(5000);
    bool foreground = true;
    ScriptedKeys keys;
    KeyboardController keyboard(keys, foreground);
    MouseController mouse;
    ScreenSurface backBuffer;
    TestLoop loop(LoopDevices{clock, keyboard, mouse, backBuffer});
    // 2^32 - 101 ms after construction, the elapsed time is about to wrap.
    clock.advance(0xFFFFFFFFu - 100);
    loop.resyncClock();
    for (int f = 0; f < 20; ++f) {
        clock.advance(30);
        loop.runFrame();
        EXPECT_LE(clock.lastSleepMs(), 41u) << f;
    }
    // 600 ms and the sleeps of up to 1 ms past each tick's time: 15 ticks,
    // give or take the ones in progress at the resync and at the end.
    EXPECT_GE(loop.ticks, 14);
    EXPECT_LE(loop.ticks, 17);
}

}  // namespace
}  // namespace quenby
