#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portal/portal_services.h"
#include "portal/router.h"
#include "portal/storage.h"

namespace quenby::portal {

// A time range [from, to) of reports.
struct TimeRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// "all" (every report), "current" (the period that holds now; none when no
// period does) or a configured period's name; none for an unknown name.
std::optional<TimeRange> periodRange(const PortalConfig& config, std::string_view period,
                                     std::int64_t now);

// A line as the API shows it; the name masked as on the pages.
struct BoardEntry {
    int rank = 0;
    std::int64_t playerId = 0;
    std::string name;
    std::int64_t score = 0;
    // A replay of the score, played again on the server, reached it.
    bool proved = false;
    std::int64_t reachedAt = 0;
};

// The board's first count entries, as read at most the configured cache
// age ago; none when the database did not answer. provedOnly: the board of
// proved scores alone, read now.
std::optional<std::vector<BoardEntry>> topEntries(PortalServices& services, const TimeRange& range,
                                                  std::size_t count, bool provedOnly = false);
// The player's entry with up to span entries on either side, read now; empty
// when the player has none.
std::optional<std::vector<BoardEntry>> entriesAround(PortalServices& services,
                                                     const TimeRange& range, std::int64_t playerId,
                                                     std::size_t span);

// The entries as a JSON array; selfId's entry carries "self": true.
std::string entriesJson(const std::vector<BoardEntry>& entries, std::int64_t selfId = 0);

// GET /api/leaderboard?period=all|current|NAME[&top=N][&proved=1][&around=EMAIL[&span=K]],
// with CORS for the configured origins.
void addLeaderboardRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
