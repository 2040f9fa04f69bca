#include "portal/migrations.h"

#include "portal/storage.h"

namespace quenby::portal {

namespace {

constexpr std::string_view kIdToken = "{id}";

// Serialises concurrent migrations of several processes on PostgreSQL, the
// version table's creation included (on SQLite, the write lock of each
// statement and of BEGIN IMMEDIATE already does).
constexpr std::string_view kPostgresLock = "SELECT pg_advisory_lock(264917)";
constexpr std::string_view kPostgresUnlock = "SELECT pg_advisory_unlock(264917)";

bool migrateSteps(Database& db, std::string& error) {
    if (schemaVersion(db) < 0) {
        error = "cannot read the schema version";
        return false;
    }
    for (const Migration& step : migrations()) {
        bool applied = inTransaction(db, [&] {
            SqlResult done =
                db.run("SELECT COUNT(*) FROM schema_version WHERE version = $1", {step.version});
            if (!done.ok) {
                error = done.error;
                return false;
            }
            if (done.rows[0].integer(0) > 0) return true;
            for (std::string_view statement : step.statements) {
                SqlResult result = db.execute(dialectStatement(statement, db.dialect()));
                if (!result.ok) {
                    error = "schema step " + std::to_string(step.version) + ": " + result.error;
                    return false;
                }
            }
            SqlResult stamped =
                db.run("INSERT INTO schema_version (version) VALUES ($1)", {step.version});
            if (!stamped.ok) error = stamped.error;
            return stamped.ok;
        });
        if (!applied) return false;
    }
    return true;
}

}  // namespace

const std::vector<Migration>& migrations() {
    static const std::string allTimeBoard =
        "INSERT INTO boards (period_from, period_to) VALUES (0, " + std::to_string(kAllTimeEnd) +
        ")";
    static const std::string allTimeBest = bestScoresFill("TRUE", "TRUE");
    static const std::vector<Migration> steps = {
        {1,
         {
             // Accounts: the address in lower case, the password as an
             // Argon2id string, confirmed once the mailed link was opened.
             "CREATE TABLE players ("
             " id {id},"
             " email TEXT NOT NULL UNIQUE,"
             " password_hash TEXT NOT NULL,"
             " confirmed INTEGER NOT NULL DEFAULT 0,"
             " showable INTEGER NOT NULL DEFAULT 0,"
             " banned INTEGER NOT NULL DEFAULT 0,"
             " created_at BIGINT NOT NULL)",
             // Confirmation, reset and session tokens: only their hash is kept.
             "CREATE TABLE tokens ("
             " token_hash TEXT PRIMARY KEY,"
             " kind TEXT NOT NULL,"
             " player_id BIGINT NOT NULL REFERENCES players(id),"
             " expires_at BIGINT NOT NULL,"
             " used INTEGER NOT NULL DEFAULT 0)",
             "CREATE INDEX tokens_by_player ON tokens(player_id, kind)",
             // Every score report as received, with its verdict. ranked is 1
             // only for genuine reports; fingerprint makes a repeated
             // report count once.
             "CREATE TABLE reports ("
             " id {id},"
             " received_at BIGINT NOT NULL,"
             " player_id BIGINT REFERENCES players(id),"
             " user_name TEXT NOT NULL,"
             " machine TEXT NOT NULL,"
             " peer_address TEXT NOT NULL,"
             " score BIGINT NOT NULL,"
             " best_game_ms BIGINT NOT NULL,"
             " total_play_ms BIGINT NOT NULL,"
             " clock_calls BIGINT NOT NULL,"
             " system_text TEXT NOT NULL,"
             " exe_checksum BIGINT NOT NULL,"
             " exe_length BIGINT NOT NULL,"
             " version_code INTEGER NOT NULL,"
             " verdict TEXT NOT NULL,"
             " ranked INTEGER NOT NULL,"
             " decided INTEGER NOT NULL DEFAULT 0,"
             " fingerprint TEXT NOT NULL UNIQUE)",
             "CREATE INDEX reports_ranked ON reports(ranked, player_id, score)",
             "CREATE INDEX reports_by_player ON reports(player_id, received_at)",
             "CREATE INDEX reports_by_verdict ON reports(verdict, decided)",
             // Banned machine identities (players carry their own flag).
             "CREATE TABLE banned_machines ("
             " machine TEXT PRIMARY KEY,"
             " banned_at BIGINT NOT NULL)",
             // Counters of a fixed window: wrong passwords per account and per
             // address, mails per machine, sender and recipient.
             "CREATE TABLE limits ("
             " limit_key TEXT PRIMARY KEY,"
             " window_start BIGINT NOT NULL,"
             " hits BIGINT NOT NULL)",
         }},
        {2,
         {
             // The time ranges whose per-player bests are kept: the all-time
             // board from the start, a period's once it is first read.
             "CREATE TABLE boards ("
             " period_from BIGINT NOT NULL,"
             " period_to BIGINT NOT NULL,"
             " PRIMARY KEY (period_from, period_to))",
             // Each listed player's best ranked report of a board (ties to
             // the earlier report), kept with every write that changes it, so
             // a board is read from an index instead of aggregated.
             "CREATE TABLE best_scores ("
             " period_from BIGINT NOT NULL,"
             " period_to BIGINT NOT NULL,"
             " player_id BIGINT NOT NULL,"
             " score BIGINT NOT NULL,"
             " report_id BIGINT NOT NULL,"
             " reached_at BIGINT NOT NULL,"
             " PRIMARY KEY (period_from, period_to, player_id))",
             "CREATE INDEX best_scores_by_rank"
             " ON best_scores(period_from, period_to, score DESC, report_id)",
             // A machine's ban finds the players whose bests it touches.
             "CREATE INDEX reports_by_machine ON reports(machine)",
             allTimeBoard,
             allTimeBest,
         }},
        {3,
         {
             // 1 once the report's replay, played again here, reached its
             // score.
             "ALTER TABLE reports ADD COLUMN proved INTEGER NOT NULL DEFAULT 0",
             // The replay sent after a report (the file in hex) and its proof:
             // state pending until played, then proved, flagged (it did not
             // reach the score), timed-out or other-version (left unproved).
             // claimed_at is when a process took it up: a claim older than
             // the proof's bound is taken again, so the queue survives a
             // process that died.
             "CREATE TABLE replays ("
             " report_id BIGINT PRIMARY KEY REFERENCES reports(id),"
             " received_at BIGINT NOT NULL,"
             " replay TEXT NOT NULL,"
             " state TEXT NOT NULL,"
             " claimed_at BIGINT NOT NULL DEFAULT 0,"
             " reached_score BIGINT,"
             " reached_ticks BIGINT,"
             " cpu_us BIGINT,"
             " finished_at BIGINT)",
             "CREATE INDEX replays_waiting ON replays(state, claimed_at)",
         }},
    };
    return steps;
}

std::string dialectStatement(std::string_view statement, Dialect dialect) {
    std::string text(statement);
    std::string_view id =
        dialect == Dialect::SQLite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    for (std::size_t at; (at = text.find(kIdToken)) != std::string::npos;) {
        text.replace(at, kIdToken.size(), id);
    }
    return text;
}

int schemaVersion(Database& db) {
    if (!db.execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)").ok) {
        return -1;
    }
    SqlResult result = db.run("SELECT MAX(version) FROM schema_version", {});
    if (!result.ok) return -1;
    return result.rows.empty() ? 0 : int(result.rows[0].integer(0));
}

bool migrate(Database& db, std::string& error) {
    if (db.dialect() != Dialect::PostgreSQL) return migrateSteps(db, error);
    if (!db.execute(kPostgresLock).ok) {
        error = "cannot lock the schema";
        return false;
    }
    bool done = migrateSteps(db, error);
    db.execute(kPostgresUnlock);
    return done;
}

}  // namespace quenby::portal
