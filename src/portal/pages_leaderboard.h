#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portal/pages.h"

namespace quenby::portal {

// How a player stands on a public list: with the consent given by
// showable=1, the address's part before "@" (never the whole address, which
// would hand it to anyone who reads the list); without it, only the first
// character of that part followed by "***".
std::string displayName(std::string_view address, bool showable);

// One ranked score as storage gives it.
struct PlayerScore {
    std::int64_t playerId = 0;
    std::string address;
    bool showable = false;
    std::int64_t score = 0;
    std::int64_t achievedAt = 0;
    // Breaks a tie of score and time: the report stored first ranks first.
    std::int64_t reportId = 0;
    bool proved = false;
};

struct RankedList {
    std::vector<LeaderboardLine> top;
    // The given player's line, also when it is not among the top.
    std::optional<LeaderboardLine> own;
};

// One line per player, with the player's best score (the earlier of equal
// ones); highest first, an equal score ranked by which came first; ranks
// 1, 2, 3 ... without gaps or shared places. At most limit lines in top.
RankedList rankPlayers(std::vector<PlayerScore> scores, std::optional<std::int64_t> ownPlayer,
                       std::size_t limit);

}  // namespace quenby::portal
