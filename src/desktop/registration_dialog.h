/*
 * Joins a RegistrationModel to the generic ModelDialog. The class holds the model through its
 * private base and adds the control ids and typed access to the widgets, while filling the
 * controls, storing the fields and handling presses are left to ModelDialog.
 */
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "desktop/model_dialog.h"
#include "desktop/online_services.h"

namespace quenby {

class Settings;

// Dialog 131 on its own model (RegistrationModel): registers the best score
// under the player's portal login.
class RegistrationDialog : private OwnedModel<RegistrationModel>, public ModelDialog {
public:
    // The ids are taken from the model, so a lookup here and the model's own use of an id cannot
    // drift apart.
    static constexpr int kResourceId = RegistrationModel::kResourceId;
    static constexpr int kBodyId = RegistrationModel::kBodyId;
    static constexpr int kUserGroupId = RegistrationModel::kUserGroupId;
    static constexpr int kUserId = RegistrationModel::kUserId;
    static constexpr int kPasswordGroupId = RegistrationModel::kPasswordGroupId;
    static constexpr int kPasswordId = RegistrationModel::kPasswordId;
    static constexpr int kOkId = RegistrationModel::kOkId;
    static constexpr int kCancelId = RegistrationModel::kCancelId;
    static constexpr int kNewUserId = RegistrationModel::kNewUserId;

    // OwnedModel must stay the first base: bases are built in the order of the class head, and
    // ModelDialog's constructor already reads titles, texts and fields from owned_. It also makes
    // the model outlive the ModelDialog part.
    RegistrationDialog(const DialogTemplate& layout, MainWindow* owner,
                       const Translator& translator, ProgramState& state, OnlineServices& online,
                       Settings& settings)
        : OwnedModel(translator, state, online.report(), online.net(), online.links(), settings),
          ModelDialog(layout, owner, owned_, translator) {}

    // The confirmation of an accepted score; an OK/Cancel box by default.
    void setConfirmation(DialogQuestion confirm) { setQuestion(std::move(confirm)); }

    // Looks the widget up by id on each call; the result can be null, so test it before use.
    QLineEdit* userField() const { return controlAs<QLineEdit>(kUserId); }
    QLineEdit* passwordField() const { return controlAs<QLineEdit>(kPasswordId); }
    QPushButton* okButton() const { return controlAs<QPushButton>(kOkId); }
    QPushButton* cancelButton() const { return controlAs<QPushButton>(kCancelId); }
    QPushButton* newUserButton() const { return controlAs<QPushButton>(kNewUserId); }
};

}  // namespace quenby
