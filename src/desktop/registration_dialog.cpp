/*
 * Fills the registration dialog from the translator and the score report, and runs a submission
 * when OK is clicked. send() converts the two fields to Windows-1252 and passes them to
 * registration_, which was given this dialog at construction. The methods after send() change the
 * caption of the OK button, reset the score counters, ask for confirmation and store the login.
 * The dialog closes with accept() only when the submission's outcome is Closes.
 */
#include "desktop/registration_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "app/settings.h"
#include "engine/game_loop.h"
#include "platform/wipe.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

namespace {

bool askOkCancel(QWidget* owner, const QString& text, const QString& title,
                 const Translator& translator) {
    return runMessageBox(owner, title, text, QMessageBox::Ok | QMessageBox::Cancel, &translator) ==
           QMessageBox::Ok;
}

}  // namespace

// Each control is looked up once by id and tested before use, so a template without one of them
// still gives a working dialog. The default confirmation is a box owned by this dialog.
RegistrationDialog::RegistrationDialog(const DialogTemplate& layout, MainWindow* owner,
                                       const Translator& translator, OnlineServices& online,
                                       Settings& settings)
    : TemplateDialog(layout, owner),
      translator_(translator),
      online_(online),
      settings_(settings),
      registration_(online.report(), online.net(), online.links(), *this),
      confirm_([this](const QString& text, const QString& title) {
          return askOkCancel(this, text, title, translator_);
      }),
      user_(controlAs<QLineEdit>(kUserId)),
      password_(controlAs<QLineEdit>(kPasswordId)),
      ok_(controlAs<QPushButton>(kOkId)),
      cancel_(controlAs<QPushButton>(kCancelId)),
      newUser_(controlAs<QPushButton>(kNewUserId)) {
    auto text = [&translator](std::string_view key) {
        return fromWindows1252(translator.translate(key));
    };
    // The score is read once, here: a best score of 120 puts "120" between the two texts, and a
    // later resetScores() does not change the title.
    setWindowTitle(text("[reg_head_begin]") + QString::number(bestScore.value()) +
                   text("[reg_head_end]"));
    if (auto* body = controlAs<QLabel>(kBodyId)) body->setText(text("[reg_body]"));
    if (auto* group = controlAs<QGroupBox>(kUserGroupId)) group->setTitle(text("[reg_user_grp]"));
    if (auto* group = controlAs<QGroupBox>(kPasswordGroupId)) {
        group->setTitle(text("[reg_passwd_grp]"));
    }
    const ScoreReport& report = online_.report();
    if (user_) {
        user_->setValidator(new Windows1252Validator(user_));
        user_->setMaxLength(int(ScoreRegistration::kMaxUserNameField));
        user_->setText(fromWindows1252(report.userName));
    }
    if (password_) {
        password_->setValidator(new Windows1252Validator(password_));
        password_->setMaxLength(int(ScoreRegistration::kMaxPasswordField));
        password_->setText(fromWindows1252(report.password));
    }
    if (ok_) {
        ok_->setText(text("[ok]"));
        connect(ok_, &QPushButton::clicked, this, [this] { send(); });
    }
    if (cancel_) {
        cancel_->setText(text("[cancel]"));
        connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    }
    if (newUser_) {
        newUser_->setText(text("[reg_newuser_btn]"));
        connect(newUser_, &QPushButton::clicked, this, [this] { registration_.openNewUserPage(); });
    }
    // The focus goes to the first thing still to be done: an empty user name, then an empty
    // password, else OK. With a user name from the report but no password, the cursor starts in
    // the password field.
    if (user_ && user_->text().isEmpty()) {
        user_->setFocus();
    } else if (password_ && password_->text().isEmpty()) {
        password_->setFocus();
    } else if (ok_) {
        ok_->setFocus();
    }
}

// A missing field counts as an empty text. The password is not const like the user name, because
// its local copy is wiped once submit() has returned, before the dialog can close. With an outcome
// other than Closes the dialog stays open and its fields keep their texts for another try.
void RegistrationDialog::send() {
    const std::string user = user_ ? toWindows1252(user_->text()) : std::string();
    std::string password = password_ ? toWindows1252(password_->text()) : std::string();
    SubmitOutcome outcome = registration_.submit(registrationInput(user, password));
    wipe(password);
    if (outcome == SubmitOutcome::Closes) accept();
}

void RegistrationDialog::setOkCaption(OkCaption caption) {
    if (!ok_) return;
    // A caption other than Sending or Again falls back to the plain OK text. The view may point at
    // these keys because string literals live as long as the program.
    std::string_view key = caption == OkCaption::Sending ? "[reg_sending_btn]"
                           : caption == OkCaption::Again ? "[reg_again_btn]"
                                                         : "[ok]";
    ok_->setText(fromWindows1252(translator_.translate(key)));
    // The request that follows blocks the event loop: paint the caption now.
    ok_->repaint();
}

// There may be no game counter, so that pointer is tested; the best score is set in either case.
// Both get the same value, kCounterBias.
void RegistrationDialog::resetScores() {
    if (gameScoreCounter) gameScoreCounter->set(kCounterBias);
    bestScore.set(kCounterBias);
}

// The handler takes the body first and the title second. With the default box only OK gives true.
bool RegistrationDialog::confirmAccepted() {
    return confirm_(fromWindows1252(translator_.translate("[regok_body]")),
                    fromWindows1252(translator_.translate("[regok_head]")));
}

// Only the user name is written to the settings here, under the key "lastLogin".
void RegistrationDialog::storeLastLogin(std::string_view userName) {
    settings_.writeString("lastLogin", userName);
}

}  // namespace quenby
