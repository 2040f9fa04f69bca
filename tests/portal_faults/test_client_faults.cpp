// Slow and many clients: each is cut off at its timeout, the others are
// answered as quickly as without them, and a server out of descriptors
// recovers once they are gone.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "fault_fixture.h"
#include "raw_connection.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;
using quenby::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// The 99th percentile of the times of count leaderboard reads (the second
// slowest of 200).
Clock::duration readP99(std::uint16_t port, int count) {
    std::vector<Clock::duration> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        auto answer = rawRequest(port, "GET", "/api/leaderboard?period=all");
        times.push_back(answer && answer->status == 200 ? Clock::now() - start : 1h);
    }
    std::sort(times.begin(), times.end());
    return times[std::size_t(count * 99 / 100)];
}

// Lifts this process's soft descriptor limit to at least wanted; false when
// the hard limit is lower.
bool allowDescriptors(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < wanted) return false;
    limit.rlim_cur = std::max(limit.rlim_cur, wanted);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

using ClientFaultTest = PortalBackendFaultTest;

TEST_P(ClientFaultTest, AThousandUnfinishedHeadersAndAByteASecondAreCutOffWhileOthersAreAnswered) {
    ASSERT_TRUE(allowDescriptors(1200)) << "the hard descriptor limit is under 1200";
    addPlayers(database.storage, 1);
    quenby::test::TempFolder folder;
    std::unique_ptr<ChildProcess> portal;
    const std::uint16_t port = launchPortal(
        portalArguments(database.url, {"--header-timeout-ms", "4000", "--body-timeout-ms", "4000"}),
        folder.path(), portal);
    ASSERT_NE(port, 0);
    const Clock::duration quiet = readP99(port, 200);

    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 1000; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(stalled.back()->connected()) << i;
        ASSERT_TRUE(stalled.back()->send("GET /api/leaderboard HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    }
    const auto attackStart = Clock::now();
    // One byte a second, of a header and of a body.
    RawConnection slowHeader(port), slowBody(port);
    ASSERT_TRUE(
        slowBody.send("POST /r0005.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n"));
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        const std::string header = "GET /api/leaderboard HTTP/1.1\r\nHost: x\r\n\r\n";
        for (std::size_t i = 0; dripping && i < header.size(); ++i) {
            slowHeader.send(header.substr(i, 1));
            slowBody.send("f");
            for (int wait = 0; dripping && wait < 10; ++wait) std::this_thread::sleep_for(100ms);
        }
    });
    const Clock::duration attacked = readP99(port, 200);
    EXPECT_LT(Clock::now() - attackStart, 4000ms) << "measured before the timeouts cut them";
    std::cout << "leaderboard read p99: "
              << std::chrono::duration_cast<std::chrono::microseconds>(quiet).count()
              << " us alone, "
              << std::chrono::duration_cast<std::chrono::microseconds>(attacked).count()
              << " us beside 1002 stalled clients\n";
    // A server held up by them would take seconds (their timeouts); a busy
    // machine adds some milliseconds either way.
    EXPECT_LT(attacked, 5 * quiet + 100ms);

    // Each is closed at its timeout (4 s), well before a minute of drip.
    for (auto& connection : stalled) EXPECT_TRUE(connection->readToEnd(5s)) << "still open";
    EXPECT_EQ(slowHeader.readToEnd(5s), std::optional<std::string>(""));
    EXPECT_EQ(slowBody.readToEnd(5s), std::optional<std::string>(""));
    EXPECT_LT(Clock::now() - attackStart, 8s);
    dripping = false;
    drip.join();
    EXPECT_EQ(rawRequest(port, "GET", "/health")->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ClientFaultTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

#if defined(QUENBY_SANITIZED)
constexpr bool kUndefinedBehaviourChecked = true;
#else
constexpr bool kUndefinedBehaviourChecked = false;
#endif

class DescriptorFaultTest : public PortalFaultFixture {};

TEST_F(DescriptorFaultTest, AServerOutOfDescriptorsAnswersAgainOnceClientsHaveGone) {
    // The undefined-behaviour checker opens a pipe to see whether an object
    // it checks can be read; with every descriptor taken it reports the
    // server's first look at an error code as undefined and stops it.
    if (kUndefinedBehaviourChecked)
        GTEST_SKIP() << "the behaviour checker needs descriptors of its own";
    quenby::test::TempFolder data, folder;
    const std::string url = "sqlite:" + (data.path() / "portal.db").string();
    std::unique_ptr<ChildProcess> portal;
    // 64 descriptors in all, hard and soft: far fewer than the clients below.
    const std::uint16_t port = launchPortal(portalArguments(url), folder.path(), portal,
                                            {"/usr/bin/prlimit", "--nofile=64:64", "--"});
    ASSERT_NE(port, 0) << portal->standardError();
    {
        std::vector<std::unique_ptr<RawConnection>> crowd;
        for (int i = 0; i < 100; ++i) {
            crowd.push_back(std::make_unique<RawConnection>(port));
            crowd.back()->send("GET /health HTTP/1.1\r\nHost: x\r\n");
        }
        std::this_thread::sleep_for(300ms);
    }
    auto answer = rawRequest(port, "GET", "/health", {}, {}, 5s);
    ASSERT_TRUE(answer) << "the server stopped accepting";
    EXPECT_EQ(answer->status, 200);
}

}  // namespace
}  // namespace quenby::portal::test
