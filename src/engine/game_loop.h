#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace quenby {

class KeyboardController;
class MouseController;
class ScreenSurface;
class World;

// Play time in ms since the last new game, and since the program started.
extern std::uint32_t playTimeThisGame;
extern std::uint32_t playTimeTotal;

// What the frame clock drives: the game loop's part of the program's
// devices (System).
struct LoopDevices {
    Clock& clock;
    KeyboardController& keyboard;
    MouseController& mouse;
    ScreenSurface& screen;
};

// The fixed-step clock of the program and the base of the game: runFrame
// runs every tick that is due (input, world update, world switch, onTick)
// and then draws the current world once.
class GameLoop {
public:
    static constexpr std::uint32_t kDefaultTickMs = 40;
    // At most one second of owed ticks runs in one call; the rest is dropped
    // so that a machine slower than the tick still returns to the main loop.
    static constexpr int kMaxTicksPerFrame = 25;

    explicit GameLoop(LoopDevices devices);
    virtual ~GameLoop() = default;

    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    virtual void onTick() = 0;

    // A tick length of 0 counts as 1 ms.
    void setTickLength(std::uint32_t ms);
    // Skips the time since the last tick instead of catching it up.
    void resyncClock();
    // The switch happens inside the next tick on which the current world is
    // not frozen.
    void setWorld(World* world) { targetWorld_ = world; }
    World* currentWorld() const { return currentWorld_; }
    World* targetWorld() const { return targetWorld_; }
    void runFrame();
    // While paused no tick runs, nothing is drawn (the picture of the pause
    // stays) and play time stops counting; a frame only sleeps one tick's
    // length, so the loop neither spins nor runs on. Resuming skips the
    // paused time instead of catching it up.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // The base part of a new game; the clock is not touched.
    void resetForNewGame();

    // The milliseconds from now until the next tick is due, at least 1; 0
    // when one is owed.
    std::uint32_t msUntilNextTick(std::uint32_t now) const;

    std::uint32_t tickCount() const { return tickCount_; }
    std::uint32_t tickLengthMs() const { return tickLengthMs_; }
    std::uint32_t clockOrigin() const { return clockOrigin_; }
    std::uint32_t playTimerStart() const { return playTimerStart_; }
    bool playTiming() const { return playTiming_; }
    // The part of playTimeTotal still running in a game in progress: the
    // time since its timer started, counted at the next frame.
    std::uint32_t playTimeInProgress() const;
    const TimerCaps& timerCaps() const { return timerCaps_; }
    // Ticks dropped by the bound on the catch-up since construction.
    std::uint32_t droppedTicks() const { return droppedTicks_; }

    bool startRequested = false;
    bool startAllowed = false;
    bool gameOver = true;
    bool playTimerRunning = false;

protected:
    LoopDevices devices;

private:
    void accountPlayTime(std::uint32_t now);
    void runTick();
    // elapsed − due as a signed difference, so that the wrap of the
    // millisecond count after 49.7 days changes nothing.
    std::int32_t behindMs(std::uint32_t now) const;

    std::uint32_t tickCount_ = 0;
    std::uint32_t tickLengthMs_ = kDefaultTickMs;
    std::uint32_t clockOrigin_ = 0;
    TimerCaps timerCaps_;
    World* currentWorld_ = nullptr;
    World* targetWorld_ = nullptr;
    std::uint32_t playTimerStart_ = 0;
    // Timing is in progress; kept apart from the start so that a start at
    // clock value 0 still counts.
    bool playTiming_ = false;
    std::uint32_t droppedTicks_ = 0;
    bool paused_ = false;
};

}  // namespace quenby
