// The boards as the API and the pages read them: the top from a cache of a
// bounded age, the lines around a player read from the database.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "backend_fixture.h"
#include "portal/accounts.h"
#include "portal/leaderboard.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;

// Checks how boards are read: the top lines through BoardCache, the lines around a player from
// storage, with ranks counted by a kept RankTable. Tests put players with one ranked report each
// into storage, then change the two cache ages in config to see when an old answer may still be
// given. BoardCache and RankTable are also tested alone, with hand-made readers and counts. Since
// the ages are measured in real time, the tests sleep past short ones and use an hour where
// nothing may expire.
class BoardReadsTest : public BackendTest {
protected:
    std::int64_t playerWith(const std::string& email, std::int64_t score) {
        std::int64_t id = 0;
        // The hash is only a filler: these tests never log in.
        EXPECT_EQ(storage.createPlayer(email, "hash", true, 1, &id), Outcome::Done);
        ReportRow row;
        // Ids grow with each player made, so a player made later also reaches its score later, and
        // that settles ties.
        row.receivedAt = 100 + id;
        row.playerId = id;
        row.machine = "M";
        row.score = score;
        row.verdict = "genuine";
        row.ranked = true;
        row.fingerprint = "fp" + std::to_string(id) + "-" + std::to_string(score);
        EXPECT_EQ(storage.storeReport(row), Outcome::Done);
        return id;
    }

    std::vector<int> ranks(const std::optional<std::vector<BoardEntry>>& entries) {
        std::vector<int> out;
        // A failed read becomes an empty list, so a comparison with expected ranks fails instead
        // of reading an empty optional.
        for (const BoardEntry& e : entries.value_or(std::vector<BoardEntry>{})) {
            out.push_back(e.rank);
        }
        return out;
    }

    PortalConfig config = PortalConfig::defaults();
    Accounts accounts{storage, config, [] { return std::int64_t(1000); }};
    PortalServices services{config, storage, accounts};
    const TimeRange all{0, kAllTimeEnd};
};

TEST_P(BoardReadsTest, TheLinesAroundAPlayerAreTheNeighboursOfItsRank) {
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 10; ++i) {
        // Scores run from 999 down to 990, so ids[i] holds rank i + 1; ids[4] has 995 and rank 5.
        ids.push_back(playerWith("p" + std::to_string(i) + "@x.org", 1000 - i));
    }
    EXPECT_EQ(ranks(entriesAround(services, all, ids[4], 2)), (std::vector<int>{3, 4, 5, 6, 7}));
    // At either end of the board the missing neighbours are left out, not made up for on the other
    // side: 1 + 2 lines here.
    EXPECT_EQ(ranks(entriesAround(services, all, ids[0], 2)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranks(entriesAround(services, all, ids[9], 1)), (std::vector<int>{9, 10}));
    EXPECT_EQ(ranks(entriesAround(services, all, ids[9], 0)), (std::vector<int>{10}));
    auto self = entriesAround(services, all, ids[4], 0);
    ASSERT_TRUE(self);
    ASSERT_EQ(self->size(), 1u);
    EXPECT_EQ((*self)[0].playerId, ids[4]);
    EXPECT_EQ((*self)[0].score, 995);
    auto nobody = entriesAround(services, all, 999999, 5);
    // A player without a line is no failure: the read succeeds and is empty.
    ASSERT_TRUE(nobody);
    EXPECT_TRUE(nobody->empty());
    EXPECT_EQ(ranks(topEntries(services, all, 3)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranks(topEntries(services, all, 50)).size(), 10u);
}

TEST_P(BoardReadsTest, TheTopIsAnsweredFromMemoryOnlyWithinItsAge) {
    playerWith("anna@x.org", 300);
    config.boardCacheAge = 1h;
    EXPECT_EQ(ranks(topEntries(services, all, 10)).size(), 1u);
    playerWith("bert@x.org", 200);
    EXPECT_EQ(ranks(topEntries(services, all, 10)).size(), 1u) << "within the age: as read";
    // The length is part of what an answer is kept under, so asking for 5 lines does not use the
    // kept 10.
    EXPECT_EQ(ranks(topEntries(services, all, 5)).size(), 2u) << "another length is read anew";
    // The age is judged at each call, so lines kept under the hour expire as soon as the setting
    // is shorter.
    config.boardCacheAge = 20ms;
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(ranks(topEntries(services, all, 10)).size(), 2u) << "past the age: read again";
    config.boardCacheAge = 0ms;
    playerWith("cleo@x.org", 100);
    EXPECT_EQ(ranks(topEntries(services, all, 10)).size(), 3u) << "no age: always read";
}

TEST_P(BoardReadsTest, RanksAroundAPlayerCountTiesToTheEarlierAndLagAtMostTheirAge) {
    config.rankCacheAge = 1h;
    std::int64_t anna = playerWith("anna@x.org", 500);
    std::int64_t bert = playerWith("bert@x.org", 300);
    std::int64_t cleo = playerWith("cleo@x.org", 300);
    playerWith("dora@x.org", 100);
    auto around = entriesAround(services, all, cleo, 1);
    ASSERT_TRUE(around);
    // One score is above 300 and bert holds the same 300 earlier, so cleo is 1 + 1 + 1 = 3.
    EXPECT_EQ(ranks(around), (std::vector<int>{2, 3, 4}));
    ASSERT_EQ(around->size(), 3u);
    EXPECT_EQ((*around)[0].playerId, bert) << "the earlier 300 ranks first";
    EXPECT_EQ((*around)[1].playerId, cleo);
    EXPECT_EQ((*around)[2].score, 100);
    // A higher score elsewhere: the lines move at once, the count above
    // only once the table is older than its age.
    playerWith("eric@x.org", 900);
    EXPECT_EQ(entriesAround(services, all, anna, 1)->front().score, 900);
    // The kept table still counts one player above 300; read anew it counts two, which gives 4
    // below.
    EXPECT_EQ((*entriesAround(services, all, cleo, 0))[0].rank, 3);
    config.rankCacheAge = 0ms;
    EXPECT_EQ((*entriesAround(services, all, cleo, 0))[0].rank, 4);
    EXPECT_EQ(ranks(entriesAround(services, all, anna, 1)), (std::vector<int>{1, 2, 3}));
}

TEST(BoardCache, WhileOneReadsAnExpiredTopAgainTheOthersGetTheOneKept) {
    BoardCache cache;
    auto lines = [](std::int64_t score) {
        return std::optional<BoardCache::Lines>(BoardCache::Lines{{1, 7, "a", false, score, 0}});
    };
    // The first call finds nothing kept and has to read; its 100 is the old answer that the rest
    // relies on.
    ASSERT_EQ(cache.top(0, 10, 10, 10ms, [&] { return lines(100); })->front().score, 100);
    std::this_thread::sleep_for(30ms);
    std::promise<void> reading, release;
    std::thread slow([&] {
        cache.top(0, 10, 10, 10ms, [&] {
            // Tells the main thread that the second read has begun, then holds it open until
            // release is set.
            reading.set_value();
            release.get_future().wait();
            return lines(200);
        });
    });
    reading.get_future().wait();
    int reads = 0;
    // If this call waited for the running read, the test would hang, because release is set only
    // afterwards.
    auto meanwhile = cache.top(0, 10, 10, 10ms, [&] {
        ++reads;
        return lines(300);
    });
    release.set_value();
    // Joined before the next ASSERT, since leaving the test with a joinable thread would end the
    // whole program.
    slow.join();
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->front().score, 100);
    EXPECT_EQ(reads, 0);
    // Within the hour the slow reader's 200 is served, so 400 is never read.
    EXPECT_EQ(cache.top(0, 10, 10, 1h, [&] { return lines(400); })->front().score, 200);
}

TEST(RankTable, CountsThePlayersAboveAnyScore) {
    // Pairs of a score and how many players have it. Only higher scores count: above 300 there are
    // 1 + 2 = 3, above 0 all 7.
    RankTable table({{900, 1}, {500, 2}, {300, 4}});
    EXPECT_EQ(table.above(1000), 0);
    EXPECT_EQ(table.above(900), 0);
    EXPECT_EQ(table.above(700), 1);
    EXPECT_EQ(table.above(500), 1);
    EXPECT_EQ(table.above(300), 3);
    EXPECT_EQ(table.above(0), 7);
    EXPECT_EQ(RankTable({}).above(5), 0);
}

TEST_P(BoardReadsTest, AFailedReadIsNotKept) {
    playerWith("anna@x.org", 300);
    config.boardCacheAge = 1h;
    int reads = 0;
    auto failing = [&] {
        ++reads;
        return std::optional<BoardCache::Lines>();
    };
    // Despite the age of an hour the second call reads again, since an empty optional is handed on
    // but not stored.
    EXPECT_FALSE(services.boards->top(0, 10, 10, config.boardCacheAge, failing));
    EXPECT_FALSE(services.boards->top(0, 10, 10, config.boardCacheAge, failing));
    EXPECT_EQ(reads, 2);
}

// Covers the TEST_P cases only; the BoardCache and RankTable tests need no database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, BoardReadsTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
