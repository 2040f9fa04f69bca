/*
 * Keeps players, tokens, rate limits, game reports and replays in SQL that runs on both SQLite and
 * PostgreSQL, over connections leased from a pool. The reports are the source of truth, and
 * best_scores is derived from them: one line per player and board, a board being a period from
 * (included) to (excluded). ensureBoard builds a board the first time it is asked for, storeReport
 * raises its lines as reports arrive, and refreshBests rebuilds a player's lines when a ban,
 * confirmation, decision or replay changes which reports count. A replay goes from storeReplay to
 * claimReplay to finishProof, which may take its report off the boards. Where a read returns
 * nested optionals, an empty outer one means the query failed and an empty inner one that there is
 * no such row.
 */
#include "portal/storage.h"

#include <algorithm>

#include "portal/migrations.h"

namespace quenby::portal {

namespace {

// toPlayer reads these seven by position, 0 to 6, so a change of order here must be made there
// too. loginFacts appends its own columns after them, starting at 7.
constexpr std::string_view kPlayerColumns =
    "id, email, password_hash, confirmed, showable, banned, created_at";

// Read by position in toReport. The order differs from kReportInsert, which has no id or decided
// and puts fingerprint right after ranked.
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
    // A report sent without an account has NULL here, and playerId then stays unset instead of
    // becoming player 0.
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
    // Stored as a 64-bit integer by storeReport and narrowed back to the 32 bits it had there.
    r.versionCode = std::int32_t(row.integer(13));
    r.verdict = row.text(14);
    r.ranked = row.integer(15) != 0;
    report.decided = row.integer(16) != 0;
    r.fingerprint = row.text(17);
    return report;
}

// rest follows the column list directly, so it may start with FROM or, as in loginFacts, with a
// comma and more columns.
std::string select(std::string_view columns, std::string_view rest) {
    return "SELECT " + std::string(columns) + " " + std::string(rest);
}

// Truth values are stored as the integers 0 and 1, which the queries compare with = 1 or = 0 on
// both databases.
std::int64_t flag(bool value) {
    return value ? 1 : 0;
}

// The sixteen parameters are bound by position from the values list in storeReport, so both must
// keep the same order. It ends without RETURNING or ON CONFLICT, since each database adds its own
// ending.
constexpr std::string_view kReportInsert =
    "INSERT INTO reports (received_at, player_id, user_name, machine, peer_address, score,"
    " best_game_ms, total_play_ms, clock_calls, system_text, exe_checksum, exe_length,"
    " version_code, verdict, ranked, fingerprint)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)";

// A newer best replaces the kept one when higher, or as high and earlier
// (reports committed out of their order).
constexpr std::string_view kBestUpsert =
    " ON CONFLICT (period_from, period_to, player_id) DO UPDATE SET"
    " score = excluded.score, report_id = excluded.report_id, reached_at = excluded.reached_at"
    " WHERE excluded.score > best_scores.score OR (excluded.score = best_scores.score"
    " AND excluded.report_id < best_scores.report_id)";

// Each user of this prefix adds a SELECT that yields the same six columns in this order.
constexpr std::string_view kBestColumns =
    "INSERT INTO best_scores (period_from, period_to, player_id, score, report_id, reached_at) ";

// On PostgreSQL the report and the bests it raises are one statement: one
// round trip, committed together. An empty answer is a repeated report.
const std::string& postgresReportInsert() {
    // The second part takes the new row from what the first returns, because parts of one
    // PostgreSQL statement don't see each other's changes in the tables. It runs even though the
    // final SELECT reads only stored. A report without a player, or one that isn't ranked, drops
    // out in the join or the WHERE and raises nothing. One report can raise several boards, one
    // for each period that contains received_at.
    static const std::string sql =
        "WITH stored AS (" + std::string(kReportInsert) +
        " ON CONFLICT (fingerprint) DO NOTHING"
        " RETURNING id, player_id, score, received_at, ranked),"
        " raised AS (" +
        std::string(kBestColumns) +
        "SELECT b.period_from, b.period_to, s.player_id, s.score, s.id, s.received_at"
        " FROM stored s JOIN boards b"
        " ON s.received_at >= b.period_from AND s.received_at < b.period_to"
        " JOIN players p ON p.id = s.player_id"
        " WHERE s.ranked = 1 AND p.confirmed = 1 AND p.banned = 0" +
        std::string(kBestUpsert) + ") SELECT id FROM stored";
    return sql;
}

// On SQLite the same in two statements of one transaction.
const std::string& sqliteBestInsert() {
    // Parameters are the report id, its score, its time and the player, in that order. The caller
    // checks ranked and the presence of a player, while the query checks confirmed and banned. The
    // WHERE also lets SQLite parse what follows: straight after a join, it would take the ON of ON
    // CONFLICT for a join condition.
    static const std::string sql =
        std::string(kBestColumns) +
        "SELECT b.period_from, b.period_to, p.id, CAST($2 AS BIGINT), CAST($1 AS BIGINT),"
        " CAST($3 AS BIGINT) FROM boards b JOIN players p ON p.id = $4"
        " WHERE p.confirmed = 1 AND p.banned = 0 AND b.period_from <= $3 AND b.period_to > $3" +
        std::string(kBestUpsert);
    return sql;
}

// A page of a board, best first.
constexpr std::string_view kBoardPage =
    "SELECT s.player_id, p.email, p.showable, s.score, s.reached_at, "
    "(SELECT r.proved FROM reports r WHERE r.id = s.report_id)"
    " FROM best_scores s JOIN players p ON p.id = s.player_id"
    " WHERE s.period_from = $1 AND s.period_to = $2"
    " ORDER BY s.score DESC, s.report_id LIMIT $3 OFFSET $4";

// A player's line; the rank counts the lines ahead: higher, or as high and
// earlier (two ranges of the rank index).
constexpr std::string_view kBoardLine =
    "SELECT s.player_id, p.email, p.showable, s.score, s.reached_at, "
    "(SELECT r.proved FROM reports r WHERE r.id = s.report_id),"
    " (SELECT COUNT(*) FROM best_scores a"
    "  WHERE a.period_from = $1 AND a.period_to = $2 AND a.score > s.score)"
    " + (SELECT COUNT(*) FROM best_scores a"
    "  WHERE a.period_from = $1 AND a.period_to = $2 AND a.score = s.score"
    "  AND a.report_id < s.report_id)"
    " FROM best_scores s JOIN players p ON p.id = s.player_id"
    " WHERE s.period_from = $1 AND s.period_to = $2 AND s.player_id = $3";

// The lines next to a score and report on either side, nearest first, each
// tagged: 0 as high and earlier, 1 higher, 2 as high and later, 3 lower.
// Each part is a short walk of the rank index from the player's place.
const std::string& nearLinesSql() {
    // Built once, on first use, from four parts that differ in their tag, condition and order.
    static const std::string sql = [] {
        const std::string columns =
            "SELECT s.player_id, p.email, p.showable, s.score, s.reached_at, "
            "(SELECT r.proved FROM reports r WHERE r.id = s.report_id), ";
        const std::string from =
            " FROM best_scores s JOIN players p ON p.id = s.player_id"
            " WHERE s.period_from = $1 AND s.period_to = $2 AND ";
        // Each part is wrapped in a subquery because SQLite accepts ORDER BY and LIMIT only at the
        // end of a whole UNION, not inside its members. The tag lands in column 6, right after
        // those toBoardLine reads.
        auto part = [&](int tag, std::string_view where, std::string_view order) {
            return "SELECT * FROM (" + columns + std::to_string(tag) + " AS part" + from +
                   std::string(where) + " ORDER BY " + std::string(order) + " LIMIT $5) p" +
                   std::to_string(tag);
        };
        return part(0, "s.score = $3 AND s.report_id < $4", "s.report_id DESC") + " UNION ALL " +
               part(1, "s.score > $3", "s.score ASC, s.report_id DESC") + " UNION ALL " +
               part(2, "s.score = $3 AND s.report_id > $4", "s.report_id ASC") + " UNION ALL " +
               part(3, "s.score < $3", "s.score DESC, s.report_id ASC");
    }();
    return sql;
}

// The number of players at each best score, highest first.
constexpr std::string_view kScoreCounts =
    "SELECT score, COUNT(*) FROM best_scores WHERE period_from = $1 AND period_to = $2"
    " GROUP BY score ORDER BY score DESC";

// A player's line with the lines as high and earlier, and its report.
constexpr std::string_view kOwnLine =
    "SELECT s.player_id, p.email, p.showable, s.score, s.reached_at, "
    "(SELECT r.proved FROM reports r WHERE r.id = s.report_id),"
    " (SELECT COUNT(*) FROM best_scores a"
    "  WHERE a.period_from = $1 AND a.period_to = $2 AND a.score = s.score"
    "  AND a.report_id < s.report_id), s.report_id"
    " FROM best_scores s JOIN players p ON p.id = s.player_id"
    " WHERE s.period_from = $1 AND s.period_to = $2 AND s.player_id = $3";

// Reads the six columns that the board queries have in common; anything further, from column 6 on,
// is read by the caller. The rank isn't in the row, so the caller works it out, or passes 0 where
// it isn't known.
BoardLine toBoardLine(const SqlRow& row, int rank) {
    BoardLine line;
    line.rank = rank;
    line.playerId = row.integer(0);
    line.email = row.text(1);
    line.showable = row.integer(2) != 0;
    line.score = row.integer(3);
    line.reachedAt = row.integer(4);
    line.proved = row.integer(5) != 0;
    return line;
}

}  // namespace

// Numbers each player's counting reports within each board, highest score first and lowest id
// among equals, and keeps number one. With reports 7 (500), 9 (500) and 12 (300) the line gets
// report 7, the same choice kBestUpsert makes one report at a time; the two rules must stay alike.
// The conditions may use the aliases b, r and p, and are bracketed so that an OR inside them can't
// loosen the other checks. There is no ON CONFLICT, so the lines to be filled must not exist yet.
std::string bestScoresFill(std::string_view playerCondition, std::string_view boardCondition) {
    return std::string(kBestColumns) +
           "SELECT period_from, period_to, player_id, score, id, received_at FROM ("
           " SELECT b.period_from, b.period_to, r.player_id, r.score, r.id, r.received_at,"
           " ROW_NUMBER() OVER (PARTITION BY b.period_from, b.period_to, r.player_id"
           " ORDER BY r.score DESC, r.id) AS place"
           " FROM boards b JOIN reports r"
           " ON r.received_at >= b.period_from AND r.received_at < b.period_to"
           " JOIN players p ON p.id = r.player_id"
           " WHERE r.ranked = 1 AND p.confirmed = 1 AND p.banned = 0"
           " AND r.machine NOT IN (SELECT machine FROM banned_machines)"
           " AND (" +
           std::string(boardCondition) + ") AND (" + std::string(playerCondition) +
           ")) candidates WHERE place = 1";
}

bool Storage::migrate(std::string& error) {
    auto db = pool_.lease();
    // The qualified name reaches the free function; a bare migrate would find this method itself.
    return portal::migrate(*db, error);
}

int Storage::schemaVersion() {
    auto db = pool_.lease();
    return portal::schemaVersion(*db);
}

// Exists rests on the database refusing a duplicate row, so of two sign-ups at the same moment
// only one gets through, with no lookup beforehand. id may be null and is written only when the
// result is Done.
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

// The address is compared exactly as given, so any normalising has to happen before the call, the
// same way as for createPlayer.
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

// Gathers in one round trip what a login has to look at: the player, two hit counters and whether
// the machine is banned. An unknown address gives an empty inner optional, without the counters.
std::optional<std::optional<LoginFacts>> Storage::loginFacts(const std::string& email,
                                                             const std::string& accountPrefix,
                                                             const std::string& addressKey,
                                                             std::int64_t windowStart,
                                                             const std::string& machine) {
    // The account's counter key ends in the player's id, which isn't known before the row is
    // found, so the database puts it together: prefix "a:" and id 42 give "a:42". A counter with
    // no row for this window counts as 0, as in hits().
    static const std::string sql =
        select(kPlayerColumns,
               ", COALESCE((SELECT l.hits FROM limits l WHERE l.window_start = $4"
               " AND l.limit_key = CAST($2 AS TEXT) || CAST(players.id AS TEXT)), 0),"
               " COALESCE((SELECT l.hits FROM limits l WHERE l.window_start = $4"
               " AND l.limit_key = $3), 0),"
               " (SELECT COUNT(*) FROM banned_machines m WHERE m.machine = $5)"
               " FROM players WHERE email = $1");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {email, accountPrefix, addressKey, windowStart, machine});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<LoginFacts>();
    const SqlRow& row = result.rows[0];
    return std::optional<LoginFacts>(
        LoginFacts{toPlayer(row), row.integer(7), row.integer(8), row.integer(9) > 0});
}

// False covers a failed query as well as an id that matches no player.
bool Storage::setPasswordHash(std::int64_t id, const std::string& hash) {
    auto db = pool_.lease();
    SqlResult result = db->run("UPDATE players SET password_hash = $1 WHERE id = $2", {hash, id});
    return result.ok && result.changed == 1;
}

bool Storage::setConfirmed(std::int64_t id) {
    auto db = pool_.lease();
    return inTransaction(*db, [&] {
        SqlResult result = db->run("UPDATE players SET confirmed = 1 WHERE id = $1", {id});
        // Boards list confirmed players only, so reports sent before the confirmation get their
        // lines now. Both changes share a transaction, so no one is confirmed with stale bests.
        return result.ok && result.changed == 1 && refreshBests(*db, "$1", id);
    });
}

// No bests to refresh: the board queries read showable from the player's row each time.
bool Storage::setShowable(std::int64_t id, bool showable) {
    auto db = pool_.lease();
    SqlResult result =
        db->run("UPDATE players SET showable = $1 WHERE id = $2", {flag(showable), id});
    return result.ok && result.changed == 1;
}

bool Storage::setPlayerBanned(const std::string& email, bool banned) {
    auto db = pool_.lease();
    return inTransaction(*db, [&] {
        SqlResult result =
            db->run("UPDATE players SET banned = $1 WHERE email = $2", {flag(banned), email});
        // The flag must be changed first, because the refill reads it. For a banned player the
        // refill finds nothing and only the deletion takes effect; lifting the ban brings the
        // lines back from the reports. An unknown address changes no row and makes the call false.
        return result.ok && result.changed == 1 &&
               refreshBests(*db, "SELECT id FROM players WHERE email = $1", email);
    });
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

// Checks and spends the token in one UPDATE, so of two requests with the same token only one gets
// the player. A token whose expiry equals now is already expired. Empty stands for wrong, spent,
// expired and failed alike.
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

// The same test as useToken without spending the token, so a token found valid here can still be
// refused by a later useToken.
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

// True means the query ran, even if there was no such token to delete.
bool Storage::dropToken(const std::string& tokenHash) {
    auto db = pool_.lease();
    return db->run("DELETE FROM tokens WHERE token_hash = $1", {tokenHash}).ok;
}

bool Storage::dropTokens(std::int64_t playerId, const std::string& kind) {
    auto db = pool_.lease();
    return db->run("DELETE FROM tokens WHERE player_id = $1 AND kind = $2", {playerId, kind}).ok;
}

// Counts a hit and returns the new total in one statement, so hits arriving together aren't lost.
// A key has a single row holding its latest window: with 4 hits in window 600, another in 600
// gives 5, and one in window 1200 gives 1 and moves the row there. Both SET expressions see the
// old row, so their order doesn't matter. Empty means the count is unknown, not zero.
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

// Reads the counter without adding to it. A row left from another window doesn't match and gives
// 0, just as no row does.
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
    return inTransaction(*db, [&] {
        // Banning a machine twice keeps the first banned_at and still succeeds, as does lifting a
        // ban that isn't there.
        SqlResult result =
            banned ? db->run(
                         "INSERT INTO banned_machines (machine, banned_at) VALUES ($1, $2)"
                         " ON CONFLICT (machine) DO NOTHING",
                         {machine, now})
                   : db->run("DELETE FROM banned_machines WHERE machine = $1", {machine});
        // Affects each player who ever sent a report from this machine, not just those whose best
        // came from it. A player with 900 from here and 700 from elsewhere drops to 700, and
        // returns to 900 when the ban is lifted.
        return result.ok &&
               refreshBests(*db, "SELECT player_id FROM reports WHERE machine = $1", machine);
    });
}

std::optional<bool> Storage::machineBanned(const std::string& machine) {
    auto db = pool_.lease();
    SqlResult result =
        db->run("SELECT COUNT(*) FROM banned_machines WHERE machine = $1", {machine});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return result.rows[0].integer(0) > 0;
}

// Stores a report and raises the bests it beats, both or neither. Exists means the fingerprint was
// stored before; nothing changes then. id may be null and holds a meaningful value only when the
// result is Done.
Outcome Storage::storeReport(const ReportRow& row, std::int64_t* id) {
    auto db = pool_.lease();
    // A default SqlValue is bound as NULL, which toReport turns back into an unset playerId.
    SqlValue player = row.playerId ? SqlValue(*row.playerId) : SqlValue();
    const std::vector<SqlValue> values = {row.receivedAt,
                                          player,
                                          row.userName,
                                          row.machine,
                                          row.peerAddress,
                                          row.score,
                                          row.bestGameMs,
                                          row.totalPlayMs,
                                          row.clockCalls,
                                          row.systemText,
                                          row.exeChecksum,
                                          row.exeLength,
                                          std::int64_t(row.versionCode),
                                          row.verdict,
                                          flag(row.ranked),
                                          row.fingerprint};
    if (db->dialect() == Dialect::PostgreSQL) {
        // One statement outside a transaction commits before it answers.
        SqlResult result = db->run(postgresReportInsert(), values);
        if (!result.ok) return Outcome::Failed;
        if (result.rows.empty()) return Outcome::Exists;
        if (id) *id = result.rows[0].integer(0);
        return Outcome::Done;
    }
    // Without ON CONFLICT here, a repeated fingerprint comes back as a duplicate error, which is
    // told apart from other failures below.
    static const std::string insert = std::string(kReportInsert) + " RETURNING id";
    Outcome outcome = Outcome::Failed;
    bool committed = inTransaction(*db, [&] {
        SqlResult result = db->run(insert, values);
        if (result.duplicate) {
            outcome = Outcome::Exists;
            return false;
        }
        if (!result.ok || result.rows.empty()) return false;
        std::int64_t stored = result.rows[0].integer(0);
        // A report that is held back, or has no player, is stored but raises nothing. If raising
        // fails, the report is given up too, so the boards never miss a stored ranked report.
        if (row.ranked && row.playerId &&
            !db->run(sqliteBestInsert(), {stored, row.score, row.receivedAt, *row.playerId}).ok) {
            return false;
        }
        if (id) *id = stored;
        outcome = Outcome::Done;
        return true;
    });
    // Done only once the commit succeeded.
    if (outcome == Outcome::Done && !committed) return Outcome::Failed;
    return outcome;
}

// The reports waiting for decideReport, oldest first: those stored unranked and those finishProof
// took off the boards.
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

// Empty both for a failed query and for an unknown id; the caller can't tell them apart.
std::optional<StoredReport> Storage::report(std::int64_t id) {
    static const std::string sql = select(kReportColumns, "FROM reports WHERE id = $1");
    auto db = pool_.lease();
    SqlResult result = db->run(sql, {id});
    if (!result.ok || result.rows.empty()) return std::nullopt;
    return toReport(result.rows[0]);
}

// Works once per report: the condition on decided makes a second decision change no row and return
// false. A ranked report can't be decided at all.
bool Storage::decideReport(std::int64_t id, bool accept) {
    auto db = pool_.lease();
    return inTransaction(*db, [&] {
        SqlResult result = db->run(
            "UPDATE reports SET decided = 1, ranked = $1"
            " WHERE id = $2 AND decided = 0 AND ranked = 0",
            {flag(accept), id});
        if (!result.ok || result.changed != 1) return false;
        // A rejected report was unranked before and stays so, so no best depends on it and the
        // refresh is skipped.
        return !accept || refreshBests(*db, "SELECT player_id FROM reports WHERE id = $1", id);
    });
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

// Makes sure the board's lines exist before a query reads them. The row in boards marks a board as
// built, and from then on storeReport keeps it up to date. It starts its own transaction, so
// callers use it with none open.
bool Storage::ensureBoard(Database& db, std::int64_t from, std::int64_t to) {
    {
        // The lock covers just the set, not the queries, so a slow build doesn't hold up readers
        // of other boards. Two threads may both miss the same board here; the INSERT below settles
        // which one fills it.
        std::lock_guard lock(boardsMutex_);
        if (knownBoards_.count({from, to}) > 0) return true;
    }
    SqlResult known =
        db.run("SELECT COUNT(*) FROM boards WHERE period_from = $1 AND period_to = $2", {from, to});
    if (!known.ok || known.rows.empty()) return false;
    if (known.rows[0].integer(0) == 0) {
        static const std::string fill =
            bestScoresFill("TRUE", "b.period_from = $1 AND b.period_to = $2");
        bool built = inTransaction(db, [&] {
            // No report, decision or ban may change a best while the board is
            // made from the reports (SQLite's write lock already holds them).
            if (db.dialect() == Dialect::PostgreSQL &&
                !db.execute("LOCK TABLE reports, players, banned_machines IN SHARE MODE").ok) {
                return false;
            }
            // The mark and the lines are committed together, so a board is never seen as built
            // while its lines are missing.
            SqlResult added = db.run(
                "INSERT INTO boards (period_from, period_to) VALUES ($1, $2)"
                " ON CONFLICT (period_from, period_to) DO NOTHING",
                {from, to});
            if (!added.ok) return false;
            // No row added means another connection built this board since the check above.
            // Filling it again would collide with the lines already there.
            return added.changed == 0 || db.run(fill, {from, to}).ok;
        });
        if (!built) return false;
    }
    // Remembered only after the commit, so a failed build is tried again on the next call.
    std::lock_guard lock(boardsMutex_);
    knownBoards_.insert({from, to});
    return true;
}

// Rebuilds the lines of the chosen players on all boards. The condition is what stands inside IN
// (...): a parameter such as $1, or a subquery that uses $1. It must run in the transaction that
// made the change and after it, since it reads the new flags, and a player must not be seen
// without lines in between.
bool Storage::refreshBests(Database& db, std::string_view playerCondition, const SqlValue& value) {
    std::string players = "(" + std::string(playerCondition) + ")";
    // Deleting first does two things: it makes room for the fill, which can't replace a line, and
    // it removes players who no longer have any counting report.
    return db.run("DELETE FROM best_scores WHERE player_id IN " + players, {value}).ok &&
           db.run(bestScoresFill("r.player_id IN " + players, "TRUE"), {value}).ok;
}

std::optional<std::vector<BoardLine>> Storage::leaderboard(std::int64_t from, std::int64_t to,
                                                           std::int64_t count,
                                                           std::int64_t offset) {
    // Answered before ensureBoard, so an empty or reversed period never creates a board.
    if (from >= to || count <= 0) return std::vector<BoardLine>{};
    auto db = pool_.lease();
    if (!ensureBoard(*db, from, to)) return std::nullopt;
    SqlResult result = db->run(kBoardPage, {from, to, count, std::max<std::int64_t>(offset, 0)});
    if (!result.ok) return std::nullopt;
    std::vector<BoardLine> lines;
    lines.reserve(result.rows.size());
    for (const SqlRow& row : result.rows) {
        // The rank is the place on the whole board, not on the page: with offset 20 the first line
        // is 21. Equal scores still get different ranks, as the earlier report comes first. The
        // offset is limited to 0 the same way as in the query, so the two agree.
        lines.push_back(
            toBoardLine(row, int(std::max<std::int64_t>(offset, 0)) + int(lines.size()) + 1));
    }
    return lines;
}

std::optional<std::optional<BoardLine>> Storage::boardLine(std::int64_t from, std::int64_t to,
                                                           std::int64_t playerId) {
    if (from >= to) return std::optional<BoardLine>();
    auto db = pool_.lease();
    if (!ensureBoard(*db, from, to)) return std::nullopt;
    SqlResult result = db->run(kBoardLine, {from, to, playerId});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<BoardLine>();
    // Column 6 counts the lines ahead: 3 higher scores and 1 equal but earlier give 4, so rank 5.
    // This matches the order of leaderboard.
    return std::optional<BoardLine>(
        toBoardLine(result.rows[0], int(result.rows[0].integer(6)) + 1));
}

// Together with tiesAhead from nearLines this gives a rank without counting lines one by one: 2
// players at 900, 3 at 700 and tiesAhead 1 for a player at 500 make 2 + 3 + 1 + 1 = 7.
std::optional<std::vector<ScoreCount>> Storage::scoreCounts(std::int64_t from, std::int64_t to) {
    if (from >= to) return std::vector<ScoreCount>{};
    auto db = pool_.lease();
    if (!ensureBoard(*db, from, to)) return std::nullopt;
    SqlResult result = db->run(kScoreCounts, {from, to});
    if (!result.ok) return std::nullopt;
    std::vector<ScoreCount> counts;
    counts.reserve(result.rows.size());
    for (const SqlRow& row : result.rows) counts.push_back({row.integer(0), row.integer(1)});
    return counts;
}

// Finds the player's own line, then up to span lines on each side of it. An inner empty result
// means the player has no line on this board.
std::optional<std::optional<NearLines>> Storage::nearLines(std::int64_t from, std::int64_t to,
                                                           std::int64_t playerId,
                                                           std::int64_t span) {
    if (from >= to) return std::optional<NearLines>();
    auto db = pool_.lease();
    if (!ensureBoard(*db, from, to)) return std::nullopt;
    SqlResult own = db->run(kOwnLine, {from, to, playerId});
    if (!own.ok) return std::nullopt;
    if (own.rows.empty()) return std::optional<NearLines>();
    NearLines near;
    // Ranks stay 0 here and in the neighbours, because kOwnLine counts only the equal scores ahead
    // and not all the higher ones.
    near.own = toBoardLine(own.rows[0], 0);
    near.tiesAhead = own.rows[0].integer(6);
    const std::int64_t reportId = own.rows[0].integer(7);
    SqlResult lines = db->run(nearLinesSql(), {from, to, near.own.score, reportId, span});
    if (!lines.ok) return std::nullopt;
    std::vector<BoardLine> parts[4];
    for (const SqlRow& row : lines.rows) {
        // The tag picks the list; the clamp keeps the index within the four lists whatever the row
        // holds.
        parts[std::clamp<std::int64_t>(row.integer(6), 0, 3)].push_back(toBoardLine(row, 0));
    }
    // Nearest first: the as-high earlier ones come before the higher ones.
    for (int part : {0, 1}) {
        for (BoardLine& line : parts[part]) near.ahead.push_back(std::move(line));
    }
    for (int part : {2, 3}) {
        for (BoardLine& line : parts[part]) near.behind.push_back(std::move(line));
    }
    // Each part may bring span lines, so a side can hold twice as many. Cutting the end drops the
    // farthest: with span 3, two ties and three higher lines leave both ties and the nearest
    // higher one.
    if (near.ahead.size() > std::size_t(span)) near.ahead.resize(std::size_t(span));
    if (near.behind.size() > std::size_t(span)) near.behind.resize(std::size_t(span));
    return std::optional<NearLines>(std::move(near));
}

// Returns the database's query plans for the board queries as text, each under a title line. It
// needs a player who has a line on the board, and gives nothing otherwise.
std::optional<std::string> Storage::boardPlans(std::int64_t from, std::int64_t to,
                                               std::int64_t count, std::int64_t playerId) {
    // Called before this method leases its own connection, so it doesn't hold two at once. It also
    // builds the board if needed, so the plans are made on filled tables.
    auto line = boardLine(from, to, playerId);
    if (!line || !*line) return std::nullopt;
    auto db = pool_.lease();
    const bool postgres = db->dialect() == Dialect::PostgreSQL;
    std::string text;
    auto explain = [&](std::string_view title, std::string_view sql,
                       const std::vector<SqlValue>& values) {
        // On PostgreSQL, ANALYZE really runs the query to measure it, which changes nothing as
        // these are all SELECTs. SQLite only describes its plan.
        SqlResult plan = db->run(
            std::string(postgres ? "EXPLAIN (ANALYZE, COSTS OFF) " : "EXPLAIN QUERY PLAN ") +
                std::string(sql),
            values);
        if (!plan.ok) return false;
        text += "-- " + std::string(title) + "\n";
        for (const SqlRow& row : plan.rows) {
            // The readable text is the last column on both: PostgreSQL has just one, while SQLite
            // puts ids before its description.
            if (!row.cells.empty()) text += row.cells.back().value_or("") + "\n";
        }
        return true;
    };
    SqlResult own = db->run(kOwnLine, {from, to, playerId});
    if (!own.ok || own.rows.empty()) return std::nullopt;
    bool explained = explain("the top lines", kBoardPage, {from, to, count, std::int64_t(0)}) &&
                     explain("a player's line", kOwnLine, {from, to, playerId}) &&
                     explain("the lines around it", nearLinesSql(),
                             {from, to, (*line)->score, own.rows[0].integer(7), std::int64_t(5)}) &&
                     explain("the number of players at each score", kScoreCounts, {from, to});
    if (!explained) return std::nullopt;
    return text;
}

// Ranks players by their best proved report, so someone with 900 unproved and 700 proved is listed
// with 700. best_scores keeps only the overall best and can't answer this, so it is worked out
// from the reports each time, with no board to build.
std::optional<std::vector<BoardLine>> Storage::provedLeaderboard(std::int64_t from, std::int64_t to,
                                                                 std::int64_t count) {
    if (from >= to || count <= 0) return std::vector<BoardLine>{};
    auto db = pool_.lease();
    // The constant 1 fills the place of the proved column that toBoardLine expects. The conditions
    // and the tie rule are those of bestScoresFill, with proved added.
    SqlResult result = db->run(
        "SELECT player_id, email, showable, score, reached_at, 1 FROM ("
        " SELECT r.player_id, p.email, p.showable, r.score, r.received_at AS reached_at, r.id,"
        " ROW_NUMBER() OVER (PARTITION BY r.player_id ORDER BY r.score DESC, r.id) AS place"
        " FROM reports r JOIN players p ON p.id = r.player_id"
        " WHERE r.ranked = 1 AND r.proved = 1 AND r.received_at >= $1 AND r.received_at < $2"
        " AND p.confirmed = 1 AND p.banned = 0"
        " AND r.machine NOT IN (SELECT machine FROM banned_machines)) candidates"
        " WHERE place = 1 ORDER BY score DESC, id LIMIT $3",
        {from, to, count});
    if (!result.ok) return std::nullopt;
    std::vector<BoardLine> lines;
    lines.reserve(result.rows.size());
    for (const SqlRow& row : result.rows) lines.push_back(toBoardLine(row, int(lines.size()) + 1));
    return lines;
}

// Attaches a replay to one of the player's reports with exactly this score. NoReport means there
// is none, HasReplay that each of them already has its replay.
ReplayStored Storage::storeReplay(std::int64_t playerId, std::int64_t score,
                                  const std::string& replayHex, std::int64_t now,
                                  std::int64_t* reportId) {
    auto db = pool_.lease();
    ReplayStored outcome = ReplayStored::Failed;
    bool committed = inTransaction(*db, [&] {
        SqlResult reports = db->run(
            "SELECT r.id, (SELECT COUNT(*) FROM replays p WHERE p.report_id = r.id)"
            " FROM reports r WHERE r.player_id = $1 AND r.score = $2 ORDER BY r.id DESC",
            {playerId, score});
        if (!reports.ok) return false;
        // The rows come newest first, so the newest report still without a replay gets it: if 31
        // and 28 share the score and 31 has one, 28 is chosen.
        std::optional<std::int64_t> free;
        for (const SqlRow& row : reports.rows) {
            if (row.integer(1) == 0) {
                free = row.integer(0);
                break;
            }
        }
        if (!free) {
            outcome = reports.rows.empty() ? ReplayStored::NoReport : ReplayStored::HasReplay;
            return false;
        }
        SqlResult stored = db->run(
            "INSERT INTO replays (report_id, received_at, replay, state) VALUES ($1, $2, $3, $4)",
            {*free, now, replayHex, std::string("pending")});
        if (stored.duplicate) {
            // Another request gave that report its replay a moment ago.
            outcome = ReplayStored::HasReplay;
            return false;
        }
        if (!stored.ok) return false;
        // Written before the commit, so the caller may use it only when the result is Stored.
        if (reportId) *reportId = *free;
        outcome = ReplayStored::Stored;
        return true;
    });
    if (outcome == ReplayStored::Stored && !committed) return ReplayStored::Failed;
    return outcome;
}

// Hands out the waiting replay with the lowest report id and stamps it with now. The state stays
// pending, so a claim that is never finished runs out: one stamped 1000 is handed out again once
// staleBefore is above 1000.
std::optional<std::optional<WaitingReplay>> Storage::claimReplay(std::int64_t now,
                                                                 std::int64_t staleBefore) {
    auto db = pool_.lease();
    // The claim's own condition is checked again on the row itself, so of
    // two processes that chose the same replay only one changes it.
    SqlResult result = db->run(
        "UPDATE replays SET claimed_at = $1"
        " WHERE report_id = (SELECT report_id FROM replays"
        "                    WHERE state = 'pending' AND claimed_at < $2"
        "                    ORDER BY report_id LIMIT 1)"
        " AND state = 'pending' AND claimed_at < $2"
        " RETURNING report_id, replay",
        {now, staleBefore});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<WaitingReplay>();
    WaitingReplay waiting;
    waiting.reportId = result.rows[0].integer(0);
    waiting.replayHex = result.rows[0].text(1);
    // If the score can't be read, the claim is already stamped, and the replay waits until that
    // claim is stale before it is handed out again.
    SqlResult report = db->run("SELECT score FROM reports WHERE id = $1", {waiting.reportId});
    if (!report.ok || report.rows.empty()) return std::nullopt;
    waiting.score = report.rows[0].integer(0);
    return std::optional<WaitingReplay>(std::move(waiting));
}

// Records the result of a claimed replay and carries it over to the report in the same
// transaction. Of the states, proved and flagged affect the report; any other is just recorded.
bool Storage::finishProof(std::int64_t reportId, const ProofResult& proof, std::int64_t now) {
    auto db = pool_.lease();
    return inTransaction(*db, [&] {
        SqlResult finished = db->run(
            "UPDATE replays SET state = $1, reached_score = $2, reached_ticks = $3, cpu_us = $4,"
            " finished_at = $5 WHERE report_id = $6 AND state = 'pending'",
            {proof.state, proof.reachedScore, proof.reachedTicks, proof.cpuMicroseconds, now,
             reportId});
        // A replay claimed twice after a stale claim can be finished twice. The first result
        // stands, and the second finds the state no longer pending and returns false.
        if (!finished.ok || finished.changed != 1) return false;
        // No refresh is needed, since the score and rank stay the same and the board queries look
        // up proved in the report itself.
        if (proof.state == "proved") {
            return db->run("UPDATE reports SET proved = 1 WHERE id = $1", {reportId}).ok;
        }
        if (proof.state != "flagged") return true;
        // A report already decided keeps its standing. Otherwise it leaves the boards and, being
        // unranked and undecided, appears in flaggedReports. The verdict 'genuine' becomes
        // 'replay', while another such as 'x' becomes 'x,replay', so earlier findings are kept.
        SqlResult flagged = db->run(
            "UPDATE reports SET ranked = 0,"
            " verdict = CASE WHEN verdict = 'genuine' THEN 'replay'"
            "           ELSE verdict || ',replay' END"
            " WHERE id = $1 AND decided = 0",
            {reportId});
        // A ranked report left the board: the player's bests follow.
        return flagged.ok &&
               (flagged.changed == 0 ||
                refreshBests(*db, "SELECT player_id FROM reports WHERE id = $1", reportId));
    });
}

// Reads how far a report's replay has come; an empty inner result means that the report has no
// replay.
std::optional<std::optional<StoredProof>> Storage::proof(std::int64_t reportId) {
    auto db = pool_.lease();
    SqlResult result = db->run(
        "SELECT state, reached_score, cpu_us FROM replays WHERE report_id = $1", {reportId});
    if (!result.ok) return std::nullopt;
    if (result.rows.empty()) return std::optional<StoredProof>();
    StoredProof proof;
    proof.state = result.rows[0].text(0);
    // These columns are written by finishProof, so a NULL leaves the field as StoredProof starts
    // it instead of reporting a score of 0.
    if (!result.rows[0].isNull(1)) proof.reachedScore = result.rows[0].integer(1);
    if (!result.rows[0].isNull(2)) proof.cpuMicroseconds = result.rows[0].integer(2);
    return std::optional<StoredProof>(std::move(proof));
}

}  // namespace quenby::portal
