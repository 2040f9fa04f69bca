#pragma once

#include <QApplication>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "desktop/model_dialog.h"
#include "desktop/online_services.h"
#include "support/net_harness.h"
#include "testing/memory_registry.h"
#include "ui/translator.h"

namespace quenby::testing {

// Types text into the widget one character at a time as key presses that
// carry the character (a pair of surrogates counts as one), as a keyboard
// with any layout or an input method would.
void typeText(QWidget* widget, const QString& text);

// A question box stand-in: records what it was asked and gives a set answer.
struct RecordedQuestions {
    struct Asked {
        QString text;
        QString title;
    };
    DialogQuestion answering(bool answer);

    std::vector<Asked> asked;
};

// The network harness with the program's string table, settings on a memory
// registry and online services on the harness's context (the program-wide
// score record, so the best score's copies always have a home).
class DialogHarness : public NetHarness {
protected:
    DialogHarness();
    void SetUp() override;
    void TearDown() override;

    std::optional<std::string> lastLogin();

    Translator translator;
    // The program's shared values the dialogs read and write.
    ProgramState state;
    MemoryRegistry settingsRegistry;
    Settings settings{settingsRegistry};
    OnlineServices online{net};
    int browserErrors = 0;
};

}  // namespace quenby::testing
