/*
 * Checks how players are named and ordered on the leaderboard. A table of addresses drives
 * displayName, while the ranking cases build their input with score() and read the top lines and
 * the own line back from rankPlayers. The two meet in the last case, where a ranked line must
 * carry a masked name.
 */
#include <gtest/gtest.h>

#include "portal/pages_leaderboard.h"

namespace quenby::portal {
namespace {

struct NameCase {
    const char* name;
    const char* address;
    bool showable;
    const char* expected;
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, ShowsTheNameOnlyWithConsentAndNeverTheDomain) {
    EXPECT_EQ(displayName(GetParam().address, GetParam().showable), GetParam().expected);
}

// The mask keeps a whole character, not a byte: C3 85 is one letter in UTF-8 and half of it would
// be invalid text. An empty local part gives bare stars even with consent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    ::testing::Values(NameCase{"consent", "tarvo.kallas@example.org", true, "tarvo.kallas"},
                      NameCase{"no_consent", "tarvo.kallas@example.org", false, "t***"},
                      NameCase{"multibyte_first", "\xC3\x85sa@example.se", false, "\xC3\x85***"},
                      NameCase{"empty_local", "@example.org", true, "***"},
                      NameCase{"no_at", "player", true, "player"}),
    [](const auto& info) { return std::string(info.param.name); });

PlayerScore score(std::int64_t player, std::int64_t points, std::int64_t at, std::int64_t id) {
    return {player, "p" + std::to_string(player) + "@example.org", true, points, at, id, false};
}

TEST(RankPlayers, ListsEachPlayerOnceWithTheBestScore) {
    RankedList list = rankPlayers(
        {score(1, 100, 10, 1), score(2, 300, 20, 2), score(1, 500, 30, 3), score(2, 200, 40, 4)},
        std::nullopt, 10);
    ASSERT_EQ(list.top.size(), 2u);
    EXPECT_EQ(list.top[0].name, "p1");
    EXPECT_EQ(list.top[0].score, 500);
    EXPECT_EQ(list.top[0].rank, 1);
    EXPECT_EQ(list.top[1].name, "p2");
    EXPECT_EQ(list.top[1].score, 300);
    EXPECT_EQ(list.top[1].rank, 2);
}

// Player 1 has 400 points at times 50 and 10, and the earlier one counts, ahead of player 2 at 20
// and player 3 at 50. That row also has the highest id, 9, so time must be compared before id.
TEST(RankPlayers, GivesATieToTheEarlierScore) {
    RankedList list = rankPlayers(
        {score(1, 400, 50, 5), score(2, 400, 20, 6), score(3, 400, 50, 4), score(1, 400, 10, 9)},
        std::nullopt, 10);
    ASSERT_EQ(list.top.size(), 3u);
    EXPECT_EQ(list.top[0].name, "p1");
    EXPECT_EQ(list.top[0].achievedAt, 10);
    EXPECT_EQ(list.top[1].name, "p2");
    EXPECT_EQ(list.top[2].name, "p3");
    EXPECT_EQ(list.top[2].rank, 3);
}

// Scores run from 999 down to 988, so player 12 misses the ten top lines and appears in own alone.
// Player 99 has no score and gets no own line; player 2 is both marked in the top and returned as
// own.
TEST(RankPlayers, FindsTheOwnLineBelowTheTop) {
    std::vector<PlayerScore> scores;
    for (std::int64_t p = 1; p <= 12; ++p) scores.push_back(score(p, 1000 - p, p, p));
    RankedList list = rankPlayers(scores, 12, 10);
    EXPECT_EQ(list.top.size(), 10u);
    ASSERT_TRUE(list.own);
    EXPECT_EQ(list.own->rank, 12);
    EXPECT_EQ(list.own->score, 988);
    EXPECT_TRUE(list.own->own);
    EXPECT_FALSE(rankPlayers(scores, 99, 10).own);
    RankedList top = rankPlayers(scores, 2, 10);
    EXPECT_TRUE(top.top[1].own);
    EXPECT_EQ(top.own->rank, 2);
}

TEST(RankPlayers, MasksThoseWithoutConsent) {
    PlayerScore hidden = score(1, 10, 1, 1);
    hidden.showable = false;
    EXPECT_EQ(rankPlayers({hidden}, std::nullopt, 10).top[0].name, "p***");
}

}  // namespace
}  // namespace quenby::portal
