// The admin commands, on both back ends.
#include <gtest/gtest.h>

#include <sstream>

#include "backend_fixture.h"
#include "portal/accounts.h"
#include "portal/admin.h"

namespace quenby::portal::test {
namespace {

// Drives the admin commands through runAdmin as an operator would, with string streams in place of
// the terminal. The tests check the exit code and the exact CSV: 0 means done, 1 that the command
// was understood but could not be carried out, and 2 that its arguments or input were wrong.
// Reports go straight into storage, past any judging, so a test picks verdict and rank itself.
// Commands and checks share one storage, so a later command sees what the earlier ones changed.
class AdminTest : public BackendTest {
protected:
    AdminTest() {
        config.passwordOps = 1;
        config.passwordMemoryKiB = 64;
        // The fixed clock of 1500 lies inside this period, and times from 2000 on lie outside it.
        config.periods = {{"january", 1000, 2000}};
    }
    void SetUp() override {
        BackendTest::SetUp();
        ASSERT_TRUE(Accounts::initialise());
    }

    int admin(std::vector<std::string> command, const std::string& input = "") {
        std::istringstream in(input);
        // Both streams are emptied first, so out and err hold the text of the last command only.
        out.str("");
        err.str("");
        return runAdmin(command, services, in, out, err);
    }

    // The fingerprint is made of player and score, so a test gives each report of one player a
    // different score.
    std::int64_t report(std::int64_t player, std::int64_t score, std::int64_t at, bool ranked,
                        const std::string& machine = "M1") {
        ReportRow row;
        row.receivedAt = at;
        row.playerId = player;
        row.userName = "user";
        row.machine = machine;
        row.score = score;
        // An unranked report is what the flagged command lists; its verdict shows up in the last
        // column.
        row.verdict = ranked ? "genuine" : "score-name";
        row.ranked = ranked;
        row.fingerprint = std::to_string(player) + "/" + std::to_string(score);
        std::int64_t id = 0;
        EXPECT_EQ(storage.storeReport(row, &id), Outcome::Done);
        return id;
    }

    PortalConfig config = PortalConfig::defaults();
    std::int64_t now = 1500;
    Accounts accounts{storage, config, [this] { return now; }};
    // Built from the members above, so it must stay below them; it shares their storage and clock.
    PortalServices services{config, storage, accounts, [this] { return now; }};
    std::ostringstream out, err;
};

TEST_P(AdminTest, AddPlayerReadsThePasswordAndConfirmsAtOnce) {
    EXPECT_EQ(admin({"add-player", "Anna@Example.org"}, "secret12\n"), 0) << err.str();
    EXPECT_EQ(accounts.checkLogin("anna@example.org", "secret12", "1.2.3.4").status,
              LoginStatus::Ok);
    EXPECT_TRUE((*storage.playerByEmail("anna@example.org"))->confirmed);
    EXPECT_EQ(admin({"add-player", "anna@example.org"}, "secret12\n"), 1);
    EXPECT_EQ(admin({"add-player", "bert@example.org"}, "short\n"), 2);
    // An end of input without a line counts as a bad password, like one that is too short.
    EXPECT_EQ(admin({"add-player", "bert@example.org"}, ""), 2);
    EXPECT_EQ(admin({"add-player", "not-an-address"}, "secret12\n"), 2);
    // The carriage return of a Windows line end is dropped; kept, it would be part of the password
    // and the login below would fail.
    EXPECT_EQ(admin({"add-player", "cleo@example.org"}, "secret12\r\n"), 0);
    EXPECT_EQ(accounts.checkLogin("cleo@example.org", "secret12", "1.2.3.4").status,
              LoginStatus::Ok);
}

TEST_P(AdminTest, FlaggedReportsAreListedAndDecided) {
    ASSERT_EQ(admin({"add-player", "anna@example.org"}, "secret12\n"), 0);
    std::int64_t anna = (*storage.playerByEmail("anna@example.org"))->id;
    report(anna, 100, 1100, true);
    std::int64_t flagged = report(anna, 900, 1200, false);
    EXPECT_EQ(admin({"flagged"}), 0);
    // Only the unranked report is listed. It came in at 1200 seconds, which is 20 minutes past the
    // epoch.
    EXPECT_EQ(out.str(), "id,received,user,machine,score,best_game_ms,total_play_ms,verdict\n" +
                             std::to_string(flagged) +
                             ",1970-01-01T00:20:00Z,user,M1,900,0,0,score-name\n");
    EXPECT_EQ(admin({"decide", std::to_string(flagged), "accept"}), 0);
    // A report is decided once; a second decision finds nothing left to decide, while an id that
    // is no number is a usage error.
    EXPECT_EQ(admin({"decide", std::to_string(flagged), "reject"}), 1);
    EXPECT_EQ(admin({"decide", "x", "accept"}), 2);
    EXPECT_EQ(admin({"flagged"}), 0);
    EXPECT_EQ(out.str(), "id,received,user,machine,score,best_game_ms,total_play_ms,verdict\n");
    EXPECT_EQ(admin({"winners", "january"}), 0);
    // The accepted 900 now beats the ranked 100, and a player gets one line, with the time of that
    // best report.
    EXPECT_EQ(out.str(), "rank,email,score,reached\n1,anna@example.org,900,1970-01-01T00:20:00Z\n");
}

TEST_P(AdminTest, BansTakePlayersAndMachinesOffTheWinners) {
    ASSERT_EQ(admin({"add-player", "anna@example.org"}, "secret12\n"), 0);
    // An address that begins with = is valid here, but a spreadsheet would take the cell for a
    // formula, so the CSV puts a quote before it.
    ASSERT_EQ(admin({"add-player", "=cmd@example.org"}, "secret12\n"), 0);
    ASSERT_EQ(admin({"add-player", "cleo@example.org"}, "secret12\n"), 0);
    report((*storage.playerByEmail("anna@example.org"))->id, 100, 1100, true);
    report((*storage.playerByEmail("=cmd@example.org"))->id, 200, 1100, true);
    report((*storage.playerByEmail("cleo@example.org"))->id, 300, 1100, true, "M9");
    // Received after january ends and lower than the 300, yet sent from the same machine, so the
    // ban on M9 has to cover it too.
    report((*storage.playerByEmail("cleo@example.org"))->id, 30, 2100, true, "M9");
    EXPECT_EQ(admin({"winners"}), 0);
    EXPECT_EQ(out.str(),
              "rank,email,score,reached\n"
              "1,cleo@example.org,300,1970-01-01T00:18:20Z\n"
              "2,'=cmd@example.org,200,1970-01-01T00:18:20Z\n"
              "3,anna@example.org,100,1970-01-01T00:18:20Z\n");
    EXPECT_EQ(admin({"ban", "machine", "M9"}), 0);
    EXPECT_EQ(admin({"ban", "player", "ANNA@example.org"}), 0);
    EXPECT_EQ(admin({"ban", "player", "nobody@example.org"}), 1);
    EXPECT_EQ(admin({"ban", "planet", "x"}), 2);
    EXPECT_EQ(admin({"winners", "january"}), 0);
    // Both bans apply at once and the ranks close up: the former second is now first.
    EXPECT_EQ(out.str(),
              "rank,email,score,reached\n1,'=cmd@example.org,200,1970-01-01T00:18:20Z\n");
    EXPECT_EQ(admin({"unban", "player", "anna@example.org"}), 0);
    EXPECT_EQ(admin({"winners", "all"}), 0);
    // Lifting the ban brings the stored report back; cleo stays away because M9 is still banned.
    EXPECT_EQ(out.str(),
              "rank,email,score,reached\n"
              "1,'=cmd@example.org,200,1970-01-01T00:18:20Z\n"
              "2,anna@example.org,100,1970-01-01T00:18:20Z\n");
    EXPECT_EQ(admin({"winners", "february"}), 2);
    EXPECT_EQ(admin({"explode"}), 2);
}

// Runs each test above once for either back end.
INSTANTIATE_TEST_SUITE_P(Backends, AdminTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
