#include "net/score_registration.h"

#include "net/replay_upload.h"
#include "platform/wipe.h"

namespace quenby {

bool ScoreRegistration::takeInput(const RegistrationInput& input) {
    report_.userName = std::string(input.userName.substr(0, kMaxUserNameField));
    report_.password = std::string(input.password.substr(0, kMaxPasswordField));
    if (report_.userName.empty() || report_.password.empty()) return false;

    report_.score = input.bestScorePoints;
    report_.bestGamePlayTime = input.bestScorePlayTime;
    report_.totalPlayTime = input.totalPlayTime;
    // A best score counts as tampered when the counters disagreed when it
    // was taken or at any time since: a new game clears tamperFlag, so the
    // flag of the moment alone could hide an earlier change.
    report_.tamperByte = input.bestScoreTamperFlag || input.tamperFlag;
    replay_ = input.replay;
    replayPoints_ = input.bestScorePoints;
    host_.setOkCaption(OkCaption::Sending);
    return true;
}

SubmitOutcome ScoreRegistration::submit(const RegistrationInput& input) {
    if (!takeInput(input)) return SubmitOutcome::Ignored;
    sendScore(report_, net_);
    return finish();
}

SubmitOutcome ScoreRegistration::start(const RegistrationInput& input) {
    if (send_) return SubmitOutcome::Sending;
    if (!takeInput(input)) return SubmitOutcome::Ignored;
    send_ = std::make_unique<ScoreSend>(report_, net_);
    return poll();
}

SubmitOutcome ScoreRegistration::poll() {
    if (!send_) return SubmitOutcome::StaysOpen;
    if (!send_->poll()) return SubmitOutcome::Sending;
    send_.reset();
    return finish();
}

void ScoreRegistration::cancel() {
    if (!send_) return;
    send_.reset();
    report_.score = 0;
    replay_.clear();
    wipe(report_.password);
    host_.setOkCaption(OkCaption::Send);
}

SubmitOutcome ScoreRegistration::finish() {
    report_.score = 0;
    bool accepted = report_.result == 0 || report_.result == 1;
    if (accepted && !report_.tamperByte && !replay_.empty()) {
        sendReplay(report_, replayPoints_, replay_, net_, replayOutcome_);
    }
    replay_.clear();
    SubmitOutcome outcome = handleAnswer();
    // The request is made and the personal page written: the record needs
    // the password no longer (the dialog's field still holds it for a retry).
    wipe(report_.password);
    return outcome;
}

SubmitOutcome ScoreRegistration::handleAnswer() {
    SubmitOutcome outcome = SubmitOutcome::StaysOpen;
    // The update code belongs to an answer of the server; a request that
    // got none must not act on an earlier answer's code.
    if (report_.versionCode > 1 && !isTransportFailure(report_.result)) {
        links_.openVersionPage(report_.versionCode);
        outcome = SubmitOutcome::Closes;
    }
    switch (report_.result) {
        case kResultNoTransport:
            host_.setOkCaption(OkCaption::Again);
            links_.openInternetHelpPage();
            break;
        case 2:
            host_.setOkCaption(OkCaption::Again);
            links_.openRedirectPage(RedirectButton::NewUser);
            break;
        case 3:
            host_.setOkCaption(OkCaption::Again);
            links_.openPasswordPage(report_.userName);
            break;
        case 0:
        case 1: {
            host_.resetScores();
            bool showPage = host_.confirmAccepted();
            host_.storeLastLogin(report_.userName);
            if (showPage)
                links_.openPersonalPage(report_.gameId, report_.userName, report_.password);
            outcome = SubmitOutcome::Closes;
            break;
        }
        default:
            // A request that never reached the server's answer is a failure to
            // retry, never an accepted score.
            if (isTransportFailure(report_.result)) host_.setOkCaption(OkCaption::Again);
            break;
    }
    return outcome;
}

}  // namespace quenby
