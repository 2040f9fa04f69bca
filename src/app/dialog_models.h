#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/score_registration.h"

namespace quenby {

class Settings;
struct ProgramState;
class Translator;
struct NetContext;

// A question a dialog asks on top of itself, with two buttons; the answer
// is true for the first.
struct Question {
    enum class Buttons { OkCancel, YesNo };
    Buttons buttons = Buttons::OkCancel;
    std::string text;
    std::string title;
    // The buttons' captions from the string table.
    std::string accept;
    std::string reject;
};

// What a front end does for an open dialog while a button press runs.
class DialogView {
public:
    virtual ~DialogView() = default;
    // A control's text changed (the OK caption, a field emptied): shown at
    // once, before a request that follows blocks.
    virtual void showControlText(int controlId, const std::string& text) = 0;
    virtual bool ask(const Question& question) = 0;
    // Whether the front end goes on while a request of the dialog runs (the
    // page): the dialog then starts it and is polled until it ended, instead
    // of waiting for it inside the press.
    virtual bool goesOnWhileWaiting() const { return false; }
};

// A field the player types into: at most maxLength characters, each of
// Windows-1252.
struct FieldRule {
    int controlId;
    std::size_t maxLength;
};

// The contents of one of the program's dialogs, which the desktop's widgets
// and the page's HTML both render from the dialog's template: the title,
// the texts of its controls, its fields and their rules, where the focus
// starts, and what each button does. Texts are Windows-1252.
class DialogModel {
public:
    enum class Press { Stays, Closes };

    virtual ~DialogModel();
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;

    int resourceId() const { return resourceId_; }
    const std::string& title() const { return title_; }
    // The texts the controls show: captions, bodies, the fields' starting
    // texts.
    const std::vector<std::pair<int, std::string>>& texts() const { return texts_; }
    const std::vector<FieldRule>& fields() const { return fields_; }
    // The longest text the field takes; 0 for a control that is no field.
    std::size_t maxLength(int controlId) const;
    int focusId() const { return focusId_; }
    // The button that Escape or the close box stands for.
    int cancelId() const { return cancelId_; }
    // Whether only fresh key presses reach the dialog (FreshPressRule).
    bool freshPressesOnly() const { return freshPressesOnly_; }

    // The player's text of a field, cut to its length.
    void setField(int controlId, std::string_view text);
    std::string_view field(int controlId) const;

    // A press of a button (or the cancel button for Escape); with the view
    // given the dialog shows changes and asks questions.
    Press press(int controlId, DialogView& view);
    // Whether a request the dialog started is still on its way; poll
    // carries it on and acts on its end.
    virtual bool waiting() const { return false; }
    Press poll(DialogView& view);

protected:
    DialogModel(int resourceId, std::string title, int focusId, int cancelId)
        : resourceId_(resourceId),
          title_(std::move(title)),
          focusId_(focusId),
          cancelId_(cancelId) {}

    void addText(int controlId, std::string text);
    void addField(int controlId, std::size_t maxLength, std::string_view text);
    void setFocus(int controlId) { focusId_ = controlId; }
    void onlyFreshPresses() { freshPressesOnly_ = true; }
    // Sets the text of a control and shows it in the view.
    void showText(int controlId, std::string text);
    DialogView& view() { return *view_; }

    virtual Press pressed(int controlId) = 0;
    virtual Press polled() { return Press::Stays; }

private:
    std::string* textOf(int controlId);

    int resourceId_;
    std::string title_;
    int focusId_;
    int cancelId_;
    bool freshPressesOnly_ = false;
    std::vector<std::pair<int, std::string>> texts_;
    std::vector<FieldRule> fields_;
    DialogView* view_ = nullptr;
};

// Dialog 129: an information text with OK.
class InfoBoxModel : public DialogModel {
public:
    static constexpr int kResourceId = 129;
    static constexpr int kTextId = 1007;
    static constexpr int kOkId = 1;

    // The program's infoHead as the title, its infoBody as the text.
    InfoBoxModel(const Translator& translator, ProgramState& state);

private:
    Press pressed(int controlId) override;

    ProgramState& state_;
};

// Dialog 135: asks whether to register the score just made; yes asks for
// the registration.
class ScorePromptModel : public DialogModel {
public:
    static constexpr int kResourceId = 135;
    static constexpr int kYesId = 6;
    static constexpr int kNoId = 7;
    static constexpr int kTextId = 1009;

    ScorePromptModel(const Translator& translator, ProgramState& state);

private:
    Press pressed(int controlId) override;

    ProgramState& state_;
};

// Dialog 131: registers the best score under the player's portal login.
// OK sends it (the button saying so meanwhile) and acts on the answer: the
// confirmation and the personal page for an accepted score, a help page and
// the retry caption for the known failures. The password is wiped from
// every copy the dialog made once it is sent, and from the field when the
// dialog goes.
class RegistrationModel : public DialogModel, private RegistrationHost {
public:
    static constexpr int kResourceId = 131;
    static constexpr int kBodyId = 1010;
    static constexpr int kUserGroupId = 1006;
    static constexpr int kUserId = 1003;
    static constexpr int kPasswordGroupId = 1008;
    static constexpr int kPasswordId = 1004;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kNewUserId = 1002;

    RegistrationModel(const Translator& translator, ProgramState& state, ScoreReport& report,
                      NetContext& net, WebLinks& links, Settings& settings);

    bool waiting() const override { return registration_.sending(); }

private:
    Press pressed(int controlId) override;
    Press polled() override;
    void setOkCaption(OkCaption caption) override;
    void resetScores() override;
    bool confirmAccepted() override;
    void storeLastLogin(std::string_view userName) override;

    const Translator& translator_;
    ProgramState& state_;
    Settings& settings_;
    ScoreRegistration registration_;
};

// Dialog 380: sends the game's page to a friend; after each send it asks
// whether to send to one more.
class SendGameModel : public DialogModel {
public:
    static constexpr int kResourceId = 380;
    static constexpr int kBodyId = 1019;
    static constexpr int kSenderGroupId = 1015;
    static constexpr int kSenderId = 1014;
    static constexpr int kRecipientGroupId = 1016;
    static constexpr int kRecipientId = 1017;
    static constexpr int kSendId = 1;
    static constexpr int kCancelId = 2;
    static constexpr std::size_t kMaxAddress = 99;

    SendGameModel(const Translator& translator, const ScoreReport& report, WebLinks& links);

private:
    Press pressed(int controlId) override;

    const Translator& translator_;
    WebLinks& links_;
};

}  // namespace quenby
