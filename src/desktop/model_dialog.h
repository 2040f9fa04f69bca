#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/dialog_models.h"
#include "desktop/template_dialog.h"

namespace quenby {

class Translator;

// A yes/no (or OK/Cancel) question to the player: text, title; true for yes.
using DialogQuestion = std::function<bool(const QString& text, const QString& title)>;

// A dialog's model (DialogModel) on the widgets of its template: the title
// and the controls' texts, the fields' rules (Windows-1252 only, their
// lengths), the focus; a button press goes to the model with the fields as
// the player left them, and a press that closes the model closes the
// dialog. Escape and the close box press the model's cancel button.
class ModelDialog : public TemplateDialog, public DialogView {
public:
    // A press as the program runs it; by default the dialog presses the
    // model itself and closes when it says so.
    using PressHandler = std::function<void(int controlId)>;

    ModelDialog(const DialogTemplate& layout, MainWindow* owner, DialogModel& model,
                const Translator& translator);

    // The widget as the dialog of the resource, or null when it is none.
    static ModelDialog* ofResource(QWidget* widget, int resourceId) {
        auto* dialog = dynamic_cast<ModelDialog*>(widget);
        return dialog && dialog->model_.resourceId() == resourceId ? dialog : nullptr;
    }

    void setPressHandler(PressHandler handler) { press_ = std::move(handler); }
    // Asks the questions instead of a message box.
    void setQuestion(DialogQuestion ask) { ask_ = std::move(ask); }
    DialogModel& model() const { return model_; }

    // The fields' texts into the model (the copies wiped).
    void storeFields();
    void press(int controlId);

    void showControlText(int controlId, const std::string& text) override;
    bool ask(const Question& question) override;
    void reject() override;

private:
    void setControlText(int controlId, const QString& text);

    DialogModel& model_;
    const Translator& translator_;
    PressHandler press_;
    DialogQuestion ask_;
};

// A model the dialog owns: what the desktop's own dialogs are made with.
template <typename Model>
class OwnedModel {
protected:
    template <typename... Args>
    explicit OwnedModel(Args&&... args) : owned_(std::forward<Args>(args)...) {}
    Model owned_;
};

}  // namespace quenby
