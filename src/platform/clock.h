#pragma once

#include <cstdint>

namespace quenby {

// The shortest and longest period the timer behind the clock supports, in ms.
struct TimerCaps {
    std::uint32_t minPeriodMs = 1;
    std::uint32_t maxPeriodMs = 1000000;
};

// A millisecond clock that counts up and wraps at 2^32, with a sleep.
class Clock {
public:
    virtual ~Clock() = default;

    virtual std::uint32_t nowMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
    virtual TimerCaps timerCaps() const { return {}; }
    // Asks for the given timer period so that nowMs and sleepMs are accurate to it.
    virtual void requestTimerPeriod(std::uint32_t periodMs) = 0;
};

// The real clock on the monotonic system clock.
class SteadyClock : public Clock {
public:
    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
    // The monotonic clock and nanosleep are accurate to well under a
    // millisecond on Linux, so there is nothing to request.
    void requestTimerPeriod(std::uint32_t) override {}
};

// The program's real clock.
Clock& systemClock();

}  // namespace quenby
