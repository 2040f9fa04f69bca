#include "portal/storage.h"

#include "portal/migrations.h"

namespace quenby::portal {

namespace {

constexpr std::string_view kPlayerColumns =
    "id, email, password_hash, confirmed, showable, banned, created_at";

constexpr std::string_view kReportColumns =
    "id, received_at, player_id, user_name, machine, peer_address, score, best_game_ms,"
    " total_play_ms, clock_calls, system_text, exe_checksum, exe_length, version_code, verdict,"
    " ranked, decided, fingerprint";

Player toPlayer(const SqlRow& row) {
    Player player;
    player.id = row.integer(0);
    player.email = row.text(1);
    player.passwordHash = row.text(2);
    player.confirmed = row.integer(3) != 0;
    player.showable = row.integer(4) != 0;
    player.banned = row.integer(5) != 0;
    player.createdAt = row.integer(6);
    return player;
}

StoredReport toReport(const SqlRow& row) {
    StoredReport report;
    report.id = row.integer(0);
    ReportRow& r = report.row;
    r.receivedAt = row.integer(1);
    if (!row.isNull(2)) r.playerId = row.integer(2);
    r.userName = row.text(3);
    r.machine = row.text(4);
    r.peerAddress = row.text(5);
    r.score = row.integer(6);
    r.bestGameMs = row.integer(7);
    r.totalPlayMs = row.integer(8);
    r.clockCalls = row.integer(9);
    r.systemText = row.text(10);
    r.exeChecksum = row.integer(11);
    r.exeLength = row.integer(12);
    r.versionCode = std::int32_t(row.integer(13));
    r.verdict = row.text(14);
    r.ranked = row.integer(15) != 0;
    report.decided = row.integer(16) != 0;
    r.fingerprint = row.text(17);
    return report;
}

std::string select(std::string_view columns, std::string_view rest) {
    return "SELECT " + std::string(columns) + " " + std::string(rest);
}

std::int64_t flag(bool value) {
    return value ? 1 : 0;
}

}  // namespace

bool Storage::migrate(std::string& error) {
    auto db = pool_.lease();
    return portal::migrate(*db, error);
}

int Storage::schemaVersion() {
    auto db = pool_.lease();
    return portal::schemaVersion(*db);
}

Outcome Storage::createPlayer(const std::string& email, const std::string& passwordHash,
                              bool confirmed, std::int64_t now, std::int64_t* id) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "INSERT INTO players (email, password_hash, confirmed, created_at)"
        " VALUES ($1, $2, $3, $4) RETURNING id",
        {email, passwordHash, flag(confirmed), now});
    if (result.duplicate) return Outcome::Exists;
    if (!result.ok || result.rows.empty()) return Outcome::Failed;
    if (id) *id = result.rows[0].integer(0);
    return Outcome::Done;
}

std::optional<std::optional<Player>> Storage::playerByEmail(const std::string& email) {
    static const std::string sql = select(kPlayerColumns, "FROM players WHERE email = $1");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {email});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<Player>();
    return std::optional<Player>(toPlayer(result.rows[0]));
}

std::optional<std::optional<Player>> Storage::playerById(std::int64_t id) {
    static const std::string sql = select(kPlayerColumns, "FROM players WHERE id = $1");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {id});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<Player>();
    return std::optional<Player>(toPlayer(result.rows[0]));
}

bool Storage::setPasswordHash(std::int64_t id, const std::string& hash) {
    auto db = pool_.lease();
    SqlResult result = db->run("UPDATE players SET password_hash = $1 WHERE id = $2", {hash, id});
    return result.ok && result.changed == 1;
}

bool Storage::setConfirmed(std::int64_t id) {
    auto db = pool_.lease();
    SqlResult result = db->run("UPDATE players SET confirmed = 1 WHERE id = $1", {id});
    return result.ok && result.changed == 1;
}

bool Storage::setShowable(std::int64_t id, bool showable) {
    auto db = pool_.lease();
    SqlResult result =
        db->run("UPDATE players SET showable = $1 WHERE id = $2", {flag(showable), id});
    return result.ok && result.changed == 1;
}

bool Storage::setPlayerBanned(const std::string& email, bool banned) {
    auto db = pool_.lease();
    SqlResult result =
        db->run("UPDATE players SET banned = $1 WHERE email = $2", {flag(banned), email});
    return result.ok && result.changed == 1;
}

bool Storage::addToken(const std::string& tokenHash, const std::string& kind, std::int64_t playerId,
                       std::int64_t expiresAt) {
    auto db = pool_.lease();
    return db
        ->run(
            "INSERT INTO tokens (token_hash, kind, player_id, expires_at) VALUES ($1, $2, $3, $4)",
            {tokenHash, kind, playerId, expiresAt})
        .ok;
}

std::optional<std::int64_t> Storage::useToken(const std::string& tokenHash, const std::string& kind,
                                              std::int64_t now) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "UPDATE tokens SET used = 1"
        " WHERE token_hash = $1 AND kind = $2 AND used = 0 AND expires_at > $3"
        " RETURNING player_id",
        {tokenHash, kind, now});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return result.rows[0].integer(0);
}

std::optional<std::int64_t> Storage::tokenPlayer(const std::string& tokenHash,
                                                 const std::string& kind, std::int64_t now) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "SELECT player_id FROM tokens"
        " WHERE token_hash = $1 AND kind = $2 AND used = 0 AND expires_at > $3",
        {tokenHash, kind, now});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return result.rows[0].integer(0);
}

bool Storage::dropToken(const std::string& tokenHash) {
    auto db = pool_.lease();
    return db->run("DELETE FROM tokens WHERE token_hash = $1", {tokenHash}).ok;
}

bool Storage::dropTokens(std::int64_t playerId, const std::string& kind) {
    auto db = pool_.lease();
    return db->run("DELETE FROM tokens WHERE player_id = $1 AND kind = $2", {playerId, kind}).ok;
}

std::optional<std::int64_t> Storage::hit(const std::string& key, std::int64_t windowStart) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "INSERT INTO limits (limit_key, window_start, hits) VALUES ($1, $2, 1)"
        " ON CONFLICT (limit_key) DO UPDATE SET"
        " hits = CASE WHEN limits.window_start = excluded.window_start"
        " THEN limits.hits + 1 ELSE 1 END,"
        " window_start = excluded.window_start"
        " RETURNING hits",
        {key, windowStart});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return result.rows[0].integer(0);
}

std::optional<std::int64_t> Storage::hits(const std::string& key, std::int64_t windowStart) {
    auto db = pool_.lease();
    SqlResult result = db->run("SELECT hits FROM limits WHERE limit_key = $1 AND window_start = $2",
                               {key, windowStart});
    if (!result.ok) return std::nullopt;
    return result.rows.empty() ? 0 : result.rows[0].integer(0);
}

bool Storage::clearHits(const std::string& key) {
    auto db = pool_.lease();
    return db->run("DELETE FROM limits WHERE limit_key = $1", {key}).ok;
}

bool Storage::setMachineBanned(const std::string& machine, bool banned, std::int64_t now) {
    auto db = pool_.lease();
    if (!banned) return db->run("DELETE FROM banned_machines WHERE machine = $1", {machine}).ok;
    return db
        ->run(
            "INSERT INTO banned_machines (machine, banned_at) VALUES ($1, $2)"
            " ON CONFLICT (machine) DO NOTHING",
            {machine, now})
        .ok;
}

std::optional<bool> Storage::machineBanned(const std::string& machine) {
    auto db = pool_.lease();
    SqlResult result =
        db->run("SELECT COUNT(*) FROM banned_machines WHERE machine = $1", {machine});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return result.rows[0].integer(0) > 0;
}

Outcome Storage::storeReport(const ReportRow& row, std::int64_t* id) {
    auto db = pool_.lease();
    SqlValue player = row.playerId ? SqlValue(*row.playerId) : SqlValue();
    Outcome outcome = Outcome::Failed;
    bool committed = inTransaction(*db, [&] {
        SqlResult result = db->run(
            "INSERT INTO reports (received_at, player_id, user_name, machine, peer_address, score,"
            " best_game_ms, total_play_ms, clock_calls, system_text, exe_checksum, exe_length,"
            " version_code, verdict, ranked, fingerprint)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)"
            " RETURNING id",
            {row.receivedAt, player, row.userName, row.machine, row.peerAddress, row.score,
             row.bestGameMs, row.totalPlayMs, row.clockCalls, row.systemText, row.exeChecksum,
             row.exeLength, std::int64_t(row.versionCode), row.verdict, flag(row.ranked),
             row.fingerprint});
        if (result.duplicate) {
            outcome = Outcome::Exists;
            return false;
        }
        if (!result.ok || result.rows.empty()) return false;
        if (id) *id = result.rows[0].integer(0);
        outcome = Outcome::Done;
        return true;
    });
    // Done only once the commit succeeded.
    if (outcome == Outcome::Done && !committed) return Outcome::Failed;
    return outcome;
}

std::optional<std::vector<StoredReport>> Storage::flaggedReports() {
    static const std::string sql =
        select(kReportColumns, "FROM reports WHERE ranked = 0 AND decided = 0 ORDER BY id");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {});
    if (!result.ok) return std::nullopt;
    std::vector<StoredReport> reports;
    for (const SqlRow& row : result.rows) reports.push_back(toReport(row));
    return reports;
}

std::optional<StoredReport> Storage::report(std::int64_t id) {
    static const std::string sql = select(kReportColumns, "FROM reports WHERE id = $1");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {id});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return toReport(result.rows[0]);
}

bool Storage::decideReport(std::int64_t id, bool accept) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "UPDATE reports SET decided = 1, ranked = $1 WHERE id = $2 AND decided = 0 AND ranked = 0",
        {flag(accept), id});
    return result.ok && result.changed == 1;
}

std::optional<std::vector<StoredReport>> Storage::playerReports(std::int64_t playerId, int limit) {
    static const std::string sql =
        select(kReportColumns, "FROM reports WHERE player_id = $1 ORDER BY id DESC LIMIT $2");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {playerId, std::int64_t(limit)});
    if (!result.ok) return std::nullopt;
    std::vector<StoredReport> reports;
    for (const SqlRow& row : result.rows) reports.push_back(toReport(row));
    return reports;
}

std::optional<std::vector<BoardLine>> Storage::leaderboard(std::int64_t from, std::int64_t to) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "SELECT p.id, p.email, p.showable, r.score, MIN(r.id), MIN(r.received_at)"
        " FROM reports r"
        " JOIN players p ON p.id = r.player_id"
        " JOIN (SELECT player_id, MAX(score) AS best FROM reports"
        "       WHERE ranked = 1 AND received_at >= $1 AND received_at < $2"
        "       AND machine NOT IN (SELECT machine FROM banned_machines)"
        "       GROUP BY player_id) b"
        " ON b.player_id = r.player_id AND b.best = r.score"
        " WHERE r.ranked = 1 AND r.received_at >= $1 AND r.received_at < $2"
        " AND r.machine NOT IN (SELECT machine FROM banned_machines)"
        " AND p.banned = 0 AND p.confirmed = 1"
        " GROUP BY p.id, p.email, p.showable, r.score"
        " ORDER BY r.score DESC, MIN(r.id) ASC",
        {from, to});
    if (!result.ok) return std::nullopt;
    std::vector<BoardLine> lines;
    for (const SqlRow& row : result.rows) {
        BoardLine line;
        line.rank = int(lines.size()) + 1;
        line.playerId = row.integer(0);
        line.email = row.text(1);
        line.showable = row.integer(2) != 0;
        line.score = row.integer(3);
        line.reachedAt = row.integer(5);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace quenby::portal
