#pragma once

#include "desktop/online_services.h"
#include "desktop/template_dialog.h"
#include "net/score_registration.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenby {

class Settings;
class Translator;

// Dialog 131: registers the best score under the player's portal login.
// OK sends it (the dialog blocks meanwhile, the button saying so) and acts
// on the answer: the confirmation and the personal page for an accepted
// score, a help page and the retry caption for the known failures.
class RegistrationDialog : public TemplateDialog, private RegistrationHost {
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

    RegistrationDialog(const DialogTemplate& layout, MainWindow* owner,
                       const Translator& translator, OnlineServices& online, Settings& settings);

    // The confirmation of an accepted score; an OK/Cancel box by default.
    void setConfirmation(DialogQuestion confirm) { confirm_ = std::move(confirm); }

    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* newUserButton() const { return newUser_; }

private:
    void send();

    void setOkCaption(OkCaption caption) override;
    void resetScores() override;
    bool confirmAccepted() override;
    void storeLastLogin(std::string_view userName) override;

    const Translator& translator_;
    OnlineServices& online_;
    Settings& settings_;
    ScoreRegistration registration_;
    DialogQuestion confirm_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* newUser_;
};

}  // namespace quenby
