#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "desktop/model_dialog.h"

namespace quenby {

// Dialog 135 on its own model, asked after a new best score: Yes sets
// registerRequested, No (or closing the box) leaves it.
class ScorePrompt : private OwnedModel<ScorePromptModel>, public ModelDialog {
public:
    static constexpr int kResourceId = ScorePromptModel::kResourceId;
    static constexpr int kYesId = ScorePromptModel::kYesId;
    static constexpr int kNoId = ScorePromptModel::kNoId;
    static constexpr int kTextId = ScorePromptModel::kTextId;

    ScorePrompt(const DialogTemplate& layout, MainWindow* owner, const Translator& translator,
                ProgramState& state)
        : OwnedModel(translator, state), ModelDialog(layout, owner, owned_, translator) {}

    QPushButton* yesButton() const { return controlAs<QPushButton>(kYesId); }
    QPushButton* noButton() const { return controlAs<QPushButton>(kNoId); }
    QPlainTextEdit* textField() const { return controlAs<QPlainTextEdit>(kTextId); }
};

}  // namespace quenby
