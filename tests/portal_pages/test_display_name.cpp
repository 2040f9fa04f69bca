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

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    ::testing::Values(NameCase{"consent", "tarvo.kallas@example.org", true, "tarvo.kallas"},
                      NameCase{"no_consent", "tarvo.kallas@example.org", false, "t***"},
                      NameCase{"multibyte_first", "\xC3\x85sa@example.se", false, "\xC3\x85***"},
                      NameCase{"empty_local", "@example.org", true, "***"},
                      NameCase{"no_at", "player", true, "player"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenby::portal
