#include "portal/board_cache.h"

namespace quenby::portal {

std::optional<BoardCache::Lines> BoardCache::top(std::int64_t from, std::int64_t to,
                                                 std::int64_t count,
                                                 std::chrono::milliseconds maxAge,
                                                 const Fill& fill) {
    const Key key{from, to, count};
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key);
        if (found != entries_.end() && now - found->second.readAt < maxAge) {
            return *found->second.lines;
        }
    }
    // Read outside the lock: a slow database holds up no other board.
    auto lines = fill();
    if (lines && maxAge.count() > 0) {
        std::lock_guard lock(mutex_);
        entries_[key] = {now, std::make_shared<const Lines>(*lines)};
    }
    return lines;
}

}  // namespace quenby::portal
