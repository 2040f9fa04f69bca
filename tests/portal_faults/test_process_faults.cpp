// The program killed, stopped and cut off from its database under a load of
// real score reports: nothing answered "0" is lost, nothing counts twice.
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "fault_fixture.h"
#include "net/score_registration.h"
#include "net/web_links.h"
#include "raw_connection.h"
#include "report_body.h"
#include "report_load.h"
#include "support/postgres_cluster.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;
using quenby::testing::ChildProcess;

std::vector<ReportKey> sorted(std::vector<ReportKey> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys of the reports the load saw answered "0".
std::vector<ReportKey> acceptedKeys(const ReportLoad& load, const ReportSet& set) {
    std::vector<ReportKey> keys;
    std::vector<bool> done = load.acceptedReports();
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (done[i]) keys.push_back(set.keys[i]);
    }
    return sorted(keys);
}

using ProcessFaultTest = PortalBackendFaultTest;

TEST_P(ProcessFaultTest, KilledTwentyTimesUnderLoadItLosesNoAcceptedReportAndCountsNoneTwice) {
    addPlayers(database.storage, 8);
    const ReportSet set = reportSet(8, 120);
    std::atomic<std::uint16_t> port{0};
    ReportLoad load(set.bodies, port);
    load.start(4);
    quenby::test::TempFolder folder;
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<ChildProcess> portal;
        const std::uint16_t listening =
            launchPortal(portalArguments(database.url), folder.path(), portal);
        ASSERT_NE(listening, 0) << portal->standardError();
        if (round > 0) {
            // A report answered before a kill is answered alike when sent again.
            auto again = postReport(listening, set.bodies[0]);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->body, "0\n1") << "round " << round;
        }
        const std::size_t before = load.accepted();
        port = listening;
        ASSERT_TRUE(load.waitForAccepted(before + 5, 10s)) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 3));
        portal->signal(SIGKILL);
        port = 0;
        auto end = portal->waitFor(5s);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->signal, SIGKILL);
    }
    std::unique_ptr<ChildProcess> last;
    port = launchPortal(portalArguments(database.url), folder.path(), last);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(load.waitForAccepted(load.size(), 30s)) << load.accepted() << " of " << load.size();
    load.stop();
    EXPECT_GT(load.otherAnswers()["none"], 0) << "no request was cut off by a kill";
    EXPECT_EQ(sorted(storedKeys(database.pool)), sorted(set.keys));
}

TEST_P(ProcessFaultTest, SigtermUnderLoadFinishesTheRequestsInFlightAndLosesNothingAccepted) {
    addPlayers(database.storage, 8);
    const ReportSet set = reportSet(8, 60);
    std::atomic<std::uint16_t> port{0};
    ReportLoad load(set.bodies, port);
    quenby::test::TempFolder folder;
    std::unique_ptr<ChildProcess> portal;
    port = launchPortal(portalArguments(database.url), folder.path(), portal);
    ASSERT_NE(port, 0);
    load.start(6);
    ASSERT_TRUE(load.waitForAccepted(40, 10s));
    portal->signal(SIGTERM);
    auto end = portal->waitFor(15s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    load.stop();
    // Every report answered "0" is stored, and none was stored unanswered.
    const std::vector<ReportKey> stored = sorted(storedKeys(database.pool));
    const std::vector<ReportKey> accepted = acceptedKeys(load, set);
    EXPECT_EQ(stored.size(), accepted.size());
    for (const ReportKey& key : stored) {
        const std::size_t index =
            std::size_t(std::find(set.keys.begin(), set.keys.end(), key) - set.keys.begin());
        EXPECT_TRUE(std::binary_search(accepted.begin(), accepted.end(), key))
            << key.first << " " << key.second << " stored but answered " << load.lastAnswer(index);
    }
    EXPECT_LT(load.accepted(), load.size()) << "the stop came after the load";
}

INSTANTIATE_TEST_SUITE_P(Backends, ProcessFaultTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

// The game's registration dialog, recorded.
class RecordingHost : public RegistrationHost {
public:
    void setOkCaption(OkCaption caption) override { captions.push_back(caption); }
    void resetScores() override {}
    bool confirmAccepted() override { return false; }
    void storeLastLogin(std::string_view) override {}
    std::vector<OkCaption> captions;
};

class PostgresRestartTest : public PortalFaultFixture {};

TEST_F(PostgresRestartTest, WhileTheDatabaseIsDownReportsGetARetryAndAfterItNothingAcceptedIsLost) {
    quenby::testing::PostgresCluster cluster;
    ASSERT_TRUE(cluster.running()) << cluster.problem();
    const std::string url = cluster.createDatabase("restarted");
    DatabasePool pool;
    Storage storage{pool};
    std::string error;
    ASSERT_TRUE(pool.open(url, 1, error) && storage.migrate(error)) << error;
    addPlayers(storage, 8);

    const ReportSet set = reportSet(8, 40);
    std::atomic<std::uint16_t> port{0};
    ReportLoad load(set.bodies, port);
    quenby::test::TempFolder folder;
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t listening = launchPortal(portalArguments(url), folder.path(), portal);
    ASSERT_NE(listening, 0) << portal->standardError();
    port = listening;
    load.start(4);
    ASSERT_TRUE(load.waitForAccepted(30, 10s));

    ASSERT_TRUE(cluster.stop());
    const std::size_t acceptedBefore = load.accepted();
    auto down = postReport(listening, clientBody({.userName = playerEmail(0), .totalPlayMs = 1}));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503);
    EXPECT_EQ(down->body, "9\n1");
    auto health = rawRequest(listening, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    // What the game's player sees: the retry caption, and the dialog stays.
    net.settings.scoreServer = {"127.0.0.1", listening};
    ScoreReport report;
    report.prepare();
    WebLinks links{net};
    RecordingHost host;
    ScoreRegistration registration{report, net, links, host};
    EXPECT_EQ(registration.submit({.userName = playerEmail(1),
                                   .password = "secret12",
                                   .bestScorePoints = 120,
                                   .bestScorePlayTime = 90000,
                                   .totalPlayTime = 300000}),
              SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{OkCaption::Sending, OkCaption::Again}));
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(load.accepted(), acceptedBefore + 4) << "accepted while the database was down";

    ASSERT_TRUE(cluster.start());
    ASSERT_TRUE(load.waitForAccepted(load.size(), 30s)) << load.accepted() << " of " << load.size();
    load.stop();
    EXPECT_GT(load.otherAnswers()["503 9\n1"], 0);
    EXPECT_EQ(sorted(storedKeys(pool)), sorted(set.keys));
    health = rawRequest(listening, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(PostgresRestartTest,
       AHungDatabaseGetsTheRetryWithinSecondsAndOnceItAnswersAReportIsStoredOnce) {
    quenby::testing::PostgresCluster cluster;
    ASSERT_TRUE(cluster.running()) << cluster.problem();
    const std::string url = cluster.createDatabase("hung");
    DatabasePool pool;
    Storage storage{pool};
    std::string error;
    ASSERT_TRUE(pool.open(url, 1, error) && storage.migrate(error)) << error;
    addPlayers(storage, 1);
    quenby::test::TempFolder folder;
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t port = launchPortal(
        portalArguments(
            url, {"--database-connect-timeout-s", "2", "--database-statement-timeout-ms", "500"}),
        folder.path(), portal);
    ASSERT_NE(port, 0) << portal->standardError();
    const std::string body = clientBody({.userName = playerEmail(0), .totalPlayMs = 400000});

    ASSERT_TRUE(cluster.freeze(true));
    auto started = std::chrono::steady_clock::now();
    auto hung = postReport(port, body);
    const auto reportTook = std::chrono::steady_clock::now() - started;
    started = std::chrono::steady_clock::now();
    auto health = rawRequest(port, "GET", "/health");
    const auto healthTook = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(cluster.freeze(false));

    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->status, 503);
    EXPECT_EQ(hung->body, "9\n1");
    EXPECT_LT(reportTook, 5s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(reportTook).count() << " ms";
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    EXPECT_LT(healthTook, 5s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(healthTook).count() << " ms";
    // The connections are made anew: the same report is now taken, once.
    auto answered = postReport(port, body);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(answered->body, "0\n1");
    EXPECT_EQ(rawRequest(port, "GET", "/health")->status, 200);
    EXPECT_EQ(storedKeys(pool), (std::vector<ReportKey>{{playerEmail(0), 400000}}));
}

// The pages that need only reads answer, with the score stored before.
void expectPagesServed(std::uint16_t port) {
    for (const char* page : {"/", "/api/leaderboard?period=all", "/version.asp"}) {
        auto answer = rawRequest(port, "GET", page);
        ASSERT_TRUE(answer) << page;
        EXPECT_EQ(answer->status, 200) << page;
    }
    EXPECT_NE(rawRequest(port, "GET", "/api/leaderboard?period=all")->body.find("\"player0\""),
              std::string::npos);
}

// SQLite finds the file whole.
// A server that cannot write: every report after the first (stored before)
// gets the retry answer, and the pages are still served.
void expectRetriesAndPages(std::uint16_t port, const ReportSet& set) {
    for (std::size_t i = 1; i < set.bodies.size(); ++i) {
        auto answer = postReport(port, set.bodies[i]);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 503);
        EXPECT_EQ(answer->body, "9\n1");
    }
    expectPagesServed(port);
}

void expectSoundFile(DatabasePool& pool) {
    auto db = pool.lease();
    SqlResult check = db->run("PRAGMA integrity_check", {});
    ASSERT_TRUE(check.ok && check.rows.size() == 1u) << check.error;
    EXPECT_EQ(check.rows[0].text(0), "ok");
}

// A small file system of its own, mounted for the test (root only).
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where) : where_(where) {
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes a file until the disk is full.
    void fill(const std::filesystem::path& file) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::string block(4096, 'x');
        while (out != nullptr && std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
               std::fflush(out) == 0) {
        }
        if (out != nullptr) std::fclose(out);
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

class SqliteDiskFaultTest : public PortalFaultFixture {};

TEST_F(SqliteDiskFaultTest, OnAFullDiskReportsFailWithTheRetryCodeThePagesStayAndTheFileIsSound) {
    quenby::test::TempFolder folder, output;
    SmallDisk disk(folder.path());
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (not root)";
    const std::string url = "sqlite:" + (folder.path() / "portal.db").string();
    DatabasePool pool;
    Storage storage{pool};
    std::string error;
    ASSERT_TRUE(pool.open(url, 1, error) && storage.migrate(error)) << error;
    addPlayers(storage, 2);
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t port = launchPortal(portalArguments(url), output.path(), portal);
    ASSERT_NE(port, 0) << portal->standardError();
    const ReportSet set = reportSet(2, 60);
    ASSERT_EQ(postReport(port, set.bodies[0])->body, "0\n1");

    disk.fill(folder.path() / "filler");
    std::vector<ReportKey> accepted = {set.keys[0]};
    int failed = 0;
    for (std::size_t i = 1; i < set.bodies.size(); ++i) {
        auto answer = postReport(port, set.bodies[i]);
        ASSERT_TRUE(answer);
        if (answer->body == "0\n1") {
            accepted.push_back(set.keys[i]);
        } else {
            EXPECT_EQ(answer->status, 503);
            EXPECT_EQ(answer->body, "9\n1");
            ++failed;
        }
    }
    EXPECT_GT(failed, 0) << "the full disk was never felt";
    expectPagesServed(port);

    // With room again it accepts by itself.
    std::filesystem::remove(folder.path() / "filler");
    auto later = postReport(port, clientBody({.userName = playerEmail(1), .totalPlayMs = 999999}));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->body, "0\n1");
    accepted.emplace_back(playerEmail(1), 999999);
    portal->signal(SIGTERM);
    ASSERT_TRUE(portal->waitFor(15s));

    expectSoundFile(pool);
    EXPECT_EQ(sorted(storedKeys(pool)), sorted(accepted));
}

// A read-only view of a folder: a bind mount made read-only (root only).
class ReadOnlyView {
public:
    ReadOnlyView(const std::filesystem::path& folder, const std::filesystem::path& view)
        : view_(view) {
        mounted_ = ::mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0;
        readOnly_ = mounted_ && ::mount(nullptr, view.c_str(), nullptr,
                                        MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView() {
        if (mounted_) ::umount2(view_.c_str(), MNT_DETACH);
    }
    bool readOnly() const { return readOnly_; }

private:
    std::filesystem::path view_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

TEST_F(SqliteDiskFaultTest, OnAReadOnlyFolderReportsFailWithTheRetryCodeAndThePagesStay) {
    quenby::test::TempFolder folder, view, output;
    const std::string url = "sqlite:" + (folder.path() / "portal.db").string();
    auto pool = std::make_unique<DatabasePool>();
    Storage storage{*pool};
    std::string error;
    ASSERT_TRUE(pool->open(url, 1, error) && storage.migrate(error)) << error;
    addPlayers(storage, 1);
    const ReportSet set = reportSet(1, 3);
    {
        std::unique_ptr<ChildProcess> writer;
        const std::uint16_t port = launchPortal(portalArguments(url), output.path(), writer);
        ASSERT_NE(port, 0);
        ASSERT_EQ(postReport(port, set.bodies[0])->body, "0\n1");
    }
    ReadOnlyView readOnly(folder.path(), view.path());
    if (!readOnly.readOnly()) GTEST_SKIP() << "cannot mount a read-only view (not root)";
    // While another process has the database open (its shared-memory index
    // exists), the server starts on the read-only folder and serves reads.
    const std::string viewUrl = "sqlite:" + (view.path() / "portal.db").string();
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t port = launchPortal(portalArguments(viewUrl), output.path(), portal);
    ASSERT_NE(port, 0) << portal->standardError();
    expectRetriesAndPages(port, set);
    portal->signal(SIGTERM);
    ASSERT_TRUE(portal->waitFor(15s));

    // Alone on it, the server cannot open it and says so at the start.
    pool.reset();
    std::unique_ptr<ChildProcess> alone;
    EXPECT_EQ(launchPortal(portalArguments(viewUrl), output.path(), alone), 0);
    auto end = alone->waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 1);
    EXPECT_NE(alone->standardError().find("cannot set up " + view.path().string()),
              std::string::npos)
        << alone->standardError();

    DatabasePool after;
    ASSERT_TRUE(after.open(url, 1, error)) << error;
    expectSoundFile(after);
    EXPECT_EQ(storedKeys(after), std::vector<ReportKey>{set.keys[0]});
}

TEST_F(SqliteDiskFaultTest, OnAReadOnlyFileReportsFailWithTheRetryCodeAndThePagesStay) {
    quenby::test::TempFolder folder, output;
    const std::filesystem::path file = folder.path() / "portal.db";
    const std::string url = "sqlite:" + file.string();
    const ReportSet set = reportSet(1, 3);
    {
        DatabasePool pool;
        Storage storage{pool};
        std::string error;
        ASSERT_TRUE(pool.open(url, 1, error) && storage.migrate(error)) << error;
        addPlayers(storage, 1);
        std::unique_ptr<ChildProcess> writer;
        const std::uint16_t port = launchPortal(portalArguments(url), output.path(), writer);
        ASSERT_NE(port, 0);
        ASSERT_EQ(postReport(port, set.bodies[0])->body, "0\n1");
    }
    // The server's user may write the folder but not the file: as root the
    // server runs as nobody beside a file of root's, else the file loses its
    // write permission.
    std::vector<std::string> wrapper;
    std::vector<std::string> arguments = portalArguments(url);
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(folder.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // The client build it accepts, where nobody can read it.
        const std::filesystem::path build = folder.path() / "build";
        std::filesystem::copy_file(system.executable, build);
        ASSERT_EQ(::chmod(build.c_str(), 0644), 0);
        *(std::find(arguments.begin(), arguments.end(), "--accept-build") + 1) = build.string();
        // setpriv runs the server itself (runuser would stay between).
        wrapper = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
    } else {
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    }
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t port = launchPortal(arguments, output.path(), portal, wrapper);
    ASSERT_NE(port, 0) << portal->standardError();
    expectRetriesAndPages(port, set);
    portal->signal(SIGTERM);
    ASSERT_TRUE(portal->waitFor(15s));

    DatabasePool after;
    std::string error;
    ASSERT_TRUE(after.open(url, 1, error)) << error;
    expectSoundFile(after);
    EXPECT_EQ(storedKeys(after), std::vector<ReportKey>{set.keys[0]});
}

}  // namespace
}  // namespace quenby::portal::test
