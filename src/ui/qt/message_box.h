#pragma once

#include <QMessageBox>
#include <QString>

namespace quenby {

class Translator;

// Runs a modal message box whose buttons carry the loaded table's texts
// ("[ok]", "[cancel]", "[yes]", "[no]") instead of the toolkit's own, so a
// box never mixes languages; without a translator the toolkit's texts
// stay. Returns the button that closed it (NoButton when it was closed
// otherwise).
QMessageBox::StandardButton runMessageBox(QWidget* owner, const QString& title, const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          const Translator* translator);

}  // namespace quenby
