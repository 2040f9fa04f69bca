// The program itself on 127.0.0.1: the game's own score request through the
// libcurl transport, the leaderboard API, the limits and timeouts, and the
// stop on SIGTERM, on both back ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "backend_fixture.h"
#include "engine/guarded_counter.h"
#include "game/replay_file.h"
#include "net/replay_upload.h"
#include "net/score_fields.h"
#include "net/score_report.h"
#include "portal/accounts.h"
#include "portal/replay_proofs.h"
#include "raw_connection.h"
#include "report_body.h"
#include "support/child_process.h"
#include "support/loopback_listener.h"
#include "support/net_harness.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;
using quenby::testing::ChildProcess;

// Starts the server program as a child process on a database that the test opens as well, sends it
// requests and then reads the stored rows directly. SetUp makes the schema and one account; a test
// then starts the program, which sets the port that later requests use. Requests go three ways: as
// the game sends its score, through a plain HTTP call, or over a raw connection where bytes and
// timing matter. Anything the program must find at its start, such as a ban, is stored before it
// is launched.
class PortalServerTest : public quenby::testing::NetHarness,
                         public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        NetHarness::SetUp();
        ASSERT_EQ(database.open(GetParam(), 1), "");
        ASSERT_TRUE(Accounts::initialise());
        // The cheapest hashing, set before the account is created, keeps the many test logins
        // quick.
        config.passwordOps = 1;
        config.passwordMemoryKiB = 64;
        ASSERT_EQ(accounts.createAccount("anna@example.org", "secret12", true).outcome,
                  Outcome::Done);
        report.prepare();
    }

    // Starts the program on a free port with the build "abc" released.
    // Starts the program on the database url, its output in folder, with the
    // build "abc" released unless extra names releases; port stays 0 when it
    // does not start.
    void launch(const std::string& url, const std::filesystem::path& folder,
                const std::vector<std::string>& extra, std::unique_ptr<ChildProcess>& process,
                std::uint16_t& port) {
        // Port 0 lets the system pick a free port, so several programs can run side by side; the
        // real number is read from the output below.
        std::vector<std::string> argv = {
            QUENBY_PORTAL_PROGRAM, "--listen", "127.0.0.1:0", "--database", url, "--threads", "2"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // Releases named by the test replace the default build. Adding both would accept the
        // harness's executable in tests that want to state its version themselves.
        if (std::find(extra.begin(), extra.end(), "--release") == extra.end()) {
            argv.push_back("--accept-build");
            argv.push_back(system.executable.string());
        }
        process =
            std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}, folder);
        // A failed ASSERT leaves only this helper, not the test that called it, so a caller can
        // tell a failed start by the port still being 0.
        port = 0;
        // The line appears once the program listens, so no request is sent too early.
        ASSERT_TRUE(process->waitForOutput("quenby_portal listening on", 20s))
            << process->standardError();
        std::string out = process->standardOutput();
        std::size_t at = out.find("127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << out;
        port = std::uint16_t(std::atoi(out.c_str() + at + 10));
        ASSERT_NE(port, 0) << out;
    }

    void startPortal(const std::vector<std::string>& extra = {}) {
        launch(database.url, database.folder.path(), extra, portal, portPortal);
        // The game's own transport takes its server from the settings, while request() and post()
        // read portPortal; both are set here to agree.
        net.settings.scoreServer = {"127.0.0.1", portPortal};
    }

    // Returns 0 when the server accepted the score and -2 when it answered with another code,
    // which is then in report.result.
    int registerScore(std::int32_t score, std::string_view password = "secret12") {
        report.userName = "anna@example.org";
        report.password = std::string(password);
        report.score = score;
        report.bestGamePlayTime = 90000;
        report.totalPlayTime = 300000;
        // The counter is pointed at the report's two copies before it is set, so that set() writes
        // both into the report as the game would.
        best.relocate(&report.bestScorePlain, &report.bestScoreMasked);
        // The sum is made unsigned, where overflow wraps; a signed one would be undefined for
        // scores near the limit.
        best.set(std::int32_t(std::uint32_t(score) + std::uint32_t(kCounterBias)));
        return sendScore(report, net);
    }

    HttpResponse request(std::string_view verb, std::string_view path, std::string_view body = {},
                         std::string_view header = {}) {
        HttpRequest request;
        request.verb = verb;
        request.host = "127.0.0.1";
        request.port = portPortal;
        request.path = path;
        request.body = body;
        request.headerLine = header;
        HttpResponse response;
        TransportError error;
        // Fails on a transport error only. An HTTP error such as 404 or 413 is an ordinary
        // response for the caller to check.
        EXPECT_TRUE(transport.request(request, response, error)) << error.text;
        return response;
    }

    // Returns the answer's body: the report's code, a line break and the version code, as in
    // "0\n1".
    std::string post(const std::string& body) {
        return request("POST", "/r0005.asp", body,
                       "Content-Type: application/x-www-form-urlencoded")
            .body;
    }

    // Looks at anna's account only, which must exist because the player is dereferenced unchecked.
    // The newest report comes first.
    std::vector<StoredReport> storedReports() {
        auto player = storage.playerByEmail("anna@example.org");
        auto reports = storage.playerReports((*player)->id, 100);
        return reports.value_or(std::vector<StoredReport>{});
    }

    MigratedDatabase database;
    Storage& storage = database.storage;
    PortalConfig config = PortalConfig::defaults();
    // Built from storage and config, so it has to stay declared after them: members are
    // initialised in the order of declaration.
    Accounts accounts{storage, config, [] { return std::int64_t(std::time(nullptr)); }};
    ScoreReport report;
    GuardedCounter best;
    // Declared after the database and therefore destroyed before it.
    std::unique_ptr<ChildProcess> portal;
    // The process that request() and post() talk to; tests with several processes switch it
    // between calls.
    std::uint16_t portPortal = 0;
};

TEST_P(PortalServerTest, TheGamesReportIsAcceptedStoredAndListed) {
    startPortal();
    EXPECT_EQ(registerScore(120), 0);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.versionCode, 1);
    auto reports = storedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].row.verdict, "genuine");
    EXPECT_EQ(reports[0].row.score, 120);
    EXPECT_EQ(reports[0].row.machine, quenby::testing::kFirstGuidText);
    EXPECT_EQ(reports[0].row.peerAddress, "127.0.0.1");

    HttpResponse board = request("GET", "/api/leaderboard?period=all");
    EXPECT_EQ(board.status, 200);
    // Compared as a whole, field order included. The name is masked since the player has not
    // agreed to show it, and proved is false as no replay was sent.
    EXPECT_EQ(board.body, R"([{"rank":1,"name":"a***","score":120,"proved":false,"reached_at":)" +
                              std::to_string(reports[0].row.receivedAt) + "}]");
}

TEST_P(PortalServerTest, TheOperatorSeesHealthMetricsAndOneLogLinePerRequestWithoutSecrets) {
    startPortal();
    EXPECT_EQ(registerScore(120), 0);
    // A wrong password is still answered with HTTP 200; the refusal is code 3 in the body. So the
    // metrics below count two requests with status 200 but one report under each answer.
    EXPECT_EQ(registerScore(120, "wrong123"), -2);
    HttpResponse health = request("GET", "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    HttpResponse metrics = request("GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    for (const char* line :
         {"quenby_portal_requests_total{route=\"/r0005.asp\",status=\"200\"} 2\n",
          "quenby_portal_requests_total{route=\"/health\",status=\"200\"} 1\n",
          "quenby_portal_reports_total{answer=\"0\"} 1\n",
          "quenby_portal_reports_total{answer=\"3\"} 1\n",
          "quenby_portal_database_errors_total 0\n"}) {
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line << "in\n" << metrics.body;
    }
    // At least the metrics request's own connection (the reports' may still
    // be closing on the server's side).
    const std::size_t open = metrics.body.find("\nquenby_portal_open_connections ");
    ASSERT_NE(open, std::string::npos);
    // The searched text is 32 characters long, line break and space included, so atoi starts at
    // the number. The leading line break makes the name match at the start of a line only.
    EXPECT_GE(std::atoi(metrics.body.c_str() + open + 32), 1);

    const std::string log = portal->standardError();
    EXPECT_NE(log.find("127.0.0.1 POST /r0005.asp 200 "), std::string::npos) << log;
    // The 3 is the size of the body "ok\n".
    EXPECT_NE(log.find("127.0.0.1 GET /health 200 3 "), std::string::npos) << log;
    // Looks for the plain passwords, for what the client really sends, which is their scrambled
    // form, and for the name of the password field.
    for (const std::string& secret :
         {std::string("secret12"), std::string("wrong123"), scramble("secret12", kScrambleKey),
          scramble("anna@example.org", kScrambleKey), std::string("f3=")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

TEST_P(PortalServerTest, AnUnknownUserAndAWrongPasswordGetTheirCodesAndStoreNothing) {
    startPortal();
    report.userName = "bert@example.org";
    // Code 2 is an unknown user, and the 1 after it says the build is the newest. A version is
    // told even when the report is refused.
    EXPECT_EQ(post(clientBody({.userName = "bert@example.org"})), "2\n1");
    EXPECT_EQ(registerScore(120, "secret13"), -2);
    EXPECT_EQ(report.result, 3);
    EXPECT_EQ(report.versionCode, 1);
    EXPECT_TRUE(storedReports().empty());
}

TEST_P(PortalServerTest, TamperedReportsAreStoredFlaggedAndNotListed) {
    startPortal();
    const std::string body = clientBody({});
    struct Case {
        std::string body;
        std::string answer;
        std::string verdict;
    };
    // A readable report that fails a check gets code 4, one from an unknown build code 5 together
    // with the newest version's code. A score of 1000000 in 60 seconds is far beyond the 40205 the
    // rules allow.
    const Case cases[] = {
        {clientBody({.tampered = true}), "4\n1", "tamper-flag,stored-copies"},
        {withField(body, "fa", "999anna@example.org"), "4\n1", "score-name"},
        {withField(body, "fb", "1000"), "4\n1", "score-length"},
        {withField(body, "fe", "1"), "4\n1", "stored-copies"},
        {clientBody({.bestGameMs = 400000}), "4\n1", "play-times"},
        {clientBody({.score = 1000000, .bestGameMs = 60000}), "4\n1", "points-for-time"},
        {clientBody({.checksum = 7}), "5\n2", "unknown-build"},
    };
    for (const Case& c : cases) EXPECT_EQ(post(c.body), c.answer) << c.verdict;
    auto reports = storedReports();
    // Each refused report is kept with its verdict, although the client was told no.
    ASSERT_EQ(reports.size(), std::size(cases));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Newest first.
        const StoredReport& stored = reports[reports.size() - 1 - i];
        EXPECT_EQ(stored.row.verdict, cases[i].verdict);
        EXPECT_FALSE(stored.row.ranked);
    }
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all").body, "[]");
}

TEST_P(PortalServerTest, ARepeatedReportIsAnsweredAgainAndCountsOnce) {
    startPortal();
    const std::string body = clientBody({});
    EXPECT_EQ(post(body), "0\n1");
    // The clock calls go from 1998 to 2500, which the fingerprint ignores, so the server sees the
    // same report and repeats its answer without a second row.
    EXPECT_EQ(post(withField(body, "f6", "2500")), "0\n1");
    EXPECT_EQ(storedReports().size(), 1u);
}

TEST_P(PortalServerTest, AnOlderReleaseIsAcceptedAndSentToTheUpdatePage) {
    // A release is written checksum:length:code. The client's own build is given code 2, below the
    // latest 3, so its score is accepted and it hears 3.
    startPortal({"--latest-version", "3", "--release", "3395655888:3:2", "--release", "1:3:3"});
    EXPECT_EQ(registerScore(120), 0);
    EXPECT_EQ(report.versionCode, 3);
    // A body that cannot be read gets code 7, and still the newest version.
    EXPECT_EQ(post("f1=00"), "7\n3");
}

TEST_P(PortalServerTest, ABannedMachineIsStoredButNotRanked) {
    // Stored before the program starts, so the ban is there for the first report.
    ASSERT_TRUE(storage.setMachineBanned(std::string(quenby::testing::kFirstGuidText), true, 1));
    startPortal();
    EXPECT_EQ(registerScore(120), -2);
    // The banned machine hears its own code, yet the report is kept for the operator with the
    // verdict "banned".
    EXPECT_EQ(report.result, 8);
    auto reports = storedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].row.verdict, "banned");
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all").body, "[]");
}

TEST_P(PortalServerTest, TheApiAnswersItsOwnOriginsOnly) {
    startPortal({"--cors-origin", "https://play.example.org"});
    auto allowed = [&](std::string_view origin) {
        // A raw connection shows the response headers as they were sent. Asking for the close
        // makes readToEnd return as soon as the answer is complete.
        RawConnection c(portPortal);
        c.send("GET /api/leaderboard HTTP/1.1\r\nHost: x\r\nConnection: close\r\nOrigin: " +
               std::string(origin) + "\r\n\r\n");
        return c.readToEnd(5s).value_or("").find("Access-Control-Allow-Origin: " +
                                                 std::string(origin)) != std::string::npos;
    };
    EXPECT_TRUE(allowed("https://play.example.org"));
    EXPECT_FALSE(allowed("https://evil.example.org"));
    // A period the API does not know is a 404, not an empty board.
    EXPECT_EQ(request("GET", "/api/leaderboard?period=spring").status, 404);
}

TEST_P(PortalServerTest, ABodyOverSixteenKilobytesIsRefused) {
    startPortal();
    // 16384 bytes is the largest body this path takes. The longest one allowed gets 200 though it
    // is no report, since such a refusal is a code in the body.
    EXPECT_EQ(request("POST", "/r0005.asp", std::string(16385, 'A')).status, 413);
    EXPECT_EQ(request("POST", "/r0005.asp", std::string(16384, 'A')).status, 200);
}

TEST_P(PortalServerTest, AHeaderThatDoesNotEndIsCutOffAtTheHeaderTimeout) {
    startPortal({"--header-timeout-ms", "600"});
    RawConnection slow(portPortal);
    ASSERT_TRUE(slow.connected());
    // The blank line that would end the header is left out, so the server keeps waiting.
    ASSERT_TRUE(slow.send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_EQ(slow.readFor(200ms), "") << "still open before the timeout";
    // An empty text means the connection was closed without a byte; no value at all would mean it
    // was still open after the 10 seconds.
    EXPECT_EQ(slow.readToEnd(10s), std::optional<std::string>("")) << "closed, nothing answered";
}

TEST_P(PortalServerTest, AKeptAliveConnectionServesOneRequestAfterAnother) {
    startPortal();
    RawConnection c(portPortal);
    ASSERT_TRUE(c.send("GET /api/leaderboard HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Reads for a fixed time because the connection stays open and its end would not come. The
    // second request asks for the close and can be read to the end.
    std::string first = c.readFor(500ms);
    EXPECT_NE(first.find("HTTP/1.1 200"), std::string::npos) << first;
    ASSERT_TRUE(c.send("GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    auto second = c.readToEnd(5s);
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("HTTP/1.1 404"), std::string::npos) << *second;
}

TEST_P(PortalServerTest, SigtermFinishesTheRequestInFlightClosesIdleOnesAndEnds) {
    startPortal();
    const std::string body = clientBody({});
    RawConnection busy(portPortal);
    RawConnection idle(portPortal);
    ASSERT_TRUE(busy.connected() && idle.connected());
    // The full length is announced but only 100 bytes of the body follow, which keeps this request
    // in flight when the signal arrives.
    ASSERT_TRUE(busy.send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 100)));
    // Besides showing that nothing is sent unasked, the wait gives the server time to take in both
    // connections before the signal.
    EXPECT_EQ(idle.readFor(200ms), "");
    portal->signal(SIGTERM);
    EXPECT_EQ(idle.readToEnd(5s), std::optional<std::string>("")) << "the idle one is closed";
    // The rest is sent after the signal, so a server that dropped its open requests would fail
    // here.
    ASSERT_TRUE(busy.send(body.substr(100)));
    auto answer = busy.readToEnd(5s);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("HTTP/1.1 200"), std::string::npos) << *answer;
    // The client did not ask for the close; the stopping server announces it so that no further
    // request is sent on this connection.
    EXPECT_NE(answer->find("Connection: close"), std::string::npos) << *answer;
    EXPECT_TRUE(answer->ends_with("\r\n\r\n0\n1")) << *answer;
    auto end = portal->waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(storedReports().size(), 1u);
    // After the exit nothing listens on the port any more.
    EXPECT_FALSE(RawConnection(portPortal).connected());
}

TEST_P(PortalServerTest, TwoProcessesStartedOnOneNewDatabaseShareItAndCountAReportOnce) {
    quenby::test::TempFolder other, first, second;
    std::string problem;
    std::string url = freshDatabaseUrl(GetParam(), other.path(), problem);
    ASSERT_FALSE(url.empty()) << problem;
    // Started together, both bring the empty database to the schema.
    std::unique_ptr<ChildProcess> a, b;
    std::uint16_t portA = 0, portB = 0;
    std::vector<std::string> argv = {
        QUENBY_PORTAL_PROGRAM,     "--listen", "127.0.0.1:0", "--database", url, "--accept-build",
        system.executable.string()};
    // Started directly and not through launch(), which would wait until this process listens and
    // so let the schema be finished before the second one starts.
    a = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}, first.path());
    launch(url, second.path(), {}, b, portB);
    ASSERT_TRUE(a->waitForOutput("quenby_portal listening on", 20s)) << a->standardError();
    std::string out = a->standardOutput();
    portA = std::uint16_t(std::atoi(out.c_str() + out.find("127.0.0.1:") + 10));

    DatabasePool shared;
    Storage sharedStorage{shared};
    std::string error;
    // The account is created only now: before the two processes brought up the schema there were
    // no tables to put it in.
    ASSERT_TRUE(shared.open(url, 1, error)) << error;
    Accounts sharedAccounts{sharedStorage, config, [] { return std::int64_t(std::time(nullptr)); }};
    ASSERT_EQ(sharedAccounts.createAccount("anna@example.org", "secret12", true).outcome,
              Outcome::Done);

    const std::string body = clientBody({});
    portPortal = portA;
    EXPECT_EQ(post(body), "0\n1");
    portPortal = portB;
    // The second process has not seen this report itself. It finds it in the shared database and
    // repeats the answer, and one row remains.
    EXPECT_EQ(post(body), "0\n1");
    auto player = sharedStorage.playerByEmail("anna@example.org");
    ASSERT_TRUE(player && *player);
    EXPECT_EQ(sharedStorage.playerReports((*player)->id, 10)->size(), 1u);
    EXPECT_NE(request("GET", "/api/leaderboard").body.find("\"score\":120"), std::string::npos);
}

TEST_P(PortalServerTest, AReportThatCannotBeStoredIsNotAnsweredAsAccepted) {
    startPortal();
    {
        // The pool was opened with a single connection; the block gives it back before anything
        // else needs it.
        auto db = database.pool.lease();
        // The tables go while the server runs, and the accounts stay. The login therefore succeeds
        // and the failure comes at the storing.
        ASSERT_TRUE(db->execute("DROP TABLE replays").ok);
        ASSERT_TRUE(db->execute("DROP TABLE reports").ok);
    }
    // Code 9 instead of 0: the client must not believe that a lost score was registered.
    EXPECT_EQ(post(clientBody({})), "9\n1");
}

TEST_P(PortalServerTest, BehindATrustedProxyTheForwardedAddressIsTheClients) {
    startPortal({"--trusted-proxy", "127.0.0.1"});
    const std::string body = clientBody({});
    RawConnection c(portPortal);
    ASSERT_TRUE(
        c.send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
               "X-Forwarded-For: 203.0.113.7\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body));
    auto answer = c.readToEnd(5s);
    ASSERT_TRUE(answer && answer->ends_with("0\n1")) << answer.value_or("");
    auto reports = storedReports();
    ASSERT_EQ(reports.size(), 1u);
    // The address in the header is stored, not that of the connection.
    EXPECT_EQ(reports[0].row.peerAddress, "203.0.113.7");
}

TEST_P(PortalServerTest, AHeaderOverItsLimitIsRefused) {
    startPortal();
    RawConnection c(portPortal);
    // One header line of 9000 characters is over the limit, and the server answers 431 without a
    // handler seeing the request.
    ASSERT_TRUE(c.send("GET /api/leaderboard HTTP/1.1\r\nHost: x\r\nX-Long: " +
                       std::string(9000, 'a') + "\r\n\r\n"));
    auto answer = c.readToEnd(5s);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 431")) << *answer;
}

// The server's resident memory in KiB, from /proc.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the six characters of "VmRSS:"; atol passes over the blanks and stops before the
        // unit.
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    // Reached when the file cannot be read or has no such line; the caller requires a first value
    // above 0.
    return -1;
}

TEST_P(PortalServerTest, HugeAndBrokenRequestsAreRefusedEarlyWithAClientErrorAndBoundedMemory) {
    startPortal();
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    std::string manyHeaders = "GET /api/leaderboard HTTP/1.1\r\nHost: x\r\n";
    // About 12 bytes a line, so roughly 1.2 MB of headers, none of them long in itself.
    for (int i = 0; i < 100000; ++i) manyHeaders += "X-" + std::to_string(i) + ": a\r\n";
    manyHeaders += "\r\n";
    // Each request must be refused from what it announces or from its form, long before the data
    // is complete. The chunk size 40000000 is hexadecimal for 1 GiB. The overflowing one has more
    // digits than 64 bits can hold, and any 4xx status will do for it.
    const Case cases[] = {
        {"a 1 GiB body announced",
         "POST /r0005.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\nf1=", "413"},
        {"100 000 headers", manyHeaders, "431"},
        {"a chunk size that is not a number",
         "POST /r0005.asp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nabc\r\n",
         "400"},
        {"a chunk of 1 GiB",
         "POST /r0005.asp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n40000000\r\nabc",
         "413"},
        {"a chunk whose size overflows",
         "POST /r0005.asp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
         "FFFFFFFFFFFFFFFFFF\r\nabc",
         "4"},
    };
    // Taken before the first case, so that the difference measures these requests and not the
    // program itself.
    const long before = residentKiB(portal->pid());
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        RawConnection connection(portPortal);
        ASSERT_TRUE(connection.connected()) << c.what;
        // The server may refuse and close before all of it is sent.
        connection.send(c.request);
        auto answer = connection.readToEnd(5s);
        ASSERT_TRUE(answer) << c.what << ": still open";
        EXPECT_TRUE(answer->starts_with(std::string("HTTP/1.1 ") + c.status))
            << c.what << ": " << *answer;
    }
    // Nothing of the size announced was held: well under the 1 GiB.
    EXPECT_LT(residentKiB(portal->pid()) - before, 32 * 1024);
    EXPECT_EQ(request("GET", "/health").status, 200) << "the server goes on serving";
}

TEST_P(PortalServerTest, TwoHundredClientsThatNeverFinishTheirHeadersDoNotKeepOthersWaiting) {
    // The program runs with two threads, so 200 unfinished headers would block it if each held a
    // thread while waiting.
    startPortal({"--header-timeout-ms", "1500"});
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConnection>(portPortal));
        ASSERT_TRUE(slow.back()->connected()) << i;
        // The line has no end, so the server cannot yet tell whether the header is complete.
        ASSERT_TRUE(slow.back()->send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    }
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(registerScore(120), 0);
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all").status, 200);
    // 1400 ms is below the header timeout of 1500. An answer that came only because the slow
    // clients had been cut off would be too late.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1400ms)
        << "answered before they are cut off";
    // Each is cut off at the header timeout.
    for (auto& connection : slow) {
        auto rest = connection->readToEnd(5s);
        ASSERT_TRUE(rest) << "still open after the header timeout";
    }
}

TEST_P(PortalServerTest, ABodyThatStopsComingIsCutOffAtTheBodyTimeout) {
    startPortal({"--body-timeout-ms", "600"});
    RawConnection c(portPortal);
    // Three of the 100 announced bytes are sent. The header is complete, so it is the body timeout
    // that runs.
    ASSERT_TRUE(c.send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nf1="));
    EXPECT_EQ(c.readFor(200ms), "") << "still open before the timeout";
    EXPECT_EQ(c.readToEnd(10s), std::optional<std::string>("")) << "closed, nothing answered";
}

TEST_P(PortalServerTest, AKeptAliveConnectionIsClosedAfterTheIdleTimeout) {
    startPortal({"--idle-timeout-ms", "600"});
    RawConnection c(portPortal);
    ASSERT_TRUE(c.send("GET /api/leaderboard HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Reads the first answer and stops before the 600 ms are over; the silence after it is what
    // the server measures.
    std::string first = c.readFor(300ms);
    EXPECT_NE(first.find("HTTP/1.1 200"), std::string::npos) << first;
    EXPECT_EQ(c.readToEnd(10s), std::optional<std::string>("")) << "closed after the wait";
}

// A game of the test corpus: Space hammered until game over at 93 points
// in tick 2995.
std::vector<std::uint8_t> hammeredGame() {
    std::ifstream in(std::string(QUENBY_REPLAY_CORPUS) + "/fire_hammered.qcr", std::ios::binary);
    // Empty when the file could not be opened.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stored proof of the report once it is no longer pending (none after
// 60 s).
std::optional<StoredProof> settledProof(Storage& storage, std::int64_t reportId) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto proof = storage.proof(reportId);
        // Three things must hold: the query worked, there is a proof row, and it has been decided.
        // Until then the loop asks again every 50 ms, since the upload is answered before the game
        // has been played again.
        if (proof && *proof && (*proof)->state != "pending") return **proof;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST_P(PortalServerTest, AGenuineReplayProvesItsReportAndTheBoardsMarkIt) {
    startPortal();
    // The report has to come first, as a replay is matched to a stored report by player and score.
    ASSERT_EQ(registerScore(93), 0);
    ResultRecord sent;
    EXPECT_EQ(sendReplay(report, 93, hammeredGame(), net, sent), 0);
    EXPECT_EQ(sent.result, 0);
    auto reports = storedReports();
    ASSERT_EQ(reports.size(), 1u);
    auto proof = settledProof(storage, reports[0].id);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->state, "proved");
    EXPECT_EQ(proof->reachedScore, 93);
    // Read again after the proof: a proved replay leaves the verdict as it was.
    EXPECT_EQ(storedReports()[0].row.verdict, "genuine");

    const std::string line = R"([{"rank":1,"name":"a***","score":93,"proved":true,"reached_at":)" +
                             std::to_string(reports[0].row.receivedAt) + "}]";
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all").body, line);
    // The filter for proved scores gives the same line, so the proof counts on both boards.
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all&proved=1").body, line);
    // The mark follows the language of the page, so both texts are checked, one on each board.
    for (auto [path, mark] : {std::pair{"/leaderboard?period=all&lang=sv", "(bevisad)"},
                              std::pair{"/leaderboard?period=all&proved=1&lang=en", "(proved)"}}) {
        HttpResponse page = request("GET", path);
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_NE(page.body.find(mark), std::string::npos) << path;
    }
}

TEST_P(PortalServerTest, AScoreWithoutAProvedReplayIsLeftOffTheProvedBoards) {
    startPortal();
    ASSERT_EQ(registerScore(120), 0);
    // A genuine report without a replay is ranked on the ordinary board but missing here.
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all&proved=1").body, "[]");
    HttpResponse page = request("GET", "/leaderboard?period=all&proved=1&lang=en");
    EXPECT_NE(page.body.find("No scores yet."), std::string::npos);
    EXPECT_NE(page.body.find("Show all scores"), std::string::npos);
    // Looks for the table cell and not just for the number, which might appear elsewhere on the
    // page.
    EXPECT_EQ(page.body.find("<td class=\"n\">120</td>"), std::string::npos);
}

TEST_P(PortalServerTest, AReplayThatDoesNotReachItsReportsScoreFlagsTheReport) {
    startPortal();
    const Replay genuine = *readReplay(hammeredGame()).replay;
    struct Case {
        const char* name;
        std::int32_t reported;
        void (*edit)(Replay&);
        std::int64_t reached;
    };
    // In the first case the report is what the real game gave, but the changed keys lead to
    // another game that reaches 75. In the second the game is untouched and ends at 93, while both
    // the report and the replay's own final score claim 95.
    const Case cases[] = {
        // Down held with Space in one tick (933) of the game.
        {"one tick changed", 93, [](Replay& r) { r.changes[600].keys = 18; }, 75},
        {"a score it does not reach", 95, [](Replay& r) { r.finalScore = 95; }, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two cases differ in score, so they are two reports; an equal one would be taken for
        // a repeat and find its replay already there.
        ASSERT_EQ(registerScore(c.reported), 0);
        // Each case edits a fresh copy, so that the changes do not add up.
        Replay changed = genuine;
        c.edit(changed);
        ResultRecord sent;
        EXPECT_EQ(sendReplay(report, c.reported, writeReplay(changed), net, sent), 0);
        auto reports = storedReports();
        // The newest report comes first, so index 0 is the one just sent.
        auto proof = settledProof(storage, reports[0].id);
        ASSERT_TRUE(proof);
        EXPECT_EQ(proof->state, "flagged");
        EXPECT_EQ(proof->reachedScore, c.reached);
        auto flagged = storage.report(reports[0].id);
        ASSERT_TRUE(flagged);
        // The failed proof replaces the verdict "genuine" given on arrival and takes the score off
        // the board.
        EXPECT_EQ(flagged->row.verdict, "replay");
        EXPECT_FALSE(flagged->row.ranked);
    }
    EXPECT_EQ(request("GET", "/api/leaderboard?period=all").body, "[]");
}

TEST_P(PortalServerTest, AReplayThatCannotBeReadOrHasNoReportIsRefusedAndNothingIsStored) {
    startPortal();
    ASSERT_EQ(registerScore(93), 0);
    std::vector<std::uint8_t> damaged = hammeredGame();
    // One flipped bit is enough to make the file unreadable.
    damaged[60] ^= 0x10;
    struct Case {
        const char* name;
        std::int32_t score;
        std::vector<std::uint8_t> replay;
        std::string_view password;
        std::int32_t result;
    };
    // The HTTP status reaches the game as the base minus the status: 400 for a file that cannot be
    // read, 403 for the password, 404 for a score without a report.
    const Case cases[] = {
        {"damaged", 93, damaged, "secret12", kResultHttpStatusBase - 400},
        {"empty", 93, {}, "secret12", kResultHttpStatusBase - 400},
        {"wrong password", 93, hammeredGame(), "secret13", kResultHttpStatusBase - 403},
        {"no report of that score", 94, hammeredGame(), "secret12", kResultHttpStatusBase - 404},
    };
    for (const Case& c : cases) {
        report.password = std::string(c.password);
        ResultRecord sent;
        EXPECT_EQ(sendReplay(report, c.score, c.replay, net, sent), -2) << c.name;
        EXPECT_EQ(sent.result, c.result) << c.name;
    }
    const std::int64_t id = storedReports()[0].id;
    // The outer value says that the query worked, the inner one whether there is a proof. Expected
    // here is a working query that finds none.
    auto none = storage.proof(id);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    report.password = "secret12";
    ResultRecord sent;
    // The refusals above left the report open, so the right replay is still taken. A second one
    // for the same report is a conflict, 409.
    EXPECT_EQ(sendReplay(report, 93, hammeredGame(), net, sent), 0);
    EXPECT_EQ(sendReplay(report, 93, hammeredGame(), net, sent), -2);
    EXPECT_EQ(sent.result, kResultHttpStatusBase - 409);
    // 20000 bytes is more than the score path allows. Getting 400 and not 413 shows that this path
    // has a larger limit of its own and that the body was read.
    HttpResponse garbage = request("POST", "/replay.asp", std::string(20000, 'A'));
    EXPECT_EQ(garbage.status, 400);
    EXPECT_EQ(garbage.body, "field f1 missing or out of order\n");
}

TEST_P(PortalServerTest, TheReplayPathTakesABodyOfTheLargestReplayAndNoMore) {
    startPortal();
    auto status = [&](std::size_t length) {
        RawConnection c(portPortal);
        c.send("POST /replay.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n");
        // Sends at most 100000 bytes of what was announced: a length over the limit must be
        // refused from the header, without waiting for the rest.
        c.send(std::string(std::min<std::size_t>(length, 100000), 'A'));
        // The first 12 characters are the protocol and the status, as in "HTTP/1.1 413".
        return c.readToEnd(10s).value_or("").substr(0, 12);
    };
    EXPECT_EQ(status(3241188 + 1), "HTTP/1.1 413");
    EXPECT_EQ(kMaxReplayBody, 3241188u);
    // The large limit belongs to the replay path and does not widen the score path.
    EXPECT_EQ(request("POST", "/r0005.asp", std::string(16385, 'A')).status, 413);
}

INSTANTIATE_TEST_SUITE_P(Backends, PortalServerTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

// Three processes on one PostgreSQL behind Debian's haproxy, as several
// machines would run.
class PortalScaleOutTest : public PortalServerTest {};

TEST_P(PortalScaleOutTest, EveryReportAcceptedBehindHaproxyIsOnEveryProcesssLeaderboard) {
    // Skipped rather than failed on a machine without haproxy.
    if (!std::filesystem::exists("/usr/sbin/haproxy")) GTEST_SKIP() << "no haproxy";
    quenby::test::TempFolder folders[3], proxyFolder;
    std::unique_ptr<ChildProcess> processes[3];
    std::uint16_t ports[3] = {};
    // Each process answers the top of a board from what it read up to 300 ms before.
    for (int i = 0; i < 3; ++i) {
        // Each process has its own folder, so the outputs are not mixed when their ports are read.
        launch(database.url, folders[i].path(), {"--board-cache-ms", "300"}, processes[i],
               ports[i]);
        // launch() cannot end this test by its own ASSERT; the port tells whether the start
        // succeeded.
        ASSERT_NE(ports[i], 0);
    }
    constexpr int kPlayers = 20;
    auto email = [](int i) { return "player" + std::to_string(i) + "@example.org"; };
    for (int i = 0; i < kPlayers; ++i) {
        ASSERT_EQ(accounts.createAccount(email(i), "secret12", true).outcome, Outcome::Done);
        auto player = storage.playerByEmail(email(i));
        ASSERT_TRUE(player && *player);
        // Makes the board show "player0" and so on in place of a masked name, which the search
        // below needs.
        ASSERT_TRUE(storage.setShowable((*player)->id, true));
    }

    // Round robin per request; a port taken in between is tried again.
    std::unique_ptr<ChildProcess> proxy;
    std::uint16_t proxyPort = 0;
    for (int attempt = 0; attempt < 3 && proxyPort == 0; ++attempt) {
        // The port is free when asked for but not reserved, so another program can take it before
        // haproxy binds it.
        std::uint16_t port = quenby::testing::unusedPort();
        std::filesystem::path file = proxyFolder.path() / "haproxy.cfg";
        std::ofstream cfg(file);
        cfg << "defaults\n  mode http\n  timeout connect 5s\n  timeout client 30s\n"
               "  timeout server 30s\n"
               "frontend portal\n  bind 127.0.0.1:"
            << port << "\n  default_backend processes\nbackend processes\n  balance roundrobin\n";
        for (int i = 0; i < 3; ++i) cfg << "  server p" << i << " 127.0.0.1:" << ports[i] << "\n";
        // Closing writes the buffered text out; haproxy might otherwise start on an incomplete
        // file.
        cfg.close();
        // With -db haproxy stays in the foreground, so the child process is the proxy itself.
        proxy = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/sbin/haproxy", "-db", "-f", file.string()},
            std::map<std::string, std::string>{}, proxyFolder.path());
        // Waits up to 100 * 50 ms = 5 s for the proxy to accept connections before another port is
        // tried.
        for (int wait = 0; wait < 100 && proxyPort == 0; ++wait) {
            if (RawConnection(port).connected())
                proxyPort = port;
            else
                std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_NE(proxyPort, 0) << proxy->standardError();

    // Every process has read the board before the reports come.
    for (int process = 0; process < 3; ++process) {
        portPortal = ports[process];
        // Fills the caches with an empty board. A process that kept its old answer beyond its time
        // would still show it below.
        EXPECT_EQ(request("GET", "/api/leaderboard?period=all&top=100").body, "[]");
    }

    // 300 reports through the proxy: each player's total play time moves on.
    std::map<int, std::int32_t> best;
    portPortal = proxyPort;
    for (int round = 0; round < 15; ++round) {
        // The requests of one player are 20 apart, which is no multiple of three, so round robin
        // takes them to all three processes in turn.
        for (int i = 0; i < kPlayers; ++i) {
            // Keeps the scores within 100 to 599 and lets them wrap, so a player's last report
            // need not be the best: player 13 goes from 592 in round 1 to 103 in round 2.
            std::int32_t score = 100 + (i * 37 + round * 11) % 500;
            std::string answer = post(clientBody(
                {.userName = email(i), .score = score, .totalPlayMs = 300000u + 1000u * round}));
            ASSERT_EQ(answer, "0\n1") << email(i) << " round " << round;
            // A player's entry starts at 0, so the first score replaces it.
            best[i] = std::max(best[i], score);
        }
    }
    // Past the cache's age every process lists every accepted report.
    std::this_thread::sleep_for(350ms);
    for (int process = 0; process < 3; ++process) {
        portPortal = ports[process];
        std::string board = request("GET", "/api/leaderboard?period=all&top=100").body;
        for (int i = 0; i < kPlayers; ++i) {
            // The quote after the name keeps player1 from matching player10, and the comma after
            // the score does the same for a longer number.
            std::string line = "\"name\":\"player" + std::to_string(i) +
                               "\",\"score\":" + std::to_string(best[i]) + ",";
            EXPECT_NE(board.find(line), std::string::npos) << "process " << process << ": " << line;
        }
    }
    // A password changed elsewhere ends what each process remembers of the old one.
    auto player = storage.playerByEmail(email(0));
    ASSERT_TRUE(player && *player);
    auto hash = accounts.hashPassword("another1");
    // The hash is written straight to the database, so no process is told of the change.
    ASSERT_TRUE(hash && storage.setPasswordHash((*player)->id, *hash));
    for (int process = 0; process < 3; ++process) {
        portPortal = ports[process];
        // The client still sends the old password and must get code 3. The new play time makes
        // this a report not seen before, so the answer cannot be the repeat of an earlier one.
        EXPECT_EQ(post(clientBody({.userName = email(0), .totalPlayMs = 900000})), "3\n1")
            << "process " << process;
    }
}

// Only the test written for this class runs here; the base class's tests are not repeated.
INSTANTIATE_TEST_SUITE_P(Backends, PortalScaleOutTest, ::testing::Values(Backend::PostgreSQL),
                         backendName);

}  // namespace
}  // namespace quenby::portal::test
