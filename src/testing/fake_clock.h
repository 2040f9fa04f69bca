/*
 * Keeps the time as a 32-bit millisecond count that sleepMs, advance and set change, while reading
 * it does not. Requests for sleep and timer periods are tallied apart from it, for a test to
 * check.
 */
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace quenby {

// A clock for tests: it stands still until advanced, and sleeping advances it.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::uint32_t startMs = 0) : now_(startMs) {}

    std::uint32_t nowMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override;
    void requestTimerPeriod(std::uint32_t periodMs) override;

    // Not counted as a sleep. The sum wraps as unsigned: 0xFFFFFFFF advanced by 2 gives 1.
    void advance(std::uint32_t ms) { now_ += ms; }
    // May also move the time backwards.
    void set(std::uint32_t ms) { now_ = ms; }

    std::uint32_t sleepCount() const { return sleepCount_; }
    std::uint32_t lastSleepMs() const { return lastSleepMs_; }
    std::uint32_t totalSleptMs() const { return totalSleptMs_; }
    std::uint32_t periodRequests() const { return periodRequests_; }
    std::uint32_t lastPeriodMs() const { return lastPeriodMs_; }

private:
    std::uint32_t now_;
    std::uint32_t sleepCount_ = 0;
    std::uint32_t lastSleepMs_ = 0;
    std::uint32_t totalSleptMs_ = 0;
    std::uint32_t periodRequests_ = 0;
    std::uint32_t lastPeriodMs_ = 0;
};

}  // namespace quenby
