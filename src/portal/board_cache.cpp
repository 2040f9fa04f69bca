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

namespace {

// The value kept under the key when younger than maxAge; else made again
// (read outside the lock: a slow database holds up no other board) and kept
// when made. While one caller makes it again the others get the value kept
// before, so an expired entry costs one read, not one a waiting request.
template <typename Key, typename T, typename Make>
std::shared_ptr<const T> kept(std::mutex& mutex, std::map<Key, BoardCache::Kept<T>>& entries,
                              const Key& key, std::chrono::milliseconds maxAge, const Make& make) {
    auto now = std::chrono::steady_clock::now();
    bool keep = maxAge.count() > 0;
    if (keep) {
        std::lock_guard lock(mutex);
        auto found = entries.find(key);
        if (found != entries.end()) {
            if (now - found->second.readAt < maxAge || found->second.making) {
                return found->second.value;
            }
            found->second.making = true;
        }
    }
    std::shared_ptr<const T> value = make();
    if (keep) {
        std::lock_guard lock(mutex);
        auto& entry = entries[key];
        entry.making = false;
        if (value) {
            entry.readAt = now;
            entry.value = value;
        }
        // A failed first read leaves nothing kept to answer from.
        if (!entry.value) entries.erase(key);
    }
    return value;
}

}  // namespace

std::optional<BoardCache::Lines> BoardCache::top(std::int64_t from, std::int64_t to,
                                                 std::int64_t count,
                                                 std::chrono::milliseconds maxAge,
                                                 const Fill& fill) {
    auto lines =
        kept(mutex_, lines_, Key{from, to, count}, maxAge, [&]() -> std::shared_ptr<const Lines> {
            auto read = fill();
            if (!read) return nullptr;
            return std::make_shared<const Lines>(std::move(*read));
        });
    if (!lines) return std::nullopt;
    return *lines;
}

std::shared_ptr<const RankTable> BoardCache::ranks(std::int64_t from, std::int64_t to,
                                                   std::chrono::milliseconds maxAge,
                                                   const CountsFill& fill) {
    return kept(mutex_, ranks_, std::pair{from, to}, maxAge,
                [&]() -> std::shared_ptr<const RankTable> {
                    auto counts = fill();
                    if (!counts) return nullptr;
                    return std::make_shared<const RankTable>(*counts);
                });
}

}  // namespace quenby::portal
