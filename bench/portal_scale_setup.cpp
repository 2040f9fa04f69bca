// Fills a database for the server's scale rows: COUNT confirmed players with
// one genuine ranked report each (scores spread over 0..39 999, machines over
// a thousand identities), made in one transaction by the database itself,
// then the per-player bests by the server's own statement (as its migration
// makes them). Writes the query plans of the board's reads (the page's top
// and a middle player's rank and lines) to PLANS-FILE and prints that
// player's address.
//
//   quenby_bench_portal_scale_setup DATABASE-URL COUNT PLANS-FILE
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "portal/accounts.h"
#include "portal/storage.h"

namespace {

using namespace quenby::portal;

// The numbers 1..$1 as rows of a column n.
std::string numbers(Dialect dialect) {
    if (dialect == Dialect::PostgreSQL)
        return "SELECT n FROM generate_series(1, CAST($1 AS BIGINT)) AS n";
    return "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < $1)"
           " SELECT n FROM c";
}

bool generate(Database& db, std::int64_t count, const std::string& hash, std::string& error) {
    const std::string rows = numbers(db.dialect());
    const std::string players =
        "INSERT INTO players (email, password_hash, confirmed, showable, banned, created_at)"
        " SELECT 'gen' || CAST(n AS TEXT) || '@example.org', $2, 1, n % 2, 0, $3"
        " FROM (" +
        rows + ") numbers";
    const std::string reports =
        "INSERT INTO reports (received_at, player_id, user_name, machine, peer_address, score,"
        " best_game_ms, total_play_ms, clock_calls, system_text, exe_checksum, exe_length,"
        " version_code, verdict, ranked, fingerprint)"
        " SELECT $2 + n, n, 'gen' || CAST(n AS TEXT) || '@example.org',"
        " 'GEN-' || CAST(n % 1000 AS TEXT), '127.0.0.1', (n * 7919) % 40000, 60000, 600000, 1998,"
        " 'CPU', 3395655888, 3, 2, 'genuine', 1, 'gen' || CAST(n AS TEXT)"
        " FROM (" +
        rows + ") numbers";
    static const std::string bests = bestScoresFill("TRUE", "TRUE");
    std::int64_t now = std::time(nullptr);
    return inTransaction(db, [&] {
        for (auto [sql, values] :
             {std::pair{players, std::vector<SqlValue>{count, hash, now}},
              std::pair{reports, std::vector<SqlValue>{count, now - count}},
              std::pair{std::string("DELETE FROM best_scores"), std::vector<SqlValue>{}},
              std::pair{bests, std::vector<SqlValue>{}}}) {
            SqlResult result = db.run(sql, values);
            if (!result.ok) {
                error = result.error;
                return false;
            }
        }
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATABASE-URL COUNT PLANS-FILE\n", argv[0]);
        return 2;
    }
    std::int64_t count = std::atoll(argv[2]);
    DatabasePool pool;
    std::string error;
    if (count < 1 || !Accounts::initialise() || !pool.open(argv[1], 1, error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    Storage storage(pool);
    PortalConfig config = PortalConfig::defaults();
    Accounts accounts(storage, config, [] { return std::int64_t(std::time(nullptr)); });
    auto hash = accounts.hashPassword("secret12");
    bool made = hash && storage.migrate(error);
    if (made) {
        auto db = pool.lease();
        made = generate(*db, count, *hash, error) && db->execute("ANALYZE").ok;
    }
    if (!made) {
        std::fprintf(stderr, "cannot fill the database: %s\n", error.c_str());
        return 1;
    }
    // The player in the middle of the board: its rank is counted over half
    // of the lines.
    auto middle = storage.leaderboard(0, kAllTimeEnd, 1, count / 2);
    auto plans = middle && !middle->empty()
                     ? storage.boardPlans(0, kAllTimeEnd, 100, (*middle)[0].playerId)
                     : std::nullopt;
    if (!plans) {
        std::fprintf(stderr, "cannot read the board's plans\n");
        return 1;
    }
    std::ofstream(argv[3]) << *plans;
    std::printf("%s\n", (*middle)[0].email.c_str());
    return 0;
}
