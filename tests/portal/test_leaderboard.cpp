// The leaderboard API's pieces: periods and the JSON.
#include <gtest/gtest.h>

#include <limits>

#include "portal/leaderboard.h"

namespace quenby::portal::test {
namespace {

// Checks two pure pieces of the leaderboard API: turning a period's name into a time range, and
// writing board lines as JSON.
TEST(Leaderboard, APeriodIsAllTimeTheCurrentOneOrOneByName) {
    PortalConfig config = PortalConfig::defaults();
    config.periods = {{"january", 1000, 2000}, {"february", 2000, 3000}};
    auto all = periodRange(config, "all", 1500);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->from, 0);
    EXPECT_EQ(all->to, std::numeric_limits<std::int64_t>::max());
    // 2000 is the end of january and the start of february; ends are excluded, so february is
    // current.
    auto current = periodRange(config, "current", 2000);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->from, 2000);
    EXPECT_EQ(current->to, 3000);
    auto named = periodRange(config, "january", 2500);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->from, 1000);
    auto none = periodRange(config, "current", 5000);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->from, none->to) << "no period runs: an empty range";
    // An unknown name gives no range at all, unlike the empty range when no period runs.
    EXPECT_EQ(periodRange(config, "march", 1500), std::nullopt);
}

TEST(Leaderboard, TheJsonEscapesNamesAndMarksThePlayersOwnLine) {
    std::vector<BoardEntry> entries = {{1, 7, "a\"b\\c</script>\n", 120, false, 55},
                                       {2, 8, "\xC3\x85sa", 90, false, 66}};
    // Angle brackets are escaped so a name cannot close a script element; UTF-8 bytes pass
    // unchanged. Only player 8's line gets self.
    EXPECT_EQ(entriesJson(entries, 8),
              "[{\"rank\":1,\"name\":\"a\\\"b\\\\c\\u003c/script\\u003e\\u000a\",\"score\":120,"
              "\"proved\":false,\"reached_at\":55},"
              "{\"rank\":2,\"name\":\"\xC3\x85sa\",\"score\":90,\"proved\":false,"
              "\"reached_at\":66,\"self\":true}]");
    EXPECT_EQ(entriesJson({}), "[]");
}

}  // namespace
}  // namespace quenby::portal::test
