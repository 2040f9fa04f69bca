#pragma once

#include "desktop/template_dialog.h"

class QPlainTextEdit;
class QPushButton;

namespace quenby {

class Translator;

// Dialog 135, asked after a new best score: Yes sets registerRequested,
// No (or closing the box) leaves it.
class ScorePrompt : public TemplateDialog {
public:
    static constexpr int kResourceId = 135;
    static constexpr int kYesId = 6;
    static constexpr int kNoId = 7;
    static constexpr int kTextId = 1009;

    ScorePrompt(const DialogTemplate& layout, MainWindow* owner, const Translator& translator);

    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPlainTextEdit* textField() const { return text_; }

private:
    QPushButton* yes_;
    QPushButton* no_;
    QPlainTextEdit* text_;
};

}  // namespace quenby
