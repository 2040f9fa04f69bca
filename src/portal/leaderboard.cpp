/*
 * Serves leaderboard lines as JSON, either the top of a period or the neighbourhood of one player.
 * A request's period becomes a time range first; then lines come from storage, directly or through
 * the shared board and rank caches, turn into entries with display names and are written out as
 * text. Along the way an empty optional means that storage failed, which the route answers with
 * 503, while an empty list is a valid result answered with 200. The functions keep no state of
 * their own; what lasts between requests lives in the services passed in.
 */
#include "portal/leaderboard.h"

#include <algorithm>
#include <charconv>

#include "portal/accounts.h"
#include "portal/pages_leaderboard.h"

namespace quenby::portal {

namespace {

constexpr std::size_t kDefaultTop = 10;
constexpr std::size_t kMaxTop = 100;
constexpr std::size_t kDefaultSpan = 5;
constexpr std::size_t kMaxSpan = 50;

// The whole value must be an unsigned decimal number: "12x", "-1", an empty text or a number too
// big for size_t gives the fallback, not the limit. A number that parses is only capped, so
// top=500 becomes 100 and top=0 stays 0.
std::size_t countParameter(const Request& request, std::string_view name, std::size_t fallback,
                           std::size_t limit) {
    auto text = request.queryValue(name);
    if (!text) return fallback;
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return fallback;
    return std::min(value, limit);
}

void jsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Bytes of multi-byte UTF-8 characters may be negative as char; unsigned, they fail the
        // test below 0x20 and are copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

Response json(int status, std::string body) {
    Response response;
    response.status = status;
    response.contentType = "application/json; charset=utf-8";
    response.body = std::move(body);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

void allowOrigin(const Request& request, const PortalConfig& config, Response& response) {
    std::string_view origin = request.header("Origin");
    // Set even when no origin is allowed, since a cache must not reuse this answer for a request
    // from another origin.
    response.headers.emplace_back("Vary", "Origin");
    if (origin.empty()) return;
    if (std::find(config.corsOrigins.begin(), config.corsOrigins.end(), origin) ==
        config.corsOrigins.end()) {
        return;
    }
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
}

Response leaderboardAnswer(const Request& request, PortalServices& services) {
    std::string_view period = request.queryValue("period").value_or("all");
    auto range = periodRange(services.config, period, services.now());
    if (!range) return json(404, "{\"error\":\"unknown period\"}");
    const Response unavailable = json(503, "{\"error\":\"the database did not answer\"}");
    // A request with "around" ignores "top" and "proved".
    if (auto around = request.queryValue("around")) {
        auto email = Accounts::normalEmail(*around);
        auto player = email ? services.storage.playerByEmail(*email) : std::nullopt;
        // An invalid address also leaves player empty, so email is tested first: only a lookup
        // that failed gives 503.
        if (email && !player) return unavailable;
        // Id 0 stands for nobody: an invalid or unknown address gets 200 with an empty list.
        std::int64_t id = player && *player ? (*player)->id : 0;
        std::size_t span = countParameter(request, "span", kDefaultSpan, kMaxSpan);
        auto entries = id != 0 ? entriesAround(services, *range, id, span)
                               : std::optional<std::vector<BoardEntry>>(std::in_place);
        if (!entries) return unavailable;
        return json(200, entriesJson(*entries, id));
    }
    std::size_t top = countParameter(request, "top", kDefaultTop, kMaxTop);
    const bool provedOnly = request.queryValue("proved").value_or("") == "1";
    auto entries = topEntries(services, *range, top, provedOnly);
    if (!entries) return unavailable;
    return json(200, entriesJson(*entries));
}

std::vector<BoardEntry> entriesOf(const std::vector<BoardLine>& lines) {
    std::vector<BoardEntry> entries;
    entries.reserve(lines.size());
    for (const BoardLine& line : lines) {
        entries.push_back({line.rank, line.playerId, displayName(line.email, line.showable),
                           line.score, line.proved, line.reachedAt});
    }
    return entries;
}

}  // namespace

std::optional<TimeRange> periodRange(const PortalConfig& config, std::string_view period,
                                     std::int64_t now) {
    if (period == "all") return TimeRange{0, kAllTimeEnd};
    const Period* found = period == "current" ? config.periodAt(now) : config.periodNamed(period);
    if (found != nullptr) return TimeRange{found->start, found->end};
    // Between periods "current" is still a known name, so it yields a range and not the nullopt
    // that the route turns into 404.
    if (period == "current") return TimeRange{0, 0};
    return std::nullopt;
}

std::optional<std::vector<BoardEntry>> topEntries(PortalServices& services, const TimeRange& range,
                                                  std::size_t count, bool provedOnly) {
    // Proved lines are read from storage on each call, bypassing the board cache.
    if (provedOnly) {
        auto proved = services.storage.provedLeaderboard(range.from, range.to, std::int64_t(count));
        if (!proved) return std::nullopt;
        return entriesOf(*proved);
    }
    auto lines = services.boards->top(
        range.from, range.to, std::int64_t(count), services.config.boardCacheAge,
        [&] { return services.storage.leaderboard(range.from, range.to, std::int64_t(count)); });
    if (!lines) return std::nullopt;
    return entriesOf(*lines);
}

std::optional<std::vector<BoardEntry>> entriesAround(PortalServices& services,
                                                     const TimeRange& range, std::int64_t playerId,
                                                     std::size_t span) {
    auto near = services.storage.nearLines(range.from, range.to, playerId, std::int64_t(span));
    if (!near) return std::nullopt;
    // Storage answered, but the player has no line in this range.
    if (!*near) return std::vector<BoardEntry>{};
    auto table = services.boards->ranks(range.from, range.to, services.config.rankCacheAge, [&] {
        return services.storage.scoreCounts(range.from, range.to);
    });
    if (!table) return std::nullopt;
    // The rank: the players above the score, those as high but earlier, one.
    (*near)->own.rank = int(table->above((*near)->own.score) + (*near)->tiesAhead + 1);
    // The lines ahead come nearest first; reversed, they run from best to worst.
    std::vector<BoardLine> lines((*near)->ahead.rbegin(), (*near)->ahead.rend());
    // Neighbours are numbered by position from the player's own rank. With 3 players above the
    // score and 1 tie ahead, the own rank is 3 + 1 + 1 = 5; two lines ahead start at 5 - 2 = 3,
    // and those behind continue from 6.
    int rank = (*near)->own.rank - int(lines.size());
    lines.push_back((*near)->own);
    lines.insert(lines.end(), (*near)->behind.begin(), (*near)->behind.end());
    for (BoardLine& line : lines) line.rank = rank++;
    return entriesOf(lines);
}

std::string entriesJson(const std::vector<BoardEntry>& entries, std::int64_t selfId) {
    std::string out = "[";
    for (const BoardEntry& entry : entries) {
        // Longer than the opening bracket means an entry was already written.
        if (out.size() > 1) out += ',';
        out += "{\"rank\":" + std::to_string(entry.rank) + ",\"name\":";
        jsonString(out, entry.name);
        out += ",\"score\":" + std::to_string(entry.score);
        out += ",\"proved\":";
        out += entry.proved ? "true" : "false";
        out += ",\"reached_at\":" + std::to_string(entry.reachedAt);
        if (selfId != 0 && entry.playerId == selfId) out += ",\"self\":true";
        out += '}';
    }
    out += ']';
    return out;
}

// The handlers hold services by reference, so it must outlive the router's use of them.
void addLeaderboardRoutes(Router& router, PortalServices& services) {
    router.add("GET", "/api/leaderboard", [&services](const Request& request) {
        Response response = leaderboardAnswer(request, services);
        // Applied to error answers as well, so that a page of an allowed origin can read the 404
        // or 503.
        allowOrigin(request, services.config, response);
        return response;
    });
    router.add("OPTIONS", "/api/leaderboard", [&services](const Request& request) {
        Response response;
        response.status = 204;
        allowOrigin(request, services.config, response);
        response.headers.emplace_back("Access-Control-Allow-Methods", "GET");
        // In seconds: a browser may reuse the preflight answer for up to a day.
        response.headers.emplace_back("Access-Control-Max-Age", "86400");
        return response;
    });
}

}  // namespace quenby::portal
