/*
 * Fills the dialog for sending the game's page to a friend and runs the sending. A click on the
 * send button converts both addresses to Windows-1252, gives them to the web links and then asks
 * whether to send another. The dialog stays open for as long as the answer is yes. The question is
 * a yes/no box unless ask_ holds something else.
 */
#include "desktop/send_game_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

namespace {

bool askYesNo(QWidget* owner, const QString& text, const QString& title,
              const Translator& translator) {
    return runMessageBox(owner, title, text, QMessageBox::Yes | QMessageBox::No, &translator) ==
           QMessageBox::Yes;
}

}  // namespace

SendGameDialog::SendGameDialog(const DialogTemplate& layout, MainWindow* owner,
                               const Translator& translator, OnlineServices& online)
    : TemplateDialog(layout, owner),
      translator_(translator),
      online_(online),
      ask_([this](const QString& text, const QString& title) {
          return askYesNo(this, text, title, translator_);
      }),
      sender_(controlAs<QLineEdit>(kSenderId)),
      recipient_(controlAs<QLineEdit>(kRecipientId)),
      send_(controlAs<QPushButton>(kSendId)),
      cancel_(controlAs<QPushButton>(kCancelId)) {
    auto text = [&translator](std::string_view key) {
        return fromWindows1252(translator.translate(key));
    };
    setWindowTitle(text("[sendgame_head]"));
    if (auto* body = controlAs<QLabel>(kBodyId)) body->setText(text("[sendgame_body]"));
    if (auto* group = controlAs<QGroupBox>(kSenderGroupId)) {
        group->setTitle(text("[sendgame_sender]"));
    }
    if (auto* group = controlAs<QGroupBox>(kRecipientGroupId)) {
        group->setTitle(text("[sendgame_recipient]"));
    }
    if (sender_) {
        sender_->setValidator(new Windows1252Validator(sender_));
        sender_->setMaxLength(kMaxAddress);
        // The user name of the score report is the starting text for the sender, which the player
        // can change.
        sender_->setText(fromWindows1252(online_.report().userName));
    }
    if (recipient_) {
        recipient_->setValidator(new Windows1252Validator(recipient_));
        recipient_->setMaxLength(kMaxAddress);
    }
    if (send_) {
        send_->setText(text("[sendgame_send]"));
        connect(send_, &QPushButton::clicked, this, [this] { send(); });
    }
    if (cancel_) {
        cancel_->setText(text("[cancel]"));
        connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    }
}

// A missing field is sent as an empty text. One click makes one send and one question.
void SendGameDialog::send() {
    const std::string from = sender_ ? toWindows1252(sender_->text()) : std::string();
    const std::string to = recipient_ ? toWindows1252(recipient_->text()) : std::string();
    // The length is limited again on the converted text; substr() returns a shorter address whole.
    // The views point into from and to, which last until send() returns.
    online_.links().sendGameToFriend(kGameId, std::string_view(from).substr(0, kMaxAddress),
                                     std::string_view(to).substr(0, kMaxAddress));
    bool more = ask_(fromWindows1252(translator_.translate("[sent_body]")),
                     fromWindows1252(translator_.translate("[sent_head]")));
    // The recipient is emptied whatever the answer, while the sender stays, so another send needs
    // only a new recipient.
    if (recipient_) recipient_->clear();
    if (!more) accept();
}

}  // namespace quenby
