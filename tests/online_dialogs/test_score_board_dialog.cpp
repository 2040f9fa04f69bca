/*
 * Tests the high score window together with the view that fetches its rows over HTTP. Building the
 * pair starts the fetch, and the tests run the event loop until the view reports that it has shown
 * its rows or failed. They then compare the dialog's rows, status text and retry button. Replies
 * are queued beforehand in the order of the requests: the top list first, then the player's own
 * line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "app/score_board_view.h"
#include "desktop/score_board_dialog.h"
#include "dialog_harness.h"
#include "platform/embedded_resources.h"
#include "support/local_http_server.h"

namespace quenby {
namespace {

using testing::ServerReply;

// The two raw literals join into one JSON array with two rows.
constexpr const char* kTop = R"([{"rank":1,"name":"asa.oberg","score":7650,"proved":false},)"
                             R"({"rank":2,"name":"t***","score":5400,"proved":false}])";
constexpr const char* kOwn = R"([{"rank":2,"name":"t***","score":5400,"self":true}])";

class ScoreBoardDialogTest : public testing::DialogHarness {
protected:
    void SetUp() override {
        DialogHarness::SetUp();
        // Short enough for a silent server to fail well inside the five seconds of spinUntil, yet
        // longer than the 200 ms allowed for opening the window.
        net.settings.requestTimeoutMs = 400;
    }
    // Runs the event loop until done holds or five seconds passed.
    static bool spinUntil(const std::function<bool()>& done) {
        // The steady clock keeps the limit correct when the system time is changed.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(10);
        }
        // The condition is evaluated once more, so a timeout returns false and the caller's
        // assertion stops the test.
        return done();
    }
};

TEST_F(ScoreBoardDialogTest, ShowsTheTopAndThePlayersOwnLine) {
    server.setReplies({ServerReply::answer(kTop), ServerReply::answer(kOwn)});
    // The view is declared before the dialog that uses it, so it is destroyed after it.
    ScoreBoardView view(net, translator, "tarvo@example.org");
    ScoreBoardDialog dialog(nullptr, view);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Topplista");
    ASSERT_TRUE(spinUntil([&] { return view.state() == ScoreBoardView::State::Shown; }));
    // The state belongs to the view; this extra pass lets pending updates reach the dialog before
    // its rows are read.
    QApplication::processEvents();
    EXPECT_EQ(dialog.shownRows(),
              (QStringList{"1. asa.oberg 7650", "2. t*** 5400", "Din placering: 2. t*** 5400"}));
    // isVisibleTo asks whether the widget would show along with its dialog, so it also works in
    // the tests below that never call show.
    EXPECT_FALSE(dialog.statusLabel()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.retryButton()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target,
              "/api/leaderboard?period=all&around=tarvo%40example.org&span=0");
}

TEST_F(ScoreBoardDialogTest, AnUnreachableServerOffersTheRetryAndTheWindowKeepsRunning) {
    server.setReply(ServerReply::silent());
    ScoreBoardView view(net, translator, "tarvo@example.org");
    auto before = std::chrono::steady_clock::now();
    ScoreBoardDialog dialog(nullptr, view);
    dialog.show();
    // The request timeout is 400 ms, so opening the window would break this limit if it waited for
    // the silent server.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    EXPECT_EQ(dialog.statusLabel()->text(), "Hämtar topplistan ...");
    // The event loop turns while the request waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(spinUntil([&] { return view.state() == ScoreBoardView::State::Failed; }));
    // A 10 ms timer could fire about 40 times during the 400 ms wait. Requiring more than 10
    // leaves room for a slow machine but still fails if the request blocks the loop.
    EXPECT_GT(ticks, 10);
    QApplication::processEvents();
    EXPECT_EQ(dialog.statusLabel()->text(), "Topplistan kunde inte hämtas från servern.");
    EXPECT_TRUE(dialog.retryButton()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.retryButton()->text(), "Försök igen");
    EXPECT_TRUE(dialog.shownRows().isEmpty());

    // The retry fetches both lists again. An empty array for the player's own line turns into the
    // sentence saying that they are not on the list yet.
    server.setReplies({ServerReply::answer(kTop), ServerReply::answer("[]")});
    QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view.state() == ScoreBoardView::State::Shown; }));
    QApplication::processEvents();
    EXPECT_EQ(dialog.shownRows(), (QStringList{"1. asa.oberg 7650", "2. t*** 5400",
                                               "Du finns inte med i topplistan ännu."}));
    EXPECT_FALSE(dialog.retryButton()->isVisibleTo(&dialog));
}

TEST_F(ScoreBoardDialogTest, SpeaksEnglishWithTheEnglishTableAndSaysWhenThereAreNoScores) {
    auto bytes = embeddedResources().find(ResourceType::RawData, "strings_en");
    ASSERT_TRUE(bytes);
    // The English table has to be loaded before the view and dialog are built, because the title
    // and status are compared right after construction.
    translator.loadTable({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    server.setReply(ServerReply::answer("[]"));
    ScoreBoardView view(net, translator, "");
    ScoreBoardDialog dialog(nullptr, view);
    EXPECT_EQ(dialog.windowTitle(), "High scores");
    EXPECT_EQ(dialog.statusLabel()->text(), "Fetching the high scores ...");
    ASSERT_TRUE(spinUntil([&] { return view.state() == ScoreBoardView::State::Shown; }));
    QApplication::processEvents();
    EXPECT_EQ(dialog.statusLabel()->text(), "No scores yet.");
    EXPECT_TRUE(dialog.shownRows().isEmpty());
    // With no player name and an empty top list, no second request is made for an own line.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Without a transport the failure is already there after construction, with no event loop pass,
// and the retry is still offered.
TEST_F(ScoreBoardDialogTest, WithoutTheHttpLibraryItFailsAtOnce) {
    net.transport = nullptr;
    ScoreBoardView view(net, translator, "tarvo@example.org");
    ScoreBoardDialog dialog(nullptr, view);
    EXPECT_EQ(view.state(), ScoreBoardView::State::Failed);
    EXPECT_TRUE(dialog.retryButton()->isVisibleTo(&dialog));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace quenby
