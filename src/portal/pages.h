#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portal/pages_texts.h"

namespace quenby::portal {

// What every page needs: its language and its own address without the
// language choice (the other language's link adds "lang=").
struct PageContext {
    Language language = Language::Swedish;
    std::string path = "/";
    // What every form on the page carries against requests from other
    // sites: the value of the browser's form cookie.
    std::string formToken;
};

// The name of the hidden field that carries the form token.
inline constexpr std::string_view kFormTokenField = "form_token";

// The address of the page in the other language: path with "lang=xx".
std::string otherLanguageHref(const PageContext& context);

// "2027-01-04 02:11 UTC" for seconds since 1970.
std::string formatTime(std::int64_t unixSeconds);

struct LeaderboardLine {
    std::int64_t rank = 0;
    // The name as the list shows it (masked without the player's consent).
    std::string name;
    std::int64_t score = 0;
    bool proved = false;
    std::int64_t achievedAt = 0;
    // The line of the signed-in player, marked on the page.
    bool own = false;
};

struct LeaderboardView {
    bool allTime = true;
    // Only proved scores are listed.
    bool provedOnly = false;
    // The current competition period's name; none when none runs.
    std::optional<std::string> periodName;
    std::vector<LeaderboardLine> lines;
};

enum class ScoreStatus { Ranked, Review, Rejected };

struct HistoryLine {
    std::int64_t registeredAt = 0;
    std::int64_t score = 0;
    ScoreStatus status = ScoreStatus::Review;
};

struct PersonalView {
    std::string address;
    std::optional<std::int64_t> best;
    std::optional<std::int64_t> rank;
    std::vector<HistoryLine> history;
};

enum class SignInProblem { None, LoginFailed, Unconfirmed };

// Passwords of minLength to maxLength characters.
struct PasswordLimits {
    int minLength = 6;
    int maxLength = 16;
};

enum class FormProblem { None, BadAddress, PasswordsDiffer, PasswordLength };

// The send-game request as the game's link gives it.
struct SendGameFields {
    std::string computerId;
    std::string gameId;
    std::string sender;
    std::string recipient;
};

enum class SendGameOutcome { Sent, BadRequest, Limited, MailFailed };

std::string leaderboardPage(const PageContext& context, const LeaderboardView& view);
std::string personalPage(const PageContext& context, const PersonalView& view);
std::string signInPage(const PageContext& context, std::string_view address, SignInProblem problem);
std::string versionPage(const PageContext& context, std::int64_t versionCode,
                        std::string_view downloadUrl);
std::string internetHelpPage(const PageContext& context);
std::string notFoundPage(const PageContext& context);
std::string accountPage(const PageContext& context, std::string_view address, FormProblem problem,
                        const PasswordLimits& limits);
std::string accountMailedPage(const PageContext& context, std::string_view address);
std::string accountConfirmedPage(const PageContext& context, bool confirmed);
std::string reminderPage(const PageContext& context, std::string_view address);
std::string reminderMailedPage(const PageContext& context);
std::string resetPage(const PageContext& context, std::string_view token, FormProblem problem,
                      const PasswordLimits& limits);
std::string resetDonePage(const PageContext& context, bool changed);
std::string sendGamePage(const PageContext& context, const SendGameFields& fields);
std::string sendGameResultPage(const PageContext& context, SendGameOutcome outcome,
                               std::string_view recipient);
std::string errorPage(const PageContext& context);
// A form sent without the token of the page it came from (another site's
// form, or an expired cookie): nothing was done.
std::string forbiddenFormPage(const PageContext& context);

}  // namespace quenby::portal
