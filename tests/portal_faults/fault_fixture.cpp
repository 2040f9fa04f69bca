/*
 * Supplies players, reports and start arguments that agree with each other, so that a test can
 * seed a database, run the program on it and compare what was stored. playerEmail is the shared
 * link: accounts, report bodies and expected keys take their addresses from it. SetUp must run
 * before addPlayers, as it prepares Accounts and sets the password cost.
 */
#include "fault_fixture.h"

#include <ctime>

#include "report_body.h"

namespace quenby::portal::test {

std::string playerEmail(int index) {
    return "player" + std::to_string(index) + "@example.org";
}

ReportSet reportSet(int players, int each) {
    ReportSet set;
    for (int k = 0; k < each; ++k) {
        for (int p = 0; p < players; ++p) {
            // The total grows with k, so no player's key repeats: for k = 2 and p = 3 the total is
            // 302000 and the score 117.
            const std::uint32_t total = 300000u + 1000u * std::uint32_t(k);
            set.bodies.push_back(clientBody({.userName = playerEmail(p),
                                             .score = 100 + (k * 7 + p) % 400,
                                             .totalPlayMs = total}));
            set.keys.emplace_back(playerEmail(p), total);
        }
    }
    return set;
}

std::vector<ReportKey> storedKeys(DatabasePool& pool) {
    auto db = pool.lease();
    // The query asks for no order, so compare the keys sorted or as a set.
    SqlResult result = db->run("SELECT user_name, total_play_ms FROM reports", {});
    EXPECT_TRUE(result.ok) << result.error;
    std::vector<ReportKey> keys;
    for (const SqlRow& row : result.rows) keys.emplace_back(row.text(0), row.integer(1));
    return keys;
}

void PortalFaultFixture::SetUp() {
    NetHarness::SetUp();
    ASSERT_TRUE(Accounts::initialise());
    // The same cost as in portalArguments; change both together.
    config.passwordOps = 1;
    config.passwordMemoryKiB = 64;
}

void PortalFaultFixture::addPlayers(Storage& storage, int count) {
    Accounts accounts{storage, config, [] { return std::int64_t(std::time(nullptr)); }};
    for (int i = 0; i < count; ++i) {
        // A failed ASSERT leaves only addPlayers; the calling test goes on unless it checks for
        // it.
        ASSERT_EQ(accounts.createAccount(playerEmail(i), "secret12", true).outcome, Outcome::Done);
        auto player = storage.playerByEmail(playerEmail(i));
        ASSERT_TRUE(player && *player);
        ASSERT_TRUE(storage.setShowable((*player)->id, true));
    }
}

std::vector<std::string> PortalFaultFixture::portalArguments(
    const std::string& url, const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {"--listen",
                                     "127.0.0.1:0",
                                     "--database",
                                     url,
                                     "--threads",
                                     "2",
                                     "--accept-build",
                                     system.executable.string(),
                                     "--password-ops",
                                     "1",
                                     "--password-memory-kib",
                                     "64"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

void PortalBackendFaultTest::SetUp() {
    PortalFaultFixture::SetUp();
    // open returns an error text, empty on success.
    ASSERT_EQ(database.open(GetParam(), 1), "");
}

}  // namespace quenby::portal::test
