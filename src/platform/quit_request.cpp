#include "platform/quit_request.h"

#include <atomic>

namespace quenby {

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void noteQuitRequest() noexcept {
    requested.store(true, std::memory_order_relaxed);
}

bool quitRequested() noexcept {
    return requested.load(std::memory_order_relaxed);
}

void clearQuitRequest() noexcept {
    requested.store(false, std::memory_order_relaxed);
}

}  // namespace quenby
