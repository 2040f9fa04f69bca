// Prepares a load run of the competition server: creates the players in a
// database through the server's own storage (all with one password, so one
// Argon2id hash serves them all), and writes the score report bodies the
// wrk script cycles through, one a line, built with the client's own code.
// Each player's total play time moves on from one body to the next, so every
// body is a new, genuine report.
//
//   quenby_bench_portal_load_setup DATABASE-URL PLAYERS REPORTS-EACH BODIES-FILE
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "portal/accounts.h"
#include "portal/storage.h"
#include "report_body.h"

namespace {

using namespace quenby::portal;

std::string playerEmail(int index) {
    return "load" + std::to_string(index) + "@example.org";
}

bool createPlayers(const std::string& url, int players) {
    DatabasePool pool;
    std::string error;
    if (!pool.open(url, 1, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Storage storage(pool);
    if (!storage.migrate(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    PortalConfig config = PortalConfig::defaults();
    Accounts accounts(storage, config, [] { return std::int64_t(std::time(nullptr)); });
    std::optional<std::string> hash = accounts.hashPassword("secret12");
    if (!hash) return false;
    for (int i = 0; i < players; ++i) {
        if (storage.createPlayer(playerEmail(i), *hash, true, std::time(nullptr)) ==
            Outcome::Failed) {
            std::fprintf(stderr, "cannot create %s\n", playerEmail(i).c_str());
            return false;
        }
    }
    return true;
}

bool writeBodies(const std::string& path, int players, int reportsEach) {
    std::ofstream out(path, std::ios::binary);
    for (int round = 0; round < reportsEach; ++round) {
        for (int i = 0; i < players; ++i) {
            test::ClientReport client;
            client.userName = playerEmail(i);
            client.score = 100 + (i * 7 + round) % 900;
            client.totalPlayMs = 300000 + std::uint32_t(round) * 1000;
            std::string body = test::clientBody(client);
            if (body.find('\n') != std::string::npos) return false;
            out << body << '\n';
        }
    }
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATABASE-URL PLAYERS REPORTS-EACH BODIES-FILE\n", argv[0]);
        return 2;
    }
    int players = std::atoi(argv[2]);
    int reportsEach = std::atoi(argv[3]);
    if (!Accounts::initialise() || !createPlayers(argv[1], players) ||
        !writeBodies(argv[4], players, reportsEach)) {
        return 1;
    }
    return 0;
}
