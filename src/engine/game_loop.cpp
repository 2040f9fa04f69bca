/*
 * Runs the game in fixed steps against a millisecond clock. A tick is due at clockOrigin_ plus
 * tickCount_ times the tick length, so time is skipped just by rewriting the count. An unpaused
 * frame settles play time, sleeps or runs owed ticks, then draws. The current world changes only
 * inside a tick, after the old world's update and before onTick.
 */
#include "engine/game_loop.h"

#include "engine/guarded_counter.h"
#include "engine/input_devices.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "engine/world.h"
#include "gfx/screen_surface.h"

namespace quenby {

std::uint32_t playTimeThisGame = 0;
std::uint32_t playTimeTotal = 0;

GameLoop::GameLoop(LoopDevices loopDevices) : devices(loopDevices) {
    // The origin comes first, because setTickLength resyncs and measures elapsed time from it.
    clockOrigin_ = devices.clock.nowMs();
    setTickLength(kDefaultTickMs);
}

void GameLoop::setTickLength(std::uint32_t ms) {
    // resyncClock divides by this length. The count is in its units: at 1000 ms elapsed, going
    // from 40 to 20 turns 25 ticks into 50.
    tickLengthMs_ = ms == 0 ? 1 : ms;
    resyncClock();
}

void GameLoop::resyncClock() {
    tickCount_ = (devices.clock.nowMs() - clockOrigin_) / tickLengthMs_;
}

std::int32_t GameLoop::behindMs(std::uint32_t now) const {
    std::uint32_t elapsed = now - clockOrigin_;
    std::uint32_t due = tickCount_ * tickLengthMs_;
    return std::int32_t(elapsed - due);
}

std::uint32_t GameLoop::msUntilNextTick(std::uint32_t now) const {
    // Also a tick due exactly now waits, so that a pass never spins.
    std::int32_t behind = behindMs(now);
    // At 5 ms before the due time the wait is 6, so the tick runs 1 ms past due. The 64-bit step
    // keeps the subtraction from overflowing.
    return behind > 0 ? 0 : std::uint32_t(1 - std::int64_t(behind));
}

void GameLoop::accountPlayTime(std::uint32_t now) {
    if (playTimerRunning && !playTiming_) {
        playTimerStart_ = now;
        playTiming_ = true;
    } else if (!playTimerRunning && playTiming_) {
        std::uint32_t played = now - playTimerStart_;
        playTimeThisGame += played;
        playTimeTotal += played;
        playTimerStart_ = 0;
        playTiming_ = false;
    }
}

std::uint32_t GameLoop::playTimeInProgress() const {
    // While paused, the time up to the pause is in the totals already.
    return playTiming_ && !paused_ ? devices.clock.nowMs() - playTimerStart_ : 0;
}

void GameLoop::runTick() {
    devices.keyboard.poll();
    devices.mouse.poll();
    if (targetWorld_) {
        if (currentWorld_) currentWorld_->update();
        // A frozen world is still updated but holds the switch back. The new world gets its first
        // update on the next tick.
        if (targetWorld_ != currentWorld_ && (!currentWorld_ || !currentWorld_->frozen())) {
            currentWorld_ = targetWorld_;
            currentWorld_->flushPending();
            devices.keyboard.reset();
            devices.mouse.reset();
        }
    }
    onTick();
    ++tickCount_;
}

void GameLoop::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    std::uint32_t now = devices.clock.nowMs();
    if (paused_) {
        // playTiming_ stays set during the pause; resuming moves the start, so the time banked
        // here is not counted twice.
        if (playTiming_) {
            std::uint32_t played = now - playTimerStart_;
            playTimeThisGame += played;
            playTimeTotal += played;
        }
    } else {
        if (playTiming_) playTimerStart_ = now;
        resyncClock();
    }
}

void GameLoop::runFrame() {
    Clock& clock = devices.clock;
    if (paused_) {
        clock.sleepMs(tickLengthMs_);
        return;
    }
    accountPlayTime(clock.nowMs());

    timerCaps_ = clock.timerCaps();
    clock.requestTimerPeriod(timerCaps_.minPeriodMs);

    // A tick runs once its time has passed; until then the loop sleeps.
    if (std::uint32_t wait = msUntilNextTick(clock.nowMs()); wait > 0) {
        clock.sleepMs(wait);
    } else {
        int ran = 0;
        do {
            runTick();
            ++ran;
        } while (behindMs(clock.nowMs()) > 0 && ran < kMaxTicksPerFrame);
        // If 1000 ms are still owed after 25 ticks of 40 ms, the resync raises the count by 25,
        // recorded as dropped.
        if (behindMs(clock.nowMs()) > 0) {
            std::uint32_t before = tickCount_;
            resyncClock();
            droppedTicks_ += tickCount_ - before;
        }
    }

    // A null target stops updates and drawing, though currentWorld_ is kept.
    if (targetWorld_ && currentWorld_) {
        devices.screen.setPalette(currentWorld_->palette.entries);
        // A scene that would draw the picture already there leaves it be.
        devices.screen.drawScene([this] { currentWorld_->draw(); });
    }
}

void GameLoop::resetForNewGame() {
    tamperFlag = false;
    playTimeThisGame = 0;
    playTimerStart_ = 0;
    playTiming_ = false;
    playTimerRunning = false;
    startRequested = false;
    startAllowed = true;
    gameOver = true;
}

}  // namespace quenby
