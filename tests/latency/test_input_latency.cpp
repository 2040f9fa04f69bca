// A key event reaches the game at the first tick after it was queued: one
// tick (40 ms) at most, however the event falls in the loop's cycle. The
// real path runs: the event waits in the window's queue (posted while the
// loop sleeps), the pass pumps it into the key table through the window's
// key handler, and the keyboard controller polls it in the next tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "app/app_state.h"
#include "app/settings.h"
#include "desktop/application.h"
#include "desktop/application_fixture.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/clock.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "testing/fake_clock.h"
#include "testing/memory_registry.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby {
namespace {

constexpr std::uint32_t kTickMs = 40;

// A clock that stands still while code runs; sleeping advances it one
// millisecond at a time and runs what was scheduled for each moment, as
// events arrive while the program sleeps.
class EventClock : public FakeClock {
public:
    explicit EventClock(std::uint32_t start) : FakeClock(start) {}

    void at(std::uint32_t ms, std::function<void()> action) {
        actions_.emplace(ms, std::move(action));
    }
    void sleepMs(std::uint32_t ms) override {
        for (std::uint32_t i = 0; i < ms; ++i) {
            FakeClock::sleepMs(1);
            runDue();
        }
    }

private:
    void runDue() {
        while (!actions_.empty() && actions_.begin()->first <= nowMs()) {
            auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
        }
    }
    std::multimap<std::uint32_t, std::function<void()>> actions_;
};

// A keyboard controller on the key table the window's keys go into, noting
// the clock at every poll that reports a press of Space or of Left.
class WatchedKeyboard : public KeyboardController {
public:
    WatchedKeyboard(Clock& clock, KeyState& keys, const bool& foreground)
        : KeyboardController(keys, foreground), clock_(clock) {}
    void poll() override {
        KeyboardController::poll();
        ++polls;
        if (firePressed) firePolls.push_back({polls, clock_.nowMs()});
        if (newDirX < 0) leftPolls.push_back({polls, clock_.nowMs()});
    }
    // The number of the poll (counted from 1) and the clock at it.
    struct Poll {
        int number;
        std::uint32_t at;
    };
    int polls = 0;
    std::vector<Poll> firePolls;
    std::vector<Poll> leftPolls;

private:
    Clock& clock_;
};

// The application on the program's doubles, with a clock that runs the
// test's events and a keyboard controller that notes its polls.
class InputLatencyTest : public test::ApplicationFixture {
protected:
    void SetUp() override {
        startApplication(system(&clock_, &keyboard_));
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        // A second of title screen: the loop runs in step with its ticks.
        runUntil(clock_.nowMs() + 1000);
    }
    MainWindow* window() { return application_->window(); }
    Game& game() { return *application_->game(); }

    void runUntil(std::uint32_t ms) {
        while (std::int32_t(clock_.nowMs() - ms) < 0) application_->runPass();
    }
    // Posts the key event to the window at the given moment; the loop
    // finds it in the queue at its next pump. pollsBefore, when given, gets
    // the number of polls made until then.
    void postAt(std::uint32_t ms, QEvent::Type type, Qt::Key key, int* pollsBefore = nullptr) {
        MainWindow* target = window();
        clock_.at(ms, [this, target, type, key, pollsBefore] {
            if (pollsBefore) *pollsBefore = keyboard_.polls;
            QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier));
        });
    }
    // The moment of the latest 40 ms boundary of the frame clock.
    std::uint32_t lastBoundary() {
        return clock_.nowMs() - (clock_.nowMs() - game().clockOrigin()) % kTickMs;
    }

    EventClock clock_{5000};
    WatchedKeyboard keyboard_{clock_, keyInput, foreground};
};

// Whenever in the cycle the event comes, the tick that sees it is the
// first one after it, at most one tick later.
TEST_F(InputLatencyTest, AKeyEventIsSeenByTheFirstTickAfterIt) {
    for (std::uint32_t offset : {0u, 1u, 2u, 7u, 19u, 20u, 33u, 38u, 39u, 40u}) {
        SCOPED_TRACE(offset);
        std::uint32_t at = lastBoundary() + kTickMs + offset;
        int pollsBefore = -1;
        keyboard_.leftPolls.clear();
        postAt(at, QEvent::KeyPress, Qt::Key_Left, &pollsBefore);
        postAt(at + 200, QEvent::KeyRelease, Qt::Key_Left);
        runUntil(at + 300);
        ASSERT_EQ(keyboard_.leftPolls.size(), 1u);
        const WatchedKeyboard::Poll seen = keyboard_.leftPolls.front();
        EXPECT_EQ(seen.number, pollsBefore + 1);
        EXPECT_GE(seen.at, at);
        EXPECT_LE(seen.at - at, kTickMs);
    }
}

// Space on the title screen: the tick that sees it asks for the start, the
// pass runs the command, and the game is under way a tick later.
TEST_F(InputLatencyTest, SpaceOnTheTitleStartsTheGameWithinTwoTicks) {
    ASSERT_EQ(game().currentWorld(), &game().introWorld());
    std::uint32_t at = lastBoundary() + kTickMs + 17;
    postAt(at, QEvent::KeyPress, Qt::Key_Space);
    postAt(at + 100, QEvent::KeyRelease, Qt::Key_Space);
    std::uint32_t started = 0;
    while (clock_.nowMs() < at + 500 && !started) {
        application_->runPass();
        if (!game().gameOver) started = clock_.nowMs();
    }
    ASSERT_FALSE(keyboard_.firePolls.empty());
    EXPECT_LE(keyboard_.firePolls.front().at - at, kTickMs);
    ASSERT_NE(started, 0u) << "the game did not start";
    EXPECT_LE(started - at, 2 * kTickMs);
}

// A tap whose press and release both wait in the queue for the same pump
// still reaches the game, once.
TEST_F(InputLatencyTest, ATapBetweenTwoPumpsIsNotLost) {
    std::uint32_t at = lastBoundary() + kTickMs + 5;
    int pollsBefore = -1;
    keyboard_.leftPolls.clear();
    postAt(at, QEvent::KeyPress, Qt::Key_Left, &pollsBefore);
    postAt(at + 1, QEvent::KeyRelease, Qt::Key_Left);
    runUntil(at + 200);
    ASSERT_EQ(keyboard_.leftPolls.size(), 1u);
    EXPECT_EQ(keyboard_.leftPolls.front().number, pollsBefore + 1);
    EXPECT_LE(keyboard_.leftPolls.front().at - at, kTickMs);
}

}  // namespace
}  // namespace quenby
