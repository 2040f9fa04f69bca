/*
 * Asks a yes/no question whose title, body and button texts come from the translator. Yes sets
 * registerRequested and accepts, No only rejects, so the flag keeps its earlier value. Each
 * control is set up only if the template has it.
 */
#include "desktop/score_prompt.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

ScorePrompt::ScorePrompt(const DialogTemplate& layout, MainWindow* owner,
                         const Translator& translator)
    : TemplateDialog(layout, owner),
      yes_(controlAs<QPushButton>(kYesId)),
      no_(controlAs<QPushButton>(kNoId)),
      text_(controlAs<QPlainTextEdit>(kTextId)) {
    setWindowTitle(fromWindows1252(translator.translate("[regquery_head]")));
    if (text_) {
        text_->setPlainText(fromWindows1252(translator.translate("[regquery_body]")));
        // A read-only text without a border on the dialog's own background.
        QPalette colours = text_->palette();
        // Base is the colour behind the text; taking the dialog's Window colour lets the field
        // blend in.
        colours.setColor(QPalette::Base, palette().color(QPalette::Window));
        text_->setPalette(colours);
    }
    if (no_) {
        no_->setText(fromWindows1252(translator.translate("[no]")));
        connect(no_, &QPushButton::clicked, this, [this] { reject(); });
    }
    if (yes_) {
        yes_->setText(fromWindows1252(translator.translate("[yes]")));
        connect(yes_, &QPushButton::clicked, this, [this] {
            // The flag is set before accept(), so it is in place when the dialog closes.
            registerRequested = true;
            accept();
        });
        yes_->setFocus();
    }
}

}  // namespace quenby
