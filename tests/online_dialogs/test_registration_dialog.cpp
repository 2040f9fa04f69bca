/*
 * Drives the dialog that sends a player's best score to a server, clicking its buttons against a
 * scripted server and recorded browser calls. The fixture seeds the score counters and the login
 * record, because the dialog takes its title and field texts from them when it is built. A typical
 * test then sets the server's reply, builds and shows the dialog, clicks OK and checks the dialog,
 * counters, record and requests straight away. The code in the reply picks the path: reset the
 * score and close, stay open for another try, or close for an update.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "app/app_state.h"
#include "desktop/registration_dialog.h"
#include "dialog_harness.h"
#include "engine/guarded_counter.h"

namespace quenby {
namespace {

using testing::ServerReply;

// Dialogs made here hold pointers back into the fixture through the confirmation callback, so they
// must be destroyed before it. The tests keep them as locals, which guarantees that order.
class RegistrationDialogTest : public testing::DialogHarness {
protected:
    void SetUp() override {
        DialogHarness::SetUp();
        // Counters are set with the bias added and read without it, so set(kCounterBias + 120)
        // makes value() return 120.
        state.bestScore.set(kCounterBias + 120);
        gameScore.set(kCounterBias + 120);
        // An accepted score resets the game score through this pointer, which is how a test can
        // see gameScore drop to 0.
        state.gameScoreCounter = &gameScore;
        // Blank login data makes both fields start empty; a test that needs a prefilled dialog
        // writes the record before calling makeDialog.
        online.report().userName.clear();
        online.report().password.clear();
    }

    std::unique_ptr<RegistrationDialog> makeDialog() {
        auto dialog = std::make_unique<RegistrationDialog>(
            *loadDialogTemplate(RegistrationDialog::kResourceId), nullptr, translator, state,
            online, settings);
        // The lambda keeps a raw pointer because the unique_ptr is moved out on return; the dialog
        // itself stays at the same address, so the pointer remains good for the dialog's lifetime.
        dialog->setConfirmation(
            [this, d = dialog.get()](const QString& text, const QString& title) {
                confirmations.push_back({text, title});
                // The caption is captured during the call, while the question is open, because the
                // dialog closes soon after it is answered.
                captionAtConfirmation = d->okButton()->text();
                return confirmAnswer;
            });
        return dialog;
    }

    // Sends through a simulated button click. The tests look at the outcome as soon as this
    // returns, without running the event loop, so the request, its answer and any confirmation
    // have to be handled within the click.
    void fillAndSend(RegistrationDialog& dialog, const QString& user, const QString& password) {
        dialog.userField()->setText(user);
        dialog.passwordField()->setText(password);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    }

    GuardedCounter gameScore;
    // Reply given to the confirmation question; it has to be changed before the click, since the
    // question comes up during it.
    bool confirmAnswer = true;
    std::vector<testing::RecordedQuestions::Asked> confirmations;
    QString captionAtConfirmation;
};

TEST_F(RegistrationDialogTest, TextsFromTheTable) {
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Registrera din poäng (120)"));
    auto* body = dialog->controlAs<QLabel>(RegistrationDialog::kBodyId);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->text().startsWith(QString::fromUtf8("För att registrera din poäng")));
    EXPECT_EQ(dialog->controlAs<QGroupBox>(RegistrationDialog::kUserGroupId)->title(),
              QString::fromUtf8("Användarnamn (e-postadress)"));
    EXPECT_EQ(dialog->controlAs<QGroupBox>(RegistrationDialog::kPasswordGroupId)->title(),
              QString::fromUtf8("Lösenord"));
    EXPECT_EQ(dialog->okButton()->text(), "OK");
    EXPECT_EQ(dialog->cancelButton()->text(), "Avbryt");
    EXPECT_EQ(dialog->newUserButton()->text(), QString::fromUtf8("Ny användare"));
    EXPECT_EQ(dialog->userField()->maxLength(), 64);
    EXPECT_EQ(dialog->passwordField()->maxLength(), 16);
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
}

// An empty user name takes precedence over an empty password, and with both filled in the focus
// goes to OK. focusWidget names the child that last received setFocus even in a hidden dialog, so
// no show call is needed.
TEST_F(RegistrationDialogTest, FocusGoesToTheFirstEmptyField) {
    struct Case {
        const char* user;
        const char* password;
        int focused;
    };
    const Case cases[] = {{"", "", RegistrationDialog::kUserId},
                          {"", "pw", RegistrationDialog::kUserId},
                          {"anna@x.se", "", RegistrationDialog::kPasswordId},
                          {"anna@x.se", "pw", RegistrationDialog::kOkId}};
    for (const Case& c : cases) {
        online.report().userName = c.user;
        online.report().password = c.password;
        auto dialog = makeDialog();
        EXPECT_EQ(dialog->userField()->text(), c.user);
        EXPECT_EQ(dialog->passwordField()->text(), c.password);
        EXPECT_EQ(dialog->focusWidget(), dialog->control(c.focused)) << c.user << "/" << c.password;
    }
}

// The missing password stops the send before a request is made: the caption keeps its idle text,
// the dialog stays up and the score is untouched.
TEST_F(RegistrationDialogTest, EmptyPasswordSendsNothing) {
    auto dialog = makeDialog();
    dialog->show();
    fillAndSend(*dialog, "anna@x.se", "");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(dialog->okButton()->text(), "OK");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state.bestScore.value(), 120);
}

// The login holds a space, an ampersand and an at sign on purpose. The page address must carry
// them as %20, %26 and %40, while the stored last login keeps the plain text.
TEST_F(RegistrationDialogTest, AcceptedScore) {
    server.setReply(ServerReply::answer("0"));
    auto dialog = makeDialog();
    dialog->show();
    fillAndSend(*dialog, "a b&c@x.se", QString::fromUtf8("hemligt"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(state.bestScore.value(), 0);
    EXPECT_EQ(gameScore.value(), 0);
    EXPECT_EQ(lastLogin(), "a b&c@x.se");
    // This has to be an assertion, because the following lines index the first entry.
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].title, QString::fromUtf8("Tack för din registrering!"));
    EXPECT_TRUE(confirmations[0].text.startsWith("Tack! Din"));
    EXPECT_EQ(captionAtConfirmation, "Skickar...");
    EXPECT_EQ(urls.shownPages(),
              std::vector<std::string>{"http://portal.test/user/default.asp?computerid=" +
                                       std::string(testing::kFirstGuidText) +
                                       "&gameid=38&loginname=a%20b%26c%40x.se"
                                       "&loginpassword=hemligt&showable=1"});
    EXPECT_EQ(online.report().password, "");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The best score's copies in the record follow the reset.
    EXPECT_EQ(online.report().bestScorePlain, kCounterBias);
    // A score of 0 is stored as the bias alone, and the second copy is that same number XORed with
    // the mask.
    EXPECT_EQ(online.report().bestScoreMasked, kCounterBias ^ kCounterMask);
    EXPECT_FALSE(tamperFlag);
}

// Answer 1 counts as accepted too. Declining the question skips just the web page: the score is
// already spent, the login is remembered and the dialog closes as usual.
TEST_F(RegistrationDialogTest, AcceptedButNotConfirmed) {
    confirmAnswer = false;
    server.setReply(ServerReply::answer("1"));
    auto dialog = makeDialog();
    dialog->show();
    fillAndSend(*dialog, "anna@x.se", "pw");
    EXPECT_EQ(state.bestScore.value(), 0);
    EXPECT_EQ(lastLogin(), "anna@x.se");
    EXPECT_TRUE(urls.calls.empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RegistrationDialogTest, RefusedAnswersKeepTheDialogOpen) {
    struct Case {
        ServerReply reply;
        QString caption;
        std::vector<std::string> pages;
    };
    // Answer 2 leads to the new-user page and answer 3 to the password page. The third case has an
    // accepting body under status 502, so it shows that the HTTP status outranks the body. An
    // unknown answer such as 9 opens no page and leaves the sending caption in place.
    const Case cases[] = {
        {ServerReply::answer("2"),
         QString::fromUtf8("Försök igen"),
         {"http://redirect.test/redirect.asp?gameid=38&button=new_user"}},
        {ServerReply::answer("3"),
         QString::fromUtf8("Försök igen"),
         {"http://portal.test/getpass.asp?mail=anna%40x.se"}},
        {ServerReply::answer("0", 502), QString::fromUtf8("Försök igen"), {}},
        {ServerReply::answer("9"), "Skickar...", {}},
    };
    for (const Case& c : cases) {
        // The recorder collects calls across the loop, so without this a page from an earlier case
        // would show up in the next comparison.
        urls.calls.clear();
        server.setReply(c.reply);
        auto dialog = makeDialog();
        dialog->show();
        fillAndSend(*dialog, "anna@x.se", "pw");
        EXPECT_EQ(dialog->okButton()->text(), c.caption) << c.reply.body;
        EXPECT_EQ(urls.openedUrls(), c.pages) << c.reply.body;
        EXPECT_TRUE(dialog->isVisible()) << c.reply.body;
        EXPECT_EQ(state.bestScore.value(), 120) << c.reply.body;
        // A refused login must not be remembered, or the next prepare would offer it again.
        EXPECT_EQ(lastLogin(), std::nullopt) << c.reply.body;
        EXPECT_TRUE(confirmations.empty());
        // The password stays in the open dialog's field for the next attempt,
        // but not in the record.
        EXPECT_EQ(dialog->passwordField()->text(), "pw");
        EXPECT_EQ(online.report().password, "");
    }
    // Unlike the password, the user name stays in the record after the refusals.
    EXPECT_EQ(online.report().userName, "anna@x.se");
}

TEST_F(RegistrationDialogTest, FieldsTakeOnlyWindows1252) {
    // What the player types is what is sent: characters the code page lacks
    // are not taken, typed or pasted.
    server.setReply(ServerReply::answer("9"));
    auto dialog = makeDialog();
    dialog->show();
    testing::typeText(dialog->userField(), QString::fromUtf8("åß€łb✓c😀@x.se"));
    // U+0153 exists in Windows-1252 as byte 9C and is kept, while U+0107 does not and is dropped.
    testing::typeText(dialog->passwordField(), QString::fromUtf8("pä\u0153ß\u0107w"));
    EXPECT_EQ(dialog->userField()->text(), QString::fromUtf8("åß€bc@x.se"));
    EXPECT_EQ(dialog->passwordField()->text(), QString::fromUtf8("pä\u0153ßw"));
    // Inserting over a full selection acts like a paste. One bad character rejects the whole
    // insertion, so the old text survives although it was selected and the rest of the new text
    // was valid.
    dialog->userField()->selectAll();
    dialog->userField()->insert(QString::fromUtf8("Ω@x.se"));
    EXPECT_EQ(dialog->userField()->text(), QString::fromUtf8("åß€bc@x.se"));

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : testing::formFields(requests[0].body)) {
        // A value that can't be unscrambled becomes a question mark, which shows up as a failed
        // comparison below instead of an exception.
        fields[name] = testing::unscramble(value, kScrambleKey).value_or("?");
    }
    // One byte per character proves the code page: E5, DF and 80. The literal is split because b
    // and c are hex digits and would otherwise be read as part of the \x80 escape.
    EXPECT_EQ(fields["f1"],
              "\xE5\xDF\x80"
              "bc@x.se");
    EXPECT_EQ(fields["f3"], "p\xE4\x9C\xDFw");
}

TEST_F(RegistrationDialogTest, UpdateAnswerOpensTheVersionPageAndCloses) {
    // The second line of the answer supplies the game id for the version page, so the address says
    // 3 and not this game's own 38.
    server.setReply(ServerReply::answer("5\n3"));
    auto dialog = makeDialog();
    dialog->show();
    fillAndSend(*dialog, "anna@x.se", "pw");
    EXPECT_EQ(urls.openedUrls(),
              std::vector<std::string>{"http://portal.test/version.asp?gameid=3"});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.bestScore.value(), 120);
}

// The button opens the same page as a server answer of 2, but without contacting the server, and
// it leaves the dialog open until Cancel rejects it.
TEST_F(RegistrationDialogTest, NewUserAndCancel) {
    auto dialog = makeDialog();
    dialog->show();
    QTest::mouseClick(dialog->newUserButton(), Qt::LeftButton);
    EXPECT_EQ(
        urls.openedUrls(),
        std::vector<std::string>{"http://redirect.test/redirect.asp?gameid=38&button=new_user"});
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RegistrationDialogTest, BrowserFailureReachesTheHandler) {
    urls.openUrlSucceeds = false;
    auto dialog = makeDialog();
    QTest::mouseClick(dialog->newUserButton(), Qt::LeftButton);
    EXPECT_EQ(browserErrors, 1);
}

// prepare places the counter's plain copy inside the record. A second call meets a counter that
// already lives there and must keep its value and its two copies in agreement.
TEST_F(RegistrationDialogTest, PreparingTwiceKeepsTheBestScoreConsistent) {
    online.prepare(settings, state.bestScore);
    online.prepare(settings, state.bestScore);
    EXPECT_EQ(state.bestScore.plainLocation(), &online.report().bestScorePlain);
    EXPECT_EQ(state.bestScore.value(), 120);
    EXPECT_TRUE(state.bestScore.consistent());
    EXPECT_FALSE(tamperFlag);
    EXPECT_EQ(online.report().versionCode, 1);
    EXPECT_EQ(online.report().gameId, 38);
}

// The setting has to be written before prepare reads it. Just the name is restored, so the dialog
// opens with the user filled in and the focus on the empty password.
TEST_F(RegistrationDialogTest, PrepareTakesTheLastLogin) {
    settings.writeString("lastLogin", "anna@x.se");
    online.prepare(settings, state.bestScore);
    EXPECT_EQ(online.report().userName, "anna@x.se");
    EXPECT_EQ(online.report().password, "");
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->userField()->text(), "anna@x.se");
    EXPECT_EQ(dialog->focusWidget(), dialog->passwordField());
}

}  // namespace
}  // namespace quenby
