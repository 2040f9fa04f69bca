/*
 * Shows the shared infoHead and infoBody in a template dialog. Both are read once, in the
 * constructor, so they must be set before the box is made; confirm clears them on closing.
 */
#include "desktop/info_box.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

InfoBox::InfoBox(const DialogTemplate& layout, MainWindow* owner, const Translator& translator)
    : TemplateDialog(layout, owner),
      text_(controlAs<QPlainTextEdit>(kTextId)),
      ok_(controlAs<QPushButton>(kOkId)) {
    if (infoHead) setWindowTitle(fromWindows1252(*infoHead));
    if (text_) {
        if (infoBody) text_->setPlainText(fromWindows1252(*infoBody));
        // Black text on white inside, light grey around it.
        QPalette colours = text_->palette();
        colours.setColor(QPalette::Base, Qt::white);
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        text_->setPalette(colours);
    }
    if (ok_) {
        ok_->setText(fromWindows1252(translator.translate("[ok]")));
        connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
        ok_->setFocus();
    }
}

void InfoBox::confirm() {
    // Cleared but not deleted here, so a later box cannot pick up the old texts.
    infoHead = nullptr;
    infoBody = nullptr;
    accept();
}

// Escape reaches QDialog's reject; going through confirm clears the texts and makes the result
// Accepted.
void InfoBox::reject() {
    confirm();
}

}  // namespace quenby
