#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "net/score_report.h"
#include "net/web_links.h"

namespace quenby {

// The captions of the registration dialog's OK button.
enum class OkCaption { Send, Sending, Again };

// What the registration dialog offers the registration.
class RegistrationHost {
public:
    virtual ~RegistrationHost() = default;

    // Shows the caption at once (the request that follows blocks).
    virtual void setOkCaption(OkCaption caption) = 0;
    // Sets the game's current score and the best score to 0 points.
    virtual void resetScores() = 0;
    // The OK/Cancel confirmation of an accepted score; true on OK.
    virtual bool confirmAccepted() = 0;
    // Stores the setting "lastLogin".
    virtual void storeLastLogin(std::string_view userName) = 0;
};

// The registration dialog's view of the run when OK is pressed.
struct RegistrationInput {
    std::string_view userName;
    std::string_view password;
    std::int32_t bestScorePoints = 0;
    std::uint32_t bestScorePlayTime = 0;
    std::uint32_t totalPlayTime = 0;
    // tamperFlag when the best score was taken, and now.
    bool bestScoreTamperFlag = false;
    bool tamperFlag = false;
    // The replay file of the game that reached the best score; empty when
    // there is none.
    std::vector<std::uint8_t> replay;
};

enum class SubmitOutcome {
    // A field was empty: nothing was sent and the dialog stays as it is.
    Ignored,
    StaysOpen,
    Closes,
    // The report is on its way (start): the dialog stays and polls.
    Sending,
};

// What the registration dialog does when OK is pressed: fill the record,
// send it, and act on the answer (pages, captions, the accepted score).
class ScoreRegistration {
public:
    static constexpr std::size_t kMaxUserNameField = 64;
    static constexpr std::size_t kMaxPasswordField = 16;

    ScoreRegistration(ScoreReport& report, NetContext& net, WebLinks& links, RegistrationHost& host)
        : report_(report), net_(net), links_(links), host_(host) {}

    // Takes the first 64 characters of the user name and 16 of the password
    // into the record; with both present sends the score and handles the
    // answer (handleAnswer), then wipes the record's password. An accepted
    // score's replay follows the report; its answer changes nothing.
    SubmitOutcome submit(const RegistrationInput& input);

    // The same without waiting: start sends the score and returns Sending
    // (or Ignored, as submit); poll carries the request on and, once it
    // ended, acts on the answer and wipes the password as submit does, and
    // is Sending until then. cancel drops a report on its way: no answer is
    // acted on, the record's password is wiped and the OK caption is back.
    SubmitOutcome start(const RegistrationInput& input);
    SubmitOutcome poll();
    void cancel();
    bool sending() const { return send_ != nullptr; }

    // The steps after sendScore: the update page for a versionCode above 1
    // (and the dialog closes); for -1 the help page, for 2 the account page,
    // for 3 the password page, each with the retry caption; the retry
    // caption alone for a failed request; for 0 and 1 the accepted score
    // (scores reset, confirmation, "lastLogin", on OK the personal page,
    // the dialog closes); anything else leaves the dialog as it is.
    SubmitOutcome handleAnswer();

    // The "new user" button: the account page.
    void openNewUserPage() { links_.openRedirectPage(RedirectButton::NewUser); }

    // How the last replay sent fared (the server's status, for a log).
    const ResultRecord& replayOutcome() const { return replayOutcome_; }

private:
    // Takes the fields into the record; false when one is empty.
    bool takeInput(const RegistrationInput& input);
    // After the request: the answer acted on, the password wiped.
    SubmitOutcome finish();

    ScoreReport& report_;
    NetContext& net_;
    WebLinks& links_;
    RegistrationHost& host_;
    ResultRecord replayOutcome_;
    // The replay of the score being sent and its points, kept from the
    // input until the report's answer came.
    std::vector<std::uint8_t> replay_;
    std::int32_t replayPoints_ = 0;
    std::unique_ptr<ScoreSend> send_;
};

}  // namespace quenby
