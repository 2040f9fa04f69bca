/*
 * Holds the contents of the program's dialogs and acts on their buttons, without drawing anything.
 * The base class keeps the texts by control id and hands each press or poll to the dialog's own
 * pressed or polled, whose answer says whether the dialog closes. The view is set just for the
 * length of that call. Results leave through objects shared with the program: the information box
 * and the score prompt change ProgramState, the registration dialog runs a ScoreRegistration that
 * calls back into it, and the send dialog uses the web links.
 */
#include "app/dialog_models.h"

#include "app/app_state.h"
#include "app/settings.h"
#include "net/net_settings.h"
#include "platform/wipe.h"
#include "ui/translator.h"

namespace quenby {

DialogModel::~DialogModel() {
    // What the player typed may be a secret: it goes before the memory does.
    for (auto& [id, text] : texts_) wipe(text);
}

std::size_t DialogModel::maxLength(int controlId) const {
    for (const FieldRule& rule : fields_) {
        if (rule.controlId == controlId) return rule.maxLength;
    }
    // setField and field read this 0 as "not a field", so a real field needs a limit above 0.
    return 0;
}

// The pointer goes into texts_, so it holds only until another text is added.
std::string* DialogModel::textOf(int controlId) {
    for (auto& [id, text] : texts_) {
        if (id == controlId) return &text;
    }
    return nullptr;
}

void DialogModel::addText(int controlId, std::string text) {
    // A known id has its text replaced, so each control keeps a single entry, in the place where
    // it was first added.
    if (std::string* known = textOf(controlId)) {
        *known = std::move(text);
    } else {
        texts_.emplace_back(controlId, std::move(text));
    }
}

void DialogModel::addField(int controlId, std::size_t maxLength, std::string_view text) {
    fields_.push_back(FieldRule{controlId, maxLength});
    // The starting text obeys the limit too: with a limit of 99, a text of 120 characters keeps
    // its first 99. Windows-1252 has one byte per character, so the cut cannot split one.
    addText(controlId, std::string(text.substr(0, maxLength)));
}

// Ids that are not fields are ignored, so a caption cannot be changed this way. The text must not
// be a view that field() gave for the same control, because the old contents are wiped before the
// new ones are copied.
void DialogModel::setField(int controlId, std::string_view text) {
    const std::size_t length = maxLength(controlId);
    std::string* stored = textOf(controlId);
    if (!length || !stored) return;
    // Overwritten in place, so that an earlier text leaves nothing behind.
    wipe(*stored);
    stored->assign(text.substr(0, length));
}

// Captions give an empty view. For a field the view points at the stored text, so it must not be
// kept across a setField.
std::string_view DialogModel::field(int controlId) const {
    if (!maxLength(controlId)) return {};
    for (const auto& [id, text] : texts_) {
        if (id == controlId) return text;
    }
    return {};
}

void DialogModel::showText(int controlId, std::string text) {
    addText(controlId, text);
    // Outside a press or a poll there is no view, and only the stored text changes.
    if (view_) view_->showControlText(controlId, text);
}

DialogModel::Press DialogModel::press(int controlId, DialogView& view) {
    // view() dereferences this pointer, so a dialog may use it only while pressed or polled runs.
    view_ = &view;
    Press result = pressed(controlId);
    view_ = nullptr;
    return result;
}

DialogModel::Press DialogModel::poll(DialogView& view) {
    view_ = &view;
    Press result = polled();
    view_ = nullptr;
    return result;
}

// The texts are copied, so the pointers in the state may be cleared while the box still exists. A
// null title or body simply stays empty.
InfoBoxModel::InfoBoxModel(const Translator& translator, ProgramState& state)
    : DialogModel(kResourceId, state.infoHead ? *state.infoHead : std::string(), kOkId, kOkId),
      state_(state) {
    addText(kOkId, translator.translate("[ok]"));
    if (state.infoBody) addText(kTextId, *state.infoBody);
}

DialogModel::Press InfoBoxModel::pressed(int controlId) {
    // OK is also the cancel button, so Escape comes through here and clears the texts as well.
    if (controlId != kOkId) return Press::Stays;
    state_.infoHead = nullptr;
    state_.infoBody = nullptr;
    return Press::Closes;
}

// No is the cancel button, so Escape declines the registration.
ScorePromptModel::ScorePromptModel(const Translator& translator, ProgramState& state)
    : DialogModel(kResourceId, translator.translate("[regquery_head]"), kYesId, kNoId),
      state_(state) {
    addText(kYesId, translator.translate("[yes]"));
    addText(kNoId, translator.translate("[no]"));
    addText(kTextId, translator.translate("[regquery_body]"));
    onlyFreshPresses();
}

DialogModel::Press ScorePromptModel::pressed(int controlId) {
    // Only leaves a request in the state; the registration dialog is not opened from here.
    if (controlId == kYesId) state_.registerRequested = true;
    return controlId == kYesId || controlId == kNoId ? Press::Closes : Press::Stays;
}

// The registration gets this object as its host. It is the last member, so it is built after, and
// destroyed before, everything its callbacks use.
RegistrationModel::RegistrationModel(const Translator& translator, ProgramState& state,
                                     ScoreReport& report, NetContext& net, WebLinks& links,
                                     Settings& settings)
    : DialogModel(kResourceId,
                  translator.translate("[reg_head_begin]") +
                      std::to_string(state.bestScore.value()) +
                      translator.translate("[reg_head_end]"),
                  kOkId, kCancelId),
      translator_(translator),
      state_(state),
      settings_(settings),
      registration_(report, net, links, *this) {
    addText(kBodyId, translator.translate("[reg_body]"));
    addText(kUserGroupId, translator.translate("[reg_user_grp]"));
    addText(kPasswordGroupId, translator.translate("[reg_passwd_grp]"));
    // Start-up puts the last login into the record, so a returning player finds the name filled
    // in.
    addField(kUserId, ScoreRegistration::kMaxUserNameField, report.userName);
    addField(kPasswordId, ScoreRegistration::kMaxPasswordField, report.password);
    addText(kOkId, translator.translate("[ok]"));
    addText(kCancelId, translator.translate("[cancel]"));
    addText(kNewUserId, translator.translate("[reg_newuser_btn]"));
    // The first empty field, else OK.
    if (field(kUserId).empty()) {
        setFocus(kUserId);
    } else if (field(kPasswordId).empty()) {
        setFocus(kPasswordId);
    }
    onlyFreshPresses();
}

DialogModel::Press RegistrationModel::pressed(int controlId) {
    switch (controlId) {
        case kOkId: {
            // A second OK while a report is under way must not start another.
            if (registration_.sending()) return Press::Stays;
            // The field keeps the password for a retry; the record's copy
            // is wiped by the registration once it is sent.
            const RegistrationInput input =
                registrationInput(state_, field(kUserId), field(kPasswordId));
            // After start the outcome arrives through polled; submit finishes inside this press.
            SubmitOutcome outcome = view().goesOnWhileWaiting() ? registration_.start(input)
                                                                : registration_.submit(input);
            return outcome == SubmitOutcome::Closes ? Press::Closes : Press::Stays;
        }
        case kCancelId:
            // A report on its way is dropped: nothing of its answer counts.
            registration_.cancel();
            return Press::Closes;
        // The dialog stays open, so the player can come back and log in with the new account.
        case kNewUserId:
            registration_.openNewUserPage();
            return Press::Stays;
        default:
            return Press::Stays;
    }
}

DialogModel::Press RegistrationModel::polled() {
    return registration_.poll() == SubmitOutcome::Closes ? Press::Closes : Press::Stays;
}

void RegistrationModel::setOkCaption(OkCaption caption) {
    std::string_view key = caption == OkCaption::Sending ? "[reg_sending_btn]"
                           : caption == OkCaption::Again ? "[reg_again_btn]"
                                                         : "[ok]";
    // Goes through showText so that the view changes too, and not just the stored caption.
    showText(kOkId, translator_.translate(key));
}

void RegistrationModel::resetScores() {
    // Both counters get the same value: raiseBestScore wants a score above the best, so the
    // finished game is not taken as a new best again. The counter is null while there is no game.
    if (state_.gameScoreCounter) state_.gameScoreCounter->set(kCounterBias);
    state_.bestScore.set(kCounterBias);
    // The replay belongs to the score just cleared.
    state_.bestScoreReplay.reset();
}

bool RegistrationModel::confirmAccepted() {
    // Needs the view, so the registration may call this only during a press or a poll.
    return view().ask(Question{Question::Buttons::OkCancel, translator_.translate("[regok_body]"),
                               translator_.translate("[regok_head]"), translator_.translate("[ok]"),
                               translator_.translate("[cancel]")});
}

void RegistrationModel::storeLastLogin(std::string_view userName) {
    // prepareScoreRecord reads the same name at the next start; the two must match.
    settings_.writeString("lastLogin", userName);
}

SendGameModel::SendGameModel(const Translator& translator, const ScoreReport& report,
                             WebLinks& links)
    : DialogModel(kResourceId, translator.translate("[sendgame_head]"), kSenderId, kCancelId),
      translator_(translator),
      links_(links) {
    addText(kBodyId, translator.translate("[sendgame_body]"));
    addText(kSenderGroupId, translator.translate("[sendgame_sender]"));
    addText(kRecipientGroupId, translator.translate("[sendgame_recipient]"));
    addField(kSenderId, kMaxAddress, report.userName);
    addField(kRecipientId, kMaxAddress, "");
    addText(kSendId, translator.translate("[sendgame_send]"));
    addText(kCancelId, translator.translate("[cancel]"));
}

DialogModel::Press SendGameModel::pressed(int controlId) {
    if (controlId == kCancelId) return Press::Closes;
    if (controlId != kSendId) return Press::Stays;
    // Sends the stored texts, so the front end must have handed over what was typed through
    // setField before the press.
    links_.sendGameToFriend(kGameId, field(kSenderId), field(kRecipientId));
    const bool more =
        view().ask(Question{Question::Buttons::YesNo, translator_.translate("[sent_body]"),
                            translator_.translate("[sent_head]"), translator_.translate("[yes]"),
                            translator_.translate("[no]")});
    // Both calls are needed: setField wipes the old address in memory but does not reach the view,
    // and showText empties the control on screen. The sender is kept for the next friend.
    setField(kRecipientId, "");
    showText(kRecipientId, "");
    return more ? Press::Stays : Press::Closes;
}

}  // namespace quenby
