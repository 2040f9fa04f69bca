// Dialog 135 after a new best score answers only a fresh key press: not a
// key held or hammered since before it appeared, however long; a press
// after the key lay still answers at once. The registration dialog that
// follows gets no letters from keys hammered into it. Real keys from
// xdotool under openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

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
        state().bestScore.set(kCounterBias + 120);
        state().scorePromptRequested = true;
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
        state().bestScore.set(kCounterBias);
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

// Notes, from the display server's time of each move, the longest time one
// of the watched keys lay up between a release and its next press: a
// hammering that stalled (a loaded machine holding up the tool that types)
// lets a key rest long enough to make a fresh press, which the rule rightly
// lets through.
class KeyRests : public QObject {
public:
    explicit KeyRests(std::set<int> keys) : keys_(std::move(keys)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~KeyRests() override { QCoreApplication::instance()->removeEventFilter(this); }
    void watch(bool on) { watching_ = on; }
    std::uint64_t longestRestMs() const { return longest_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease) return false;
        auto* move = static_cast<QKeyEvent*>(event);
        if (!keys_.count(move->key()) || move->timestamp() == 0 || move->isAutoRepeat())
            return false;
        auto released = releasedAt_.find(move->key());
        if (press && released != releasedAt_.end()) {
            if (watching_ && move->timestamp() > released->second)
                longest_ = std::max<std::uint64_t>(longest_, move->timestamp() - released->second);
            releasedAt_.erase(released);
        }
        if (!press) releasedAt_[move->key()] = move->timestamp();
        return false;
    }

private:
    std::set<int> keys_;
    std::map<int, std::uint64_t> releasedAt_;
    bool watching_ = false;
    std::uint64_t longest_ = 0;
};

// What one end of a game with hammered keys showed.
struct HammeredGameOver {
    int promptAt = -1, spaceAt = -1, letterAt = -1, registrationAt = -1;
    bool promptOpenAfterHammering = false, focusStayedOnYes = false;
    QString typedAfterHammering = "<none>", typedAfterRest = "<none>";
    // The longest any hammered key lay still while it was being hammered
    // into the dialogs (display server ms).
    std::uint64_t longestRestMs = 0;
};

class HammeredGameOverTest : public FreshPressTest {
protected:
    HammeredGameOver playToGameOverHammering();
};

// The whole end of a game with keys hammered at 5 presses a second: the
// steering keys (arrows and letters) from before the last life is lost
// until the registration dialog has been open two seconds; Space held from
// before the last life is lost and hammered until the prompt has been open
// three. Neither answers the prompt, moves its focus or types into the user
// name; Space pressed once after half a second of rest answers at once, and
// a letter pressed after rest is typed.
HammeredGameOver HammeredGameOverTest::playToGameOverHammering() {
    HammeredGameOver seen;
    // The title screen takes its first keys once it has been shown.
    passFor(500);
    key("space");
    if (!passUntil([&] { return game().currentWorld() == &game().playWorld(); })) return seen;
    game().scoreCounter().set(kCounterBias + 120);
    game().livesCounter().set(kCounterBias + 0);

    // Steering is watched from the prompt until it stops, Space while it is
    // hammered.
    KeyRests steeringRests(
        {Qt::Key_Down, Qt::Key_Left, Qt::Key_W, Qt::Key_A, Qt::Key_S, Qt::Key_D});
    KeyRests spaceRests({Qt::Key_Space});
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
        if (prompt && seen.promptAt < 0) {
            seen.promptAt = at;
            steeringRests.watch(true);
            spaceRests.watch(true);
            space.start("xdotool", {"keyup", "space", "key", "--repeat", "100", "--repeat-delay",
                                    "195", "space"});
        }
        if (registration && seen.registrationAt < 0) seen.registrationAt = at;
        if (seen.promptAt >= 0 && at >= seen.promptAt + 3000) {
            spaceRests.watch(false);
            stop(space, {"space"});
        }
        if (seen.registrationAt >= 0 && at >= seen.registrationAt + 2000) {
            steeringRests.watch(false);
            stop(steering, steeringKeys);
        }
        if (prompt && at >= seen.promptAt + 3000 && seen.spaceAt < 0) {
            seen.promptOpenAfterHammering = true;
            seen.focusStayedOnYes =
                prompt->focusWidget() ==
                static_cast<QWidget*>(prompt->controlAs<QPushButton>(ScorePromptModel::kYesId));
            if (at >= seen.promptAt + 3600) {
                QProcess::startDetached("xdotool", {"key", "space"});
                seen.spaceAt = at;
            }
        }
        if (registration && seen.letterAt < 0 && at >= seen.registrationAt + 2600) {
            seen.typedAfterHammering =
                registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
            QProcess::startDetached("xdotool", {"key", "x"});
            seen.letterAt = at;
        }
        if (registration && seen.letterAt >= 0 && at >= seen.letterAt + 500) {
            seen.typedAfterRest =
                registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
            registration->reject();
        }
        if (at > 20000 && modal) static_cast<QDialog*>(modal)->reject();
    });
    ticker.start(20);
    passUntil([&] { return seen.registrationAt >= 0 && !QApplication::activeModalWidget(); });
    ticker.stop();
    stop(space, {"space"});
    stop(steering, steeringKeys);
    state().bestScore.set(kCounterBias);
    seen.longestRestMs = std::max(steeringRests.longestRestMs(), spaceRests.longestRestMs());
    return seen;
}

TEST_F(HammeredGameOverTest, KeysHammeredThroughTheWholeGameOverNeverAnswerNorType) {
    // A run in which the machine held up the hammering long enough for a key
    // to lie still 0.4 s does not show the rule: play it again, up to three
    // times.
    HammeredGameOver seen;
    for (int run = 0; run < 3; ++run) {
        seen = playToGameOverHammering();
        if (seen.longestRestMs < 400) break;
        std::fprintf(stderr, "the hammering stalled for %llu ms; playing again\n",
                     static_cast<unsigned long long>(seen.longestRestMs));
    }
    ASSERT_LT(seen.longestRestMs, 400u) << "the machine held up every hammering";
    ASSERT_GE(seen.promptAt, 0) << "the prompt never opened";
    EXPECT_TRUE(seen.promptOpenAfterHammering);
    EXPECT_TRUE(seen.focusStayedOnYes);
    ASSERT_GE(seen.spaceAt, 0);
    ASSERT_GE(seen.registrationAt, 0);
    EXPECT_LT(seen.registrationAt - seen.spaceAt, 500);
    EXPECT_EQ(seen.typedAfterHammering, "");
    EXPECT_EQ(seen.typedAfterRest, "x");
}

}  // namespace
}  // namespace quenby::testing
