#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portal/portal_config.h"
#include "portal/report_fields.h"

namespace quenby::portal {

// The checks a report must pass to be ranked, by the names the verdict
// stores.
namespace check {
inline constexpr std::string_view kTamperFlag = "tamper-flag";         // a negative score
inline constexpr std::string_view kOtherGame = "other-game";           // f2 is not this game
inline constexpr std::string_view kScoreAndName = "score-name";        // fa
inline constexpr std::string_view kScoreAndLength = "score-length";    // fb
inline constexpr std::string_view kStoredCopies = "stored-copies";     // fe, ff
inline constexpr std::string_view kPlayTimes = "play-times";           // f5 above f5b
inline constexpr std::string_view kPointsForTime = "points-for-time";  // f4 beyond f5's bound
inline constexpr std::string_view kUnknownBuild = "unknown-build";     // f8, f9
}  // namespace check

inline constexpr std::string_view kGenuine = "genuine";

struct Verdict {
    // The names of the checks the report failed, in the order above.
    std::vector<std::string_view> failed;

    bool genuine() const { return failed.empty(); }
    // Only an unknown build and nothing else.
    bool onlyUnknownBuild() const;
    // "genuine", or the failed checks joined by ",".
    std::string text() const;
};

// Judges a report by its own fields and the configured releases, bias and
// mask.
Verdict judgeReport(const ReportFields& fields, const PortalConfig& config);

// The version code the answer carries: 1 for the newest release, else the
// newest release's code, which sends the player to the update page.
std::int32_t answerVersionCode(const ReportFields& fields, const PortalConfig& config);

// The same text for the same report whatever its password and the clock-call
// count (which the client measures anew for every request): the client's
// second try of a report has the same fingerprint.
std::string reportFingerprint(const ReportFields& fields);

}  // namespace quenby::portal
