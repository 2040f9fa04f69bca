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

// How many players of a board stand above each score, as counted a moment
// ago.
class RankTable {
public:
    // From the players at each score, highest first.
    explicit RankTable(const std::vector<ScoreCount>& counts);
    // The players whose best is above the score.
    std::int64_t above(std::int64_t score) const;

private:
    // Each score, highest first, with the players above it.
    std::vector<ScoreCount> above_;
};

// The top lines of the boards and their rank tables as read a moment ago,
// kept per process: safe to lose, and at most maxAge (and the time of one
// read) behind what any process stored.
class BoardCache {
public:
    using Lines = std::vector<BoardLine>;
    using Fill = std::function<std::optional<Lines>()>;
    using CountsFill = std::function<std::optional<std::vector<ScoreCount>>()>;

    // The lines kept for the board's first count lines when younger than
    // maxAge, else what fill reads (kept when it succeeds).
    std::optional<Lines> top(std::int64_t from, std::int64_t to, std::int64_t count,
                             std::chrono::milliseconds maxAge, const Fill& fill);
    // The board's rank table when younger than maxAge, else made from what
    // fill reads (kept when it succeeds).
    std::shared_ptr<const RankTable> ranks(std::int64_t from, std::int64_t to,
                                           std::chrono::milliseconds maxAge,
                                           const CountsFill& fill);

    // A value as read at readAt; making while a caller reads it again.
    template <typename T>
    struct Kept {
        std::chrono::steady_clock::time_point readAt;
        std::shared_ptr<const T> value;
        bool making = false;
    };

private:
    using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

    std::mutex mutex_;
    std::map<Key, Kept<Lines>> lines_;
    std::map<std::pair<std::int64_t, std::int64_t>, Kept<RankTable>> ranks_;
};

}  // namespace quenby::portal
