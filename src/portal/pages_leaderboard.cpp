#include "portal/pages_leaderboard.h"

#include <algorithm>
#include <unordered_set>

namespace quenby::portal {

namespace {

// The earlier of two scores ranks first when they are equal.
bool ranksBefore(const PlayerScore& a, const PlayerScore& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.achievedAt != b.achievedAt) return a.achievedAt < b.achievedAt;
    return a.reportId < b.reportId;
}

// The length of the first character: a whole UTF-8 sequence, so a mask
// never cuts one in two.
std::size_t firstCharacterLength(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace

std::string displayName(std::string_view address, bool showable) {
    std::string_view local = address.substr(0, address.find('@'));
    if (showable && !local.empty()) return std::string(local);
    if (local.empty()) return "***";
    return std::string(local.substr(0, firstCharacterLength(local))) + "***";
}

RankedList rankPlayers(std::vector<PlayerScore> scores, std::optional<std::int64_t> ownPlayer,
                       std::size_t limit) {
    std::sort(scores.begin(), scores.end(), ranksBefore);
    RankedList list;
    std::unordered_set<std::int64_t> listed;
    std::int64_t rank = 0;
    for (const PlayerScore& score : scores) {
        if (!listed.insert(score.playerId).second) continue;
        ++rank;
        bool own = ownPlayer && *ownPlayer == score.playerId;
        LeaderboardLine line{rank,
                             displayName(score.address, score.showable),
                             score.score,
                             score.proved,
                             score.achievedAt,
                             own};
        if (own) list.own = line;
        if (list.top.size() < limit) list.top.push_back(std::move(line));
        if (list.top.size() >= limit && (!ownPlayer || list.own)) break;
    }
    return list;
}

}  // namespace quenby::portal
