/*
 * Checks the score list at two levels: parseScoreBoard on literal JSON without a network, and
 * ScoreBoardRequest through the curl transport against a local server. The parser gives the whole
 * list or nullopt, so one bad entry refuses all of it. A request is under way as soon as it is
 * constructed, so the server's replies have to be set before that. The tests then poll state()
 * through settle() and read board() once it says Done.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/score_board.h"
#include "platform/curl/curl_http_transport.h"
#include "support/local_http_server.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;

// The name becomes part of the gtest name, so it may hold just letters, digits and underscores and
// must be unique in the suite.
struct BoardCase {
    const char* name;
    std::string json;
    // nullopt means the text is refused. An empty vector is a different result: a valid list
    // without lines.
    std::optional<std::vector<ScoreBoardLine>> expected;
};

class ParseScoreBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(ParseScoreBoard, ReadsTheServersListOrRefusesIt) {
    EXPECT_EQ(parseScoreBoard(GetParam().json), GetParam().expected);
}

using Lines = std::vector<ScoreBoardLine>;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScoreBoard,
    ::testing::Values(
        BoardCase{"two_lines",
                  R"([{"rank":1,"name":"asa","score":7650,"proved":false,"reached_at":17},)"
                  R"( {"rank":2,"name":"t***","score":5400,"proved":false,"self":true}])",
                  Lines{{1, "asa", 7650}, {2, "t***", 5400}}},
        BoardCase{"empty", " [ ] ", Lines{}},
        BoardCase{"escapes", R"([{"name":"\u00c5sa \"A\" \ud83d\ude97","rank":3,"score":-1}])",
                  Lines{{3, "\xC3\x85sa \"A\" \xF0\x9F\x9A\x97", -1}}},
        BoardCase{"nested_member_skipped",
                  R"([{"rank":1,"extra":{"a":[1,2,{"b":null}]},"name":"x","score":2}])",
                  Lines{{1, "x", 2}}},
        BoardCase{"missing_rank", R"([{"name":"x","score":2}])", std::nullopt},
        BoardCase{"fractional_score", R"([{"rank":1,"name":"x","score":2.5}])", std::nullopt},
        BoardCase{"name_not_text", R"([{"rank":1,"name":7,"score":2}])", std::nullopt},
        BoardCase{"lone_surrogate", R"([{"rank":1,"name":"\ud83d","score":2}])", std::nullopt},
        BoardCase{"raw_control_in_text", "[{\"rank\":1,\"name\":\"a\nb\",\"score\":2}]",
                  std::nullopt},
        BoardCase{"trailing_text", R"([{"rank":1,"name":"x","score":2}] x)", std::nullopt},
        BoardCase{"an_object", R"({"rank":1,"name":"x","score":2})", std::nullopt},
        BoardCase{"unterminated", R"([{"rank":1,"name":"x","score":2})", std::nullopt},
        BoardCase{"an_error_page", "<html>502</html>", std::nullopt},
        BoardCase{"too_deep",
                  R"([{"rank":1,"name":"x","score":2,"d":)" + std::string(40, '[') +
                      std::string(40, ']') + "}]",
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The comma goes before each entry but the first, because JSON allows none after the last. Ranks
// run from 1 to count, so the last rank tells how many lines were read.
std::string listOf(int count) {
    std::string json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1) json += ",";
        json += R"({"rank":)" + std::to_string(i) + R"(,"name":"p","score":1})";
    }
    return json + "]";
}

// Tests both sides of the limit: 100 lines are taken whole, while 101 refuse the list instead of
// cutting it to 100.
TEST(ParseScoreBoard, TakesAtMostAHundredLines) {
    auto hundred = parseScoreBoard(listOf(100));
    ASSERT_TRUE(hundred);
    EXPECT_EQ(hundred->size(), 100u);
    EXPECT_EQ(hundred->back().rank, 100);
    EXPECT_FALSE(parseScoreBoard(listOf(101)));
}

class ScoreBoardRequestTest : public ::testing::Test {
protected:
    NetSettings settingsFor(std::uint16_t port) {
        NetSettings settings = NetSettings::defaults();
        settings.scoreServer = {"127.0.0.1", port};
        settings.connectTimeoutMs = 2000;
        // Half a second lets a silent server end in failure well within the five seconds settle()
        // waits.
        settings.requestTimeoutMs = 500;
        return settings;
    }
    // Polls up to 500 times with 10 ms between, about five seconds. A request that hangs comes
    // back as Running and fails the caller's check instead of blocking the test run.
    static ScoreBoardRequest::State settle(const ScoreBoardRequest& request) {
        for (int i = 0; i < 500 && request.state() == ScoreBoardRequest::State::Running; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return request.state();
    }

    testing::LocalHttpServer server_;
    CurlHttpTransport transport_;
};

TEST_F(ScoreBoardRequestTest, FetchesTheTopTenAndThePlayersOwnLine) {
    // The replies are used up in order: the first answers the top list, the second the player's
    // own line.
    server_.setReplies(
        {testing::ServerReply::answer(R"([{"rank":1,"name":"asa","score":7650},)"
                                      R"({"rank":2,"name":"mikael","score":5400}])"),
         testing::ServerReply::answer(R"([{"rank":14,"name":"t***","score":980,"self":true}])")});
    ScoreBoardRequest request(transport_, settingsFor(server_.port()), "tarvo@example.org");
    ASSERT_EQ(settle(request), ScoreBoardRequest::State::Done);
    ScoreBoard board = request.board();
    EXPECT_EQ(board.top, (Lines{{1, "asa", 7650}, {2, "mikael", 5400}}));
    ASSERT_TRUE(board.own);
    EXPECT_EQ(*board.own, (ScoreBoardLine{14, "t***", 980}));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/leaderboard?period=all&top=10");
    // The login is percent-encoded in the query, so "@" arrives as %40.
    EXPECT_EQ(requests[1].target, "/api/leaderboard?period=all&around=tarvo%40example.org&span=0");
    EXPECT_EQ(requests[0].header("user-agent").value_or(""), "ZivoZiza");
}

// An empty login drops the second request altogether, and an empty list still counts as Done.
TEST_F(ScoreBoardRequestTest, WithoutALoginOnlyTheTopIsAskedFor) {
    server_.setReply(testing::ServerReply::answer("[]"));
    ScoreBoardRequest request(transport_, settingsFor(server_.port()), "");
    ASSERT_EQ(settle(request), ScoreBoardRequest::State::Done);
    EXPECT_TRUE(request.board().top.empty());
    EXPECT_FALSE(request.board().own);
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ScoreBoardRequestTest, APlayerNotOnTheListHasNoOwnLine) {
    server_.setReplies({testing::ServerReply::answer(R"([{"rank":1,"name":"a","score":3}])"),
                        testing::ServerReply::answer("[]")});
    ScoreBoardRequest request(transport_, settingsFor(server_.port()), "new@example.org");
    ASSERT_EQ(settle(request), ScoreBoardRequest::State::Done);
    EXPECT_EQ(request.board().top.size(), 1u);
    EXPECT_FALSE(request.board().own);
}

TEST_F(ScoreBoardRequestTest, ASilentServerNeverHoldsTheCallerAndEndsInFailure) {
    server_.setReply(testing::ServerReply::silent());
    auto before = std::chrono::steady_clock::now();
    ScoreBoardRequest request(transport_, settingsFor(server_.port()), "tarvo@example.org");
    // Waiting for the answer would take the full 500 ms request limit, so staying under 200 ms
    // shows that the constructor does not wait. The state is read straight afterwards, before that
    // limit can pass.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ(request.state(), ScoreBoardRequest::State::Running);
    EXPECT_EQ(settle(request), ScoreBoardRequest::State::Failed);
}

TEST_F(ScoreBoardRequestTest, NoServerAnErrorOrABrokenListIsAFailure) {
    ScoreBoardRequest nobody(transport_, settingsFor(testing::unusedPort()), "a@example.org");
    EXPECT_EQ(settle(nobody), ScoreBoardRequest::State::Failed);
    // The body "[]" would parse as a valid list, so the status 503 alone has to make this a
    // failure.
    server_.setReply(testing::ServerReply::answer("[]", 503));
    ScoreBoardRequest error(transport_, settingsFor(server_.port()), "a@example.org");
    EXPECT_EQ(settle(error), ScoreBoardRequest::State::Failed);
    server_.setReply(testing::ServerReply::answer("<html>"));
    ScoreBoardRequest broken(transport_, settingsFor(server_.port()), "a@example.org");
    EXPECT_EQ(settle(broken), ScoreBoardRequest::State::Failed);
    NetSettings unusable = settingsFor(server_.port());
    unusable.scoreServerUsable = false;
    // Unusable settings fail during construction, which is why the state is read here without
    // settle().
    ScoreBoardRequest refused(transport_, unusable, "a@example.org");
    EXPECT_EQ(refused.state(), ScoreBoardRequest::State::Failed);
}

}  // namespace
}  // namespace quenby
