// The operator's health endpoint, on SQLite and on PostgreSQL: who may read
// it, and what it says of the database.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "portal/accounts.h"
#include "portal/operator_routes.h"
#include "portal/server_metrics.h"

namespace quenby::portal::test {
namespace {

// Drives the operator routes in process, with no socket: a request with a chosen peer address goes
// through a router built for that one call, over a database of the back end under test. The tests
// first feed the metrics object or change the config and then ask, since the answer is made from
// their state at that moment. One plain test formats request log lines and needs no database.
// Expected texts are literal, so a renamed metric or a new schema number has to be changed here
// too.
class OperatorTest : public BackendTest {
protected:
    // The storage is a parameter so that a test can ask about a database other than the fixture's
    // own. The clock stands at 1000, which keeps the answer independent of when the test runs.
    Response get(Storage& on, const std::string& client, const std::string& path = "/health") {
        Accounts accounts(on, config, [] { return std::int64_t(1000); });
        PortalServices services{config, on, accounts, [] { return std::int64_t(1000); }};
        // Router and services are new in each call, but the counts live in the fixture, so what a
        // test recorded before shows in the answer.
        services.metrics = &metrics;
        Router router;
        addOperatorRoutes(router, services);
        Request request;
        request.method = "GET";
        request.target = request.path = path;
        request.peerAddress = client;
        return router.route(request);
    }

    PortalConfig config = PortalConfig::defaults();
    ServerMetrics metrics;
};

Response answer(int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

TEST_P(OperatorTest, TheMetricsCountRequestsLatenciesReportsDatabaseErrorsAndConnections) {
    using std::chrono::milliseconds;
    Request request;
    metrics.connectionOpened();
    metrics.connectionOpened();
    metrics.connectionClosed();
    // The first line of a report's body is its answer code: "0\n1" counts under answer 0 and
    // "9\n1" under answer 9, which is also the one database error expected below.
    metrics.answered(request, "/r0005.asp", answer(200, "0\n1"), milliseconds(3));
    metrics.answered(request, "/r0005.asp", answer(200, "9\n1"), milliseconds(30));
    metrics.answered(request, "/r0005.asp", answer(200, "0\n1"), milliseconds(3000));
    metrics.answered(request, "other", answer(404, "not found\n"), milliseconds(0));

    // A client outside loopback gets 404, as if the path did not exist. The request does not count
    // itself: route "other" with 404 stays at 1 below.
    EXPECT_EQ(get(storage, "192.0.2.7", "/metrics").status, 404);
    Response response = get(storage, "127.0.0.1", "/metrics");
    ASSERT_EQ(response.status, 200);
    const std::string& text = response.body;
    // Buckets are cumulative: 3 ms is within 0.005, 30 ms joins it at 0.05, and 3000 ms lies
    // beyond 2.5, so it shows in +Inf alone. The sum is 0.003 + 0.030 + 3.000 = 3.033 seconds.
    for (const char* line : {
             "quenby_portal_requests_total{route=\"/r0005.asp\",status=\"200\"} 3\n",
             "quenby_portal_requests_total{route=\"other\",status=\"404\"} 1\n",
             "quenby_portal_request_seconds_bucket{route=\"/r0005.asp\",le=\"0.001\"} 0\n",
             "quenby_portal_request_seconds_bucket{route=\"/r0005.asp\",le=\"0.005\"} 1\n",
             "quenby_portal_request_seconds_bucket{route=\"/r0005.asp\",le=\"0.05\"} 2\n",
             "quenby_portal_request_seconds_bucket{route=\"/r0005.asp\",le=\"2.5\"} 2\n",
             "quenby_portal_request_seconds_bucket{route=\"/r0005.asp\",le=\"+Inf\"} 3\n",
             "quenby_portal_request_seconds_sum{route=\"/r0005.asp\"} 3.033\n",
             "quenby_portal_request_seconds_count{route=\"/r0005.asp\"} 3\n",
             "quenby_portal_reports_total{answer=\"0\"} 2\n",
             "quenby_portal_reports_total{answer=\"9\"} 1\n",
             "quenby_portal_database_errors_total 1\n",
             "quenby_portal_open_connections 1\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

TEST(RequestLog, ALineHoldsClientMethodPathStatusSizeAndTimeButNoQueryCookieOrBody) {
    Request request;
    request.method = "GET";
    request.target = "/user/default.asp?loginname=anna%40example.se&loginpassword=hemligt";
    request.path = "/user/default.asp";
    request.headers = {{"Cookie", "quenby_session=0123abcd"}, {"User-Agent", "x\ny"}};
    request.body = "f3=5A5B5C";
    request.peerAddress = "192.0.2.7";
    const std::string line =
        requestLogLine(request, answer(303, "moved"), std::chrono::microseconds(2500));
    EXPECT_EQ(line, "192.0.2.7 GET /user/default.asp 303 5 2.5ms");

    request.method = "GET\nFAKE";
    // Only the target changes here, not the path, and the line follows it: the log prints the
    // target up to its query. Spaces and line breaks become underscores, so one request cannot
    // look like two lines.
    request.target = "/a b\n200 forged";
    EXPECT_EQ(requestLogLine(request, answer(404, ""), std::chrono::milliseconds(1)),
              "192.0.2.7 GET_FAKE /a_b_200_forged 404 0 1.0ms");
}

TEST_P(OperatorTest, TheHealthCheckAnswersLoopbackAndConfiguredClientsOnly) {
    struct Case {
        const char* client;
        std::vector<std::string> operators;
        int status;
    };
    // An empty client address counts as neither loopback nor configured, so it is refused like a
    // stranger.
    const Case cases[] = {
        {"127.0.0.1", {}, 200},
        {"::1", {}, 200},
        {"192.0.2.7", {}, 404},
        {"192.0.2.7", {"192.0.2.7"}, 200},
        {"192.0.2.8", {"192.0.2.7"}, 404},
        {"", {}, 404},
    };
    for (const Case& c : cases) {
        config.operatorAddresses = c.operators;
        Response response = get(storage, c.client);
        EXPECT_EQ(response.status, c.status) << c.client;
        if (c.status == 200) {
            EXPECT_EQ(response.body, "ok\n");
        } else {
            // The refusal must not carry the healthy answer in its text.
            EXPECT_EQ(response.body.find("ok"), std::string::npos);
        }
    }
}

TEST_P(OperatorTest, ADatabaseWhoseSchemaIsNotTheNewestIsUnhealthy) {
    quenby::test::TempFolder folder;
    std::string problem;
    // This database is created but not migrated, and opening the pool below leaves it so; hence
    // version 0 in the answer.
    const std::string url = freshDatabaseUrl(GetParam(), folder.path(), problem);
    ASSERT_EQ(problem, "");
    DatabasePool unmigrated;
    ASSERT_TRUE(unmigrated.open(url, 1, problem)) << problem;
    Storage empty(unmigrated);
    Response response = get(empty, "127.0.0.1");
    EXPECT_EQ(response.status, 503);
    // The 3 is the newest schema version and has to follow each added migration.
    EXPECT_EQ(response.body, "schema at version 0, newest 3\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
