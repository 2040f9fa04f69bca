#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "portal/storage.h"

namespace quenby::portal {

// The top lines of the boards as read a moment ago, kept per process: safe
// to lose, and at most maxAge behind what any process stored.
class BoardCache {
public:
    using Lines = std::vector<BoardLine>;
    using Fill = std::function<std::optional<Lines>()>;

    // The lines kept for the board's first count lines when younger than
    // maxAge, else what fill reads (kept when it succeeds).
    std::optional<Lines> top(std::int64_t from, std::int64_t to, std::int64_t count,
                             std::chrono::milliseconds maxAge, const Fill& fill);

private:
    using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    struct Entry {
        std::chrono::steady_clock::time_point readAt;
        std::shared_ptr<const Lines> lines;
    };

    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

}  // namespace quenby::portal
