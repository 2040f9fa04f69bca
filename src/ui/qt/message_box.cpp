/*
 * Builds a modal box on the stack, fits it to its owner's scale, puts translated captions on its
 * buttons and blocks until it closes.
 */
#include "ui/qt/message_box.h"

#include <QAbstractButton>
#include <string_view>

#include "ui/qt/qt_text.h"
#include "ui/qt/zoomed_widgets.h"
#include "ui/translator.h"

namespace quenby {

QMessageBox::StandardButton runMessageBox(QWidget* owner, const QString& title, const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          const Translator* translator) {
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, owner);
    followOwnersScale(box, owner);
    if (translator) {
        struct Caption {
            QMessageBox::StandardButton button;
            std::string_view key;
        };
        for (Caption caption :
             {Caption{QMessageBox::Ok, "[ok]"}, Caption{QMessageBox::Cancel, "[cancel]"},
              Caption{QMessageBox::Yes, "[yes]"}, Caption{QMessageBox::No, "[no]"}}) {
            // The box has only the buttons named in its flags and gives null for the others, so
            // one caption list serves each combination.
            if (QAbstractButton* button = box.button(caption.button)) {
                button->setText(fromWindows1252(translator->translate(caption.key)));
            }
        }
    }
    box.exec();
    // Null when the box closed without a button; that becomes NoButton.
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

}  // namespace quenby
