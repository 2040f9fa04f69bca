#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "desktop/model_dialog.h"

namespace quenby {

// Dialog 129 on its own model: the program's infoHead as its title, infoBody in a
// read-only text with a scroll bar; OK (and Escape) clears both and closes.
class InfoBox : private OwnedModel<InfoBoxModel>, public ModelDialog {
public:
    static constexpr int kResourceId = InfoBoxModel::kResourceId;
    static constexpr int kOkId = InfoBoxModel::kOkId;
    static constexpr int kTextId = InfoBoxModel::kTextId;

    InfoBox(const DialogTemplate& layout, MainWindow* owner, const Translator& translator,
            ProgramState& state)
        : OwnedModel(translator, state), ModelDialog(layout, owner, owned_, translator) {}

    QPlainTextEdit* textField() const { return controlAs<QPlainTextEdit>(kTextId); }
    QPushButton* okButton() const { return controlAs<QPushButton>(kOkId); }
};

}  // namespace quenby
