/*
 * Joins a SendGameModel, built on the score report and the web links of the online services, to
 * the generic ModelDialog. What the dialog does on a press comes from these two; the class itself
 * adds only ids and typed access to the widgets.
 */
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "desktop/model_dialog.h"
#include "desktop/online_services.h"

namespace quenby {

// Dialog 380 on its own model (SendGameModel): sends the game's page to a
// friend, asking after each send whether to send one more.
class SendGameDialog : private OwnedModel<SendGameModel>, public ModelDialog {
public:
    static constexpr int kResourceId = SendGameModel::kResourceId;
    static constexpr int kBodyId = SendGameModel::kBodyId;
    static constexpr int kSenderGroupId = SendGameModel::kSenderGroupId;
    static constexpr int kSenderId = SendGameModel::kSenderId;
    static constexpr int kRecipientGroupId = SendGameModel::kRecipientGroupId;
    static constexpr int kRecipientId = SendGameModel::kRecipientId;
    static constexpr int kSendId = SendGameModel::kSendId;
    static constexpr int kCancelId = SendGameModel::kCancelId;
    // An int, as QLineEdit's maximum length is.
    static constexpr int kMaxAddress = int(SendGameModel::kMaxAddress);

    // The model's base comes first in the class head, so owned_ is complete when ModelDialog
    // starts reading from it.
    SendGameDialog(const DialogTemplate& layout, MainWindow* owner, const Translator& translator,
                   OnlineServices& online)
        : OwnedModel(translator, online.report(), online.links()),
          ModelDialog(layout, owner, owned_, translator) {}

    // Found anew by id on each call, so no widget pointers are kept here; the result can be null.
    QLineEdit* senderField() const { return controlAs<QLineEdit>(kSenderId); }
    QLineEdit* recipientField() const { return controlAs<QLineEdit>(kRecipientId); }
    QPushButton* sendButton() const { return controlAs<QPushButton>(kSendId); }
    QPushButton* cancelButton() const { return controlAs<QPushButton>(kCancelId); }
};

}  // namespace quenby
