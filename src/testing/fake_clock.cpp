/*
 * Sleeping returns at once: it records the request and moves now_ on. A timer period is only
 * recorded.
 */
#include "testing/fake_clock.h"

namespace quenby {

void FakeClock::sleepMs(std::uint32_t ms) {
    ++sleepCount_;
    lastSleepMs_ = ms;
    totalSleptMs_ += ms;
    now_ += ms;
}

void FakeClock::requestTimerPeriod(std::uint32_t periodMs) {
    ++periodRequests_;
    lastPeriodMs_ = periodMs;
}

}  // namespace quenby
