/*
 * Puts a DialogModel on the widgets of a dialog template. The constructor carries the model's
 * title, texts, field rules and focus to the widgets and ties each push button to press(). A press
 * first stores the fields in the model, then runs either the installed handler or the model's own
 * press, whose result decides whether the dialog closes. During that press the model gets the
 * dialog as its view, through showControlText() and ask(). Texts are Windows-1252 on the model's
 * side and QString on the widgets' side, converted at each crossing.
 */
#include "desktop/model_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/wipe.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"

namespace quenby {

namespace {

// A read-only text without a border or scroll bar lies on the dialog's own
// background; one with either is black on white, light grey around.
void colourText(QPlainTextEdit& text, const ControlTemplate& control, const QPalette& dialog) {
    QPalette colours = text.palette();
    if (!control.border && !control.verticalScroll) {
        colours.setColor(QPalette::Base, dialog.color(QPalette::Window));
    } else {
        colours.setColor(QPalette::Base, Qt::white);
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    }
    text.setPalette(colours);
}

}  // namespace

ModelDialog::ModelDialog(const DialogTemplate& layout, MainWindow* owner, DialogModel& model,
                         const Translator& translator)
    : TemplateDialog(layout, owner), model_(model), translator_(translator) {
    setWindowTitle(fromWindows1252(model.title()));
    for (const ControlTemplate& control : layout.controls) {
        auto* text = controlAs<QPlainTextEdit>(control.id);
        if (text && control.readOnly) colourText(*text, control, palette());
    }
    for (const auto& [id, text] : model.texts()) setControlText(id, fromWindows1252(text));
    for (const FieldRule& rule : model.fields()) {
        if (auto* field = controlAs<QLineEdit>(rule.controlId)) {
            // The field is the validator's parent, so Qt deletes the validator along with it.
            field->setValidator(new Windows1252Validator(field));
            field->setMaxLength(int(rule.maxLength));
        }
    }
    for (const ControlTemplate& control : layout.controls) {
        if (auto* button = controlAs<QPushButton>(control.id)) {
            // The id is copied because the lambda outlives this loop and the reference to the
            // control.
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { press(id); });
        }
    }
    if (QWidget* focus = control(model.focusId())) focus->setFocus();
}

// Tries the widget types in turn, as each has its own setter. An id without a widget gives null,
// every cast then fails and nothing happens.
void ModelDialog::setControlText(int controlId, const QString& text) {
    QWidget* widget = control(controlId);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setPlainText(text);
    }
}

void ModelDialog::storeFields() {
    for (const FieldRule& rule : model_.fields()) {
        auto* field = controlAs<QLineEdit>(rule.controlId);
        if (!field) continue;
        std::string text = toWindows1252(field->text());
        model_.setField(rule.controlId, text);
        wipe(text);
    }
}

void ModelDialog::press(int controlId) {
    // The fields go first, so both the handler and the model work on what is typed now.
    storeFields();
    if (press_) {
        press_(controlId);
    } else if (model_.press(controlId, *this) == DialogModel::Press::Closes) {
        // The cancel button rejects; OK, yes and send accept.
        const bool cancel = controlId == model_.cancelId() && controlId != 1;
        done(cancel ? QDialog::Rejected : QDialog::Accepted);
    }
}

// Does not call QDialog::reject(): the press may leave the dialog open, and closing goes through
// done(), which does not come back here.
void ModelDialog::reject() {
    press(model_.cancelId());
}

void ModelDialog::showControlText(int controlId, const std::string& text) {
    setControlText(controlId, fromWindows1252(text));
    // A request that follows blocks the event loop: paint the text now.
    if (QWidget* widget = control(controlId)) widget->repaint();
}

bool ModelDialog::ask(const Question& question) {
    const QString text = fromWindows1252(question.text);
    const QString title = fromWindows1252(question.title);
    // An installed question replaces the box and is not told which buttons were asked for.
    if (ask_) return ask_(text, title);
    if (question.buttons == Question::Buttons::YesNo) {
        return runMessageBox(this, title, text, QMessageBox::Yes | QMessageBox::No, &translator_) ==
               QMessageBox::Yes;
    }
    return runMessageBox(this, title, text, QMessageBox::Ok | QMessageBox::Cancel, &translator_) ==
           QMessageBox::Ok;
}

}  // namespace quenby
