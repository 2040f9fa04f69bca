// The operator's health endpoint, on SQLite and on PostgreSQL: who may read
// it, and what it says of the database.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "portal/accounts.h"
#include "portal/operator_routes.h"

namespace quenby::portal::test {
namespace {

class OperatorTest : public BackendTest {
protected:
    Response get(Storage& on, const std::string& client) {
        Accounts accounts(on, config, [] { return std::int64_t(1000); });
        PortalServices services{config, on, accounts, [] { return std::int64_t(1000); }};
        Router router;
        addOperatorRoutes(router, services);
        Request request;
        request.method = "GET";
        request.target = request.path = "/health";
        request.peerAddress = client;
        return router.route(request);
    }

    PortalConfig config = PortalConfig::defaults();
};

TEST_P(OperatorTest, TheHealthCheckAnswersLoopbackAndConfiguredClientsOnly) {
    struct Case {
        const char* client;
        std::vector<std::string> operators;
        int status;
    };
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
            EXPECT_EQ(response.body.find("ok"), std::string::npos);
        }
    }
}

TEST_P(OperatorTest, ADatabaseWhoseSchemaIsNotTheNewestIsUnhealthy) {
    quenby::test::TempFolder folder;
    std::string problem;
    const std::string url = freshDatabaseUrl(GetParam(), folder.path(), problem);
    ASSERT_EQ(problem, "");
    DatabasePool unmigrated;
    ASSERT_TRUE(unmigrated.open(url, 1, problem)) << problem;
    Storage empty(unmigrated);
    Response response = get(empty, "127.0.0.1");
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(response.body, "schema at version 0, newest 1\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
