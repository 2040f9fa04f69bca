#include "dialog_harness.h"

#include <QKeyEvent>
#include <QWidget>

#include "app/app_state.h"
#include "engine/guarded_counter.h"
#include "platform/embedded_resources.h"

namespace quenby::testing {

void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is sent together with the unit after it, and i then skips that unit;
        // one at the very end goes alone.
        qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString typed = text.mid(i, length);
        i += length - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

DialogQuestion RecordedQuestions::answering(bool answer) {
    // The returned function points back to this record, so the record must outlive it.
    return [this, answer](const QString& text, const QString& title) {
        asked.push_back({text, title});
        return answer;
    };
}

DialogHarness::DialogHarness() {
    online.links().setBrowserFailureHandler([this] { ++browserErrors; });
}

void DialogHarness::SetUp() {
    NetHarness::SetUp();
    setModuleResources(&embeddedResources());
    auto bytes = embeddedResources().find(ResourceType::RawData, "strings_sv");
    ASSERT_TRUE(bytes);
    translator.loadTable({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    ASSERT_TRUE(settings.open(settingsKeyPath("Quenby Cruise (Tarvo Edition)")));
    online.prepare(settings, state.bestScore);
    // set() takes the score plus the bias, so this means a best score of 0.
    state.bestScore.set(kCounterBias);
    tamperFlag = false;
}

void DialogHarness::TearDown() {
    tamperFlag = false;
}

std::optional<std::string> DialogHarness::lastLogin() {
    auto text = settings.readString("lastLogin");
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace quenby::testing
