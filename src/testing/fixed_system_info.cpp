/*
 * Integer division makes the steps: from 100 with 3 reads per second, four reads give 100, 100,
 * 100, 101.
 */
#include "testing/fixed_system_info.h"

namespace quenby {

std::int64_t SteppingCalendarClock::nowSeconds() {
    return start_ + std::int64_t(reads_++ / readsPerSecond_);
}

}  // namespace quenby
