#pragma once

#include <cstdint>
#include <string>

#include "portal/accounts.h"
#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// The first number of the score server's answer. The client takes 0 (and 1)
// as accepted, opens the account page on 2 and the password reminder on 3;
// on any other code its dialog stays open for another try.
namespace answer {
inline constexpr int kAccepted = 0;
inline constexpr int kNoSuchUser = 2;
inline constexpr int kWrongPassword = 3;
// Stored, but failed a check: not ranked.
inline constexpr int kRejected = 4;
// Stored, but from a build that is not a release: not ranked.
inline constexpr int kUnknownBuild = 5;
inline constexpr int kTooManyAttempts = 6;
// Not a score report.
inline constexpr int kUnreadable = 7;
inline constexpr int kBanned = 8;
// The database did not answer: nothing stored, try again.
inline constexpr int kServerTrouble = 9;
}  // namespace answer

// The answer code of a login that did not hold (kAccepted for one that
// did, kServerTrouble when the database failed).
int loginAnswer(LoginStatus status);

struct ScoreAnswerText {
    int result = 0;
    std::int32_t versionCode = 1;
    // "result\nversionCode", as the client reads it.
    std::string text() const;
};

// Reads, checks the login, judges and stores one report; the answer is
// "accepted" only once the report is committed.
ScoreAnswerText handleScoreReport(const Request& request, PortalServices& services);

// POST /r0005.asp.
void addScoreRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
