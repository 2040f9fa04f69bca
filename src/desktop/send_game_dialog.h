#pragma once

#include "desktop/online_services.h"
#include "desktop/template_dialog.h"

class QLineEdit;
class QPushButton;

namespace quenby {

class Translator;

// Dialog 380: sends the game to a friend through the portal's page, then
// asks whether to send it to more friends (yes keeps the dialog open with
// the sender kept and the recipient cleared).
class SendGameDialog : public TemplateDialog {
public:
    static constexpr int kResourceId = 380;
    static constexpr int kBodyId = 1019;
    static constexpr int kSenderGroupId = 1015;
    static constexpr int kSenderId = 1014;
    static constexpr int kRecipientGroupId = 1016;
    static constexpr int kRecipientId = 1017;
    static constexpr int kSendId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kMaxAddress = 99;

    SendGameDialog(const DialogTemplate& layout, MainWindow* owner, const Translator& translator,
                   OnlineServices& online);

    // The send-more question; a Yes/No box by default.
    void setQuestion(DialogQuestion ask) { ask_ = std::move(ask); }

    QLineEdit* senderField() const { return sender_; }
    QLineEdit* recipientField() const { return recipient_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void send();

    const Translator& translator_;
    OnlineServices& online_;
    DialogQuestion ask_;
    QLineEdit* sender_;
    QLineEdit* recipient_;
    QPushButton* send_;
    QPushButton* cancel_;
};

}  // namespace quenby
