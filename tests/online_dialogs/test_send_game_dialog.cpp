/*
 * Tests the dialog that sends the game to a friend by opening a web page whose address carries the
 * sender and the recipient. After the page is opened, the dialog asks whether to send to more
 * friends; yes keeps it open and no accepts and closes it. The fixture answers that question with
 * a fixed reply and records it, so a click runs to its end without a person.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "desktop/send_game_dialog.h"
#include "dialog_harness.h"

namespace quenby {
namespace {

class SendGameDialogTest : public testing::DialogHarness {
protected:
    // The answer is fixed for the dialog's lifetime. Anything the dialog should prefill, such as
    // the sender, must be in the record before this call.
    std::unique_ptr<SendGameDialog> makeDialog(bool answerMore) {
        auto dialog = std::make_unique<SendGameDialog>(
            *loadDialogTemplate(SendGameDialog::kResourceId), nullptr, translator, online);
        dialog->setQuestion(questions.answering(answerMore));
        return dialog;
    }

    // Both addresses are inserted as they are, so callers pass them already percent-encoded.
    std::string sendPage(const std::string& from, const std::string& to) {
        return "http://portal.test/sendgamefromgame.asp?computerid=" +
               std::string(testing::kFirstGuidText) + "&gameid=38&from=" + from + "&to=" + to;
    }

    testing::RecordedQuestions questions;
};

TEST_F(SendGameDialogTest, TextsFromTheTable) {
    online.report().userName = "anna@x.se";
    auto dialog = makeDialog(false);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Skicka spelet till en vän"));
    EXPECT_TRUE(dialog->controlAs<QLabel>(SendGameDialog::kBodyId)->text().startsWith("Skriv din"));
    EXPECT_EQ(dialog->controlAs<QGroupBox>(SendGameDialog::kSenderGroupId)->title(),
              "Din e-postadress (avsändare):");
    EXPECT_EQ(dialog->controlAs<QGroupBox>(SendGameDialog::kRecipientGroupId)->title(),
              QString::fromUtf8("Din väns e-postadress (mottagare):"));
    EXPECT_EQ(dialog->sendButton()->text(), "Skicka");
    EXPECT_EQ(dialog->cancelButton()->text(), "Avbryt");
    EXPECT_EQ(dialog->senderField()->text(), "anna@x.se");
    EXPECT_EQ(dialog->recipientField()->text(), "");
    EXPECT_EQ(dialog->senderField()->maxLength(), 99);
    EXPECT_EQ(dialog->recipientField()->maxLength(), 99);
}

// After a yes the sender stays for the next round and the recipient is cleared. The page address
// uses Windows-1252 bytes, so the letter ä becomes the single escape %E4 and not the two bytes of
// UTF-8.
TEST_F(SendGameDialogTest, YesKeepsTheDialogForTheNextFriend) {
    auto dialog = makeDialog(true);
    dialog->show();
    dialog->senderField()->setText("a b&c@x.se");
    dialog->recipientField()->setText(QString::fromUtf8("vän@x.se"));
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    EXPECT_EQ(urls.openedUrls(),
              std::vector<std::string>{sendPage("a%20b%26c%40x.se", "v%E4n%40x.se")});
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].title, QString::fromUtf8("Spelet är nu skickat"));
    EXPECT_EQ(questions.asked[0].text,
              QString::fromUtf8("Vill du skicka spelet till fler vänner nu?"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->senderField()->text(), "a b&c@x.se");
    EXPECT_EQ(dialog->recipientField()->text(), "");
}

// The sender is left blank on purpose: the page is opened anyway, with nothing after from=. The
// recipient is cleared even though the dialog closes.
TEST_F(SendGameDialogTest, NoClosesAndEmptyFieldsAreSent) {
    auto dialog = makeDialog(false);
    dialog->show();
    dialog->recipientField()->setText("b@x.se");
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{sendPage("", "b%40x.se")});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->recipientField()->text(), "");
}

// The prepared yes plays no part here, since Cancel ends the dialog before the question is
// reached.
TEST_F(SendGameDialogTest, CancelSendsNothing) {
    auto dialog = makeDialog(true);
    dialog->show();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(urls.calls.empty());
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(SendGameDialogTest, AddressesTakeOnlyWindows1252) {
    auto dialog = makeDialog(false);
    dialog->show();
    // Typing adds to what a field already holds, so a prefilled sender would spoil the comparison.
    dialog->senderField()->clear();
    // U+0142 has no place in the code page and is dropped as it is typed, just like U+2713 in the
    // recipient. The letters ö and é stay and are sent as %F6 and %E9.
    testing::typeText(dialog->senderField(), QString::fromUtf8("ö\u0142a@x.se"));
    testing::typeText(dialog->recipientField(), QString::fromUtf8("b\u2713é@x.se"));
    EXPECT_EQ(dialog->senderField()->text(), QString::fromUtf8("öa@x.se"));
    EXPECT_EQ(dialog->recipientField()->text(), QString::fromUtf8("bé@x.se"));
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{sendPage("%F6a%40x.se", "b%E9%40x.se")});
}

}  // namespace
}  // namespace quenby
