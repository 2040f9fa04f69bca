#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace quenby {

std::uint32_t SteadyClock::nowMs() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return std::uint32_t(std::uint64_t(ms));
}

void SteadyClock::sleepMs(std::uint32_t ms) {
    timespec remaining{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; carry on with what is left of it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

Clock& systemClock() {
    static SteadyClock instance;
    return instance;
}

}  // namespace quenby
