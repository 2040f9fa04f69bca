#pragma once

#include "desktop/template_dialog.h"

class QPlainTextEdit;
class QPushButton;

namespace quenby {

class Translator;

// Dialog 129: shows infoHead as its title and infoBody in a read-only text
// with a scroll bar; OK clears both and closes.
class InfoBox : public TemplateDialog {
public:
    static constexpr int kResourceId = 129;
    static constexpr int kOkId = 1;
    static constexpr int kTextId = 1007;

    InfoBox(const DialogTemplate& layout, MainWindow* owner, const Translator& translator);

    QPlainTextEdit* textField() const { return text_; }
    QPushButton* okButton() const { return ok_; }

    // Escape closes the box the way OK does.
    void reject() override;

private:
    void confirm();

    QPlainTextEdit* text_;
    QPushButton* ok_;
};

}  // namespace quenby
