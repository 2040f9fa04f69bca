// Dialog 135 after a new best score answers only a fresh key press: not a
// Space that was already down when it appeared, nor one pressed in its
// first half second; and the registration dialog that follows gets no
// spaces from a held key. Real keys from xdotool under openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <map>

#include "app/app_state.h"
#include "desktop/registration_dialog.h"
#include "desktop/score_prompt.h"
#include "desktop_fixture.h"
#include "engine/guarded_counter.h"

namespace quenby::testing {
namespace {

void xdotool(const QStringList& arguments) {
    QProcess::execute("xdotool", arguments);
}

class FreshPressTest : public DesktopFixture {
protected:
    // Runs the pass that shows the prompt, doing each step at its time (ms
    // after the pass began) and calling onTick every 20 ms while the dialogs
    // run; closes a registration dialog closeAfter ms after it opened,
    // noting its user name.
    void runPromptWith(std::map<int, std::function<void()>> steps, int closeAfter = 0,
                       const std::function<void(int at)>& onTick = {}) {
        bestScore.set(kCounterBias + 120);
        scorePromptRequested = true;
        QTimer watcher;
        auto started = std::chrono::steady_clock::now();
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            int at = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count());
            while (!steps.empty() && steps.begin()->first <= at) {
                auto step = std::move(steps.begin()->second);
                steps.erase(steps.begin());
                step();
            }
            QWidget* modal = QApplication::activeModalWidget();
            auto* registration = dynamic_cast<RegistrationDialog*>(modal);
            if (registration && registrationAt < 0) registrationAt = at;
            if (onTick) onTick(at);
            if (registration && at >= registrationAt + closeAfter) {
                registrationOpened = true;
                userName = registration->userField()->text();
                registration->reject();
            }
            if (at > 8000 && modal) static_cast<QDialog*>(modal)->reject();
        });
        watcher.start(20);
        application_->runPass();
        watcher.stop();
        bestScore.set(kCounterBias);
    }
    bool promptOpen() {
        return dynamic_cast<ScorePrompt*>(QApplication::activeModalWidget()) != nullptr;
    }

    bool registrationOpened = false;
    // When the registration dialog was first seen (ms after the pass began).
    int registrationAt = -1;
    QString userName = "<none>";
};

TEST_F(FreshPressTest, ASpaceHeldWhenThePromptAppearsDoesNothing) {
    tool({"xdotool", "windowfocus", "--sync", windowId()});
    tool({"xdotool", "keydown", "space"});
    bool openWhileHeld = false;
    runPromptWith({
        {1500, [&] { openWhileHeld = promptOpen(); }},
        {1600,
         [] {
             xdotool({"keyup", "space"});
         }},
        {1900,
         [] {
             xdotool({"key", "space"});
         }},
    });
    EXPECT_TRUE(openWhileHeld);
    EXPECT_TRUE(registrationOpened);
    EXPECT_EQ(userName, "");
}

TEST_F(FreshPressTest, APressInTheFirstHalfSecondDoesNothing) {
    bool openAfterEarlyPress = false;
    runPromptWith({
        {150,
         [] {
             xdotool({"key", "space"});
         }},
        {450, [&] { openAfterEarlyPress = promptOpen(); }},
        {800,
         [] {
             xdotool({"key", "space"});
         }},
    });
    EXPECT_TRUE(openAfterEarlyPress);
    EXPECT_TRUE(registrationOpened);
}

TEST_F(FreshPressTest, SpaceHammeredOnDoesNotReachTheUserName) {
    // Space every 100 ms: the first press after half a second answers the
    // prompt, and the hammering goes on into the registration dialog's
    // first half second, while the user name has the focus. The presses
    // follow the dialogs rather than a clock: a busy machine may open the
    // dialog late, and the last press, sent as soon as the dialog is there,
    // still arrives in its half second. The presses do not wait for each other,
    // so the toolkit reads each as it comes; the dialog is closed after its
    // half second, when every press has arrived.
    int nextPress = 100;
    bool done = false;
    runPromptWith({}, 1000, [&](int at) {
        if (done || (at < nextPress && registrationAt < 0)) return;
        QProcess::startDetached("xdotool", {"key", "space"});
        nextPress = at + 100;
        done = registrationAt >= 0;
    });
    EXPECT_TRUE(registrationOpened);
    EXPECT_EQ(userName, "");
}

}  // namespace
}  // namespace quenby::testing
