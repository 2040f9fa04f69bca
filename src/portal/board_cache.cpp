#include "portal/board_cache.h"

#include <algorithm>
#include <limits>

namespace quenby::portal {

RankTable::RankTable(const std::vector<ScoreCount>& counts) {
    above_.reserve(counts.size());
    std::int64_t players = 0;
    for (const ScoreCount& count : counts) {
        above_.push_back({count.score, players});
        players += count.players;
    }
    // The total, above any score lower than the lowest.
    above_.push_back({std::numeric_limits<std::int64_t>::min(), players});
}

std::int64_t RankTable::above(std::int64_t score) const {
    // The first entry at or below the score: the players above it are
    // those above that entry.
    auto at =
        std::lower_bound(above_.begin(), above_.end(), score,
                         [](const ScoreCount& entry, std::int64_t s) { return entry.score > s; });
    return at == above_.end() ? above_.back().players : at->players;
}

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

std::shared_ptr<const RankTable> BoardCache::ranks(std::int64_t from, std::int64_t to,
                                                   std::chrono::milliseconds maxAge,
                                                   const CountsFill& fill) {
    const std::pair<std::int64_t, std::int64_t> key{from, to};
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        auto found = ranks_.find(key);
        if (found != ranks_.end() && now - found->second.readAt < maxAge) {
            return found->second.table;
        }
    }
    auto counts = fill();
    if (!counts) return nullptr;
    auto table = std::make_shared<const RankTable>(*counts);
    if (maxAge.count() > 0) {
        std::lock_guard lock(mutex_);
        ranks_[key] = {now, table};
    }
    return table;
}

}  // namespace quenby::portal
