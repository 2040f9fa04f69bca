// Dialog 135 after a new best score answers only a fresh key press: not a
// key held or hammered since before it appeared, however long; a press
// after the key lay still answers at once. The registration dialog that
// follows gets no letters from keys hammered into it. Real keys from
// xdotool under openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>

#include "app/app_state.h"
#include "desktop/model_dialog.h"
#include "desktop/registration_dialog.h"
#include "desktop/score_prompt.h"
#include "desktop_fixture.h"
#include "engine/guarded_counter.h"
#include "game/game.h"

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
            auto* registration = ModelDialog::ofResource(modal, RegistrationModel::kResourceId);
            if (registration && registrationAt < 0) registrationAt = at;
            if (onTick) onTick(at);
            if (registration && at >= registrationAt + closeAfter) {
                registrationOpened = true;
                userName = registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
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
        return ModelDialog::ofResource(QApplication::activeModalWidget(),
                                       ScorePromptModel::kResourceId) != nullptr;
    }

    bool registrationOpened = false;
    // When the registration dialog was first seen (ms after the pass began).
    int registrationAt = -1;
    QString userName = "<none>";
};

TEST_F(FreshPressTest, ASpaceHeldWhenThePromptAppearsDoesNothing) {
    tool({"xdotool", "windowfocus", "--sync", windowId()});
    tool({"xdotool", "keydown", "space"});
    bool openWhileHeld = false, openJustAfterRelease = false;
    runPromptWith({
        {1500, [&] { openWhileHeld = promptOpen(); }},
        {1600,
         [] {
             xdotool({"keyup", "space"});
         }},
        {1800,
         [] {
             xdotool({"key", "space"});
         }},
        {1950, [&] { openJustAfterRelease = promptOpen(); }},
        {2400,
         [] {
             xdotool({"key", "space"});
         }},
    });
    EXPECT_TRUE(openWhileHeld);
    EXPECT_TRUE(openJustAfterRelease);
    EXPECT_TRUE(registrationOpened);
    EXPECT_EQ(userName, "");
}

TEST_F(FreshPressTest, ADeliberatePressAnswersAtOnce) {
    runPromptWith({
        {150,
         [] {
             xdotool({"key", "space"});
         }},
    });
    EXPECT_TRUE(registrationOpened);
    // Answered by that first press, not by a later one or the time limit.
    EXPECT_GT(registrationAt, 0);
    EXPECT_LT(registrationAt, 2000);
}

// The whole end of a game with keys hammered at 5 presses a second: the
// steering keys (arrows and letters) from before the last life is lost
// until the registration dialog has been open two seconds; Space held from
// before the last life is lost and hammered until the prompt has been open
// three. Neither answers the prompt, moves its focus or types into the user
// name; Space pressed once after half a second of rest answers at once, and
// a letter pressed after rest is typed.
TEST_F(FreshPressTest, KeysHammeredThroughTheWholeGameOverNeverAnswerNorType) {
    // The title screen takes its first keys once it has been shown.
    passFor(500);
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    game().scoreCounter().set(kCounterBias + 120);
    game().livesCounter().set(kCounterBias + 0);

    int promptAt = -1, spaceAt = -1, letterAt = -1;
    bool promptOpenAfterHammering = false, focusStayedOnYes = false;
    QString typedAfterHammering = "<none>", typedAfterRest = "<none>";
    // Each group of keys from one xdotool that keeps its own time: 5 presses
    // a second for up to 20 s, whatever the loop here is busy with.
    const QStringList steeringKeys{"Down", "Left", "w", "a", "s", "d"};
    QProcess steering, space;
    steering.start("xdotool",
                   QStringList{"key", "--delay", "5", "--repeat", "100", "--repeat-delay", "170"} +
                       steeringKeys);
    // Space goes down before the last life is lost and stays down through
    // the game-over screen (a fresh Space there would skip to the title),
    // then is hammered once the prompt is up.
    QProcess::execute("xdotool", {"keydown", "space"});
    auto stop = [](QProcess& hammer, const QStringList& keys) {
        if (hammer.state() == QProcess::NotRunning) return;
        hammer.kill();
        hammer.waitForFinished();
        // A key the killed tool held down goes up.
        QProcess::execute("xdotool", QStringList{"keyup"} + keys);
    };
    QTimer ticker;
    auto started = std::chrono::steady_clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        int at = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count());
        QWidget* modal = QApplication::activeModalWidget();
        auto* prompt = ModelDialog::ofResource(modal, ScorePromptModel::kResourceId);
        auto* registration = ModelDialog::ofResource(modal, RegistrationModel::kResourceId);
        if (prompt && promptAt < 0) {
            promptAt = at;
            space.start("xdotool", {"keyup", "space", "key", "--repeat", "100", "--repeat-delay",
                                    "195", "space"});
        }
        if (registration && registrationAt < 0) registrationAt = at;
        if (promptAt >= 0 && at >= promptAt + 3000) stop(space, {"space"});
        if (registrationAt >= 0 && at >= registrationAt + 2000) stop(steering, steeringKeys);
        if (prompt && at >= promptAt + 3000 && spaceAt < 0) {
            promptOpenAfterHammering = true;
            focusStayedOnYes =
                prompt->focusWidget() ==
                static_cast<QWidget*>(prompt->controlAs<QPushButton>(ScorePromptModel::kYesId));
            if (at >= promptAt + 3600) {
                QProcess::startDetached("xdotool", {"key", "space"});
                spaceAt = at;
            }
        }
        if (registration && letterAt < 0 && at >= registrationAt + 2600) {
            typedAfterHammering =
                registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
            QProcess::startDetached("xdotool", {"key", "x"});
            letterAt = at;
        }
        if (registration && letterAt >= 0 && at >= letterAt + 500) {
            typedAfterRest = registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
            registration->reject();
        }
        if (at > 20000 && modal) static_cast<QDialog*>(modal)->reject();
    });
    ticker.start(20);
    passUntil([&] { return registrationAt >= 0 && !QApplication::activeModalWidget(); });
    ticker.stop();
    stop(space, {"space"});
    stop(steering, steeringKeys);
    bestScore.set(kCounterBias);

    ASSERT_GE(promptAt, 0) << "the prompt never opened";
    EXPECT_TRUE(promptOpenAfterHammering);
    EXPECT_TRUE(focusStayedOnYes);
    ASSERT_GE(spaceAt, 0);
    ASSERT_GE(registrationAt, 0);
    EXPECT_LT(registrationAt - spaceAt, 500);
    EXPECT_EQ(typedAfterHammering, "");
    EXPECT_EQ(typedAfterRest, "x");
}

}  // namespace
}  // namespace quenby::testing
