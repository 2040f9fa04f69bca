// The program on a desktop against the real competition portal: a game
// played to its end under openbox, the score registered through the prompt
// and dialog 131 with real keys, then the score on the portal's leaderboard
// page and in the program's Topplista; a game played to its end by real
// keys stands there as proved by its replay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <regex>
#include <thread>

#include "app/app_state.h"
#include "desktop/model_dialog.h"
#include "desktop/online_services.h"
#include "desktop/registration_dialog.h"
#include "desktop/score_board_dialog.h"
#include "desktop/score_prompt.h"
#include "desktop_fixture.h"
#include "desktop_tools.h"
#include "engine/guarded_counter.h"
#include "game/game.h"
#include "net/web_links.h"
#include "platform/curl/curl_http_transport.h"
#include "support/child_process.h"
#include "support/smtp_sink.h"
#include "support/temp_folder.h"

namespace quenby::testing {
namespace {

using namespace std::chrono_literals;

// Every character differs, so no key comes again within the dialogs'
// fresh-press time.
constexpr const char* kUser = "kim@dux.se";
constexpr const char* kPassword = "plato49";

class PortalSessionTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The running program is the released build the portal takes.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        portal_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{QUENBY_PORTAL_PROGRAM, "--listen", "127.0.0.1:0", "--data",
                                     folder_.path().string(), "--smtp-relay", sink_.url(),
                                     "--mail-from", "noreply@portal.test", "--public-url",
                                     "http://portal.test", "--accept-build", self, "--password-ops",
                                     "1", "--password-memory-kib", "64"},
            std::map<std::string, std::string>{}, folder_.path());
        ASSERT_TRUE(portal_->waitForOutput("quenby_portal listening on", 30s))
            << portal_->standardError();
        std::smatch match;
        std::string out = portal_->standardOutput();
        ASSERT_TRUE(std::regex_search(out, match, std::regex("127\\.0\\.0\\.1:([0-9]+)")));
        port_ = std::uint16_t(std::stoi(match.str(1)));
        NetSettings& settings = application_->online().net().settings;
        settings.scoreServer = {"127.0.0.1", port_};
        settings.portalHost = "127.0.0.1:" + match.str(1);
        settings.redirectHost = settings.portalHost;
        settings.scoreServerUsable = settings.portalHostUsable = settings.redirectHostUsable = true;
        createAccount();
    }

    HttpResponse request(std::string_view path, std::string_view form = {},
                         std::string_view headerLine = {}) {
        HttpRequest request;
        request.verb = form.empty() ? "GET" : "POST";
        request.host = "127.0.0.1";
        request.port = port_;
        request.path = path;
        request.body = form;
        request.headerLine = headerLine;
        HttpResponse response;
        TransportError error;
        EXPECT_TRUE(transport_.request(request, response, error)) << error.text;
        return response;
    }

    void createAccount() {
        // As a browser: the form's page first, its token sent back in the
        // form and in the form cookie (which holds the same value).
        std::smatch token;
        std::string page = request("/account/new").body;
        ASSERT_TRUE(std::regex_search(page, token,
                                      std::regex("name=\"form_token\" value=\"([0-9a-f]{64})\"")));
        std::string form = "mail=" + percentEncode(kUser) + "&password=" + kPassword +
                           "&password2=" + kPassword + "&form_token=" + token.str(1);
        ASSERT_EQ(request("/account/new", form, "Cookie: quenby_form=" + token.str(1)).status, 200);
        ASSERT_TRUE(sink_.waitForMails(1, 10s));
        std::smatch match;
        std::string body = sink_.mails()[0].body();
        ASSERT_TRUE(std::regex_search(body, match,
                                      std::regex("http://portal\\.test(/account/confirm\\?token="
                                                 "[0-9a-f]{64})")));
        ASSERT_EQ(request(match.str(1)).status, 200);
    }

    // What the dialogs after a game saw.
    struct RegistrationRun {
        bool prompted = false, typed = false, sent = false, answered = false;
        QString sentUser;
    };

    // The car is steered with the keys (xdotool's names: held ones down
    // throughout, tapped ones again and again) until the game ends; then the prompt is answered
    // with Space, the login typed into dialog 131 and sent with Return, and the accepted score's
    // question answered with Escape (no browser here for the personal page). A dialog still open
    // after limit is closed.
    RegistrationRun registerThroughTheDialogs(const QStringList& held, const QStringList& tapped,
                                              std::chrono::seconds limit) {
        const QStringList steeringKeys = held + tapped;
        if (!held.isEmpty()) QProcess::execute("xdotool", QStringList{"keydown"} + held);
        QProcess steering;
        steering.start("xdotool", QStringList{"key", "--delay", "5", "--repeat", "2000",
                                              "--repeat-delay", "170"} +
                                      tapped);
        RegistrationRun run;
        QTimer ticker;
        auto started = std::chrono::steady_clock::now();
        auto since = started;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            auto now = std::chrono::steady_clock::now();
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* prompt = ModelDialog::ofResource(modal, ScorePromptModel::kResourceId);
                prompt && !run.prompted) {
                if (steering.state() != QProcess::NotRunning) {
                    steering.kill();
                    steering.waitForFinished();
                    QProcess::execute("xdotool", QStringList{"keyup"} + steeringKeys);
                    since = now;
                }
                if (now - since > 700ms) {
                    QProcess::startDetached("xdotool", {"key", "space"});
                    run.prompted = true;
                    since = now;
                }
            }
            if (auto* registration =
                    ModelDialog::ofResource(modal, RegistrationModel::kResourceId)) {
                if (!run.typed && now - since > 700ms) {
                    registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->clear();
                    registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->setFocus();
                    QProcess::execute("xdotool", {"type", "--delay", "120", kUser});
                    QProcess::execute("xdotool", {"key", "Tab"});
                    QProcess::execute("xdotool", {"type", "--delay", "120", kPassword});
                    run.typed = true;
                    since = std::chrono::steady_clock::now();
                } else if (run.typed && !run.sent && now - since > 600ms) {
                    run.sentUser =
                        registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
                    QProcess::startDetached("xdotool", {"key", "Return"});
                    run.sent = true;
                    since = now;
                }
            }
            if (auto* box = dynamic_cast<QMessageBox*>(modal); box && run.sent && !run.answered) {
                if (now - since > 700ms) {
                    QProcess::startDetached("xdotool", {"key", "Escape"});
                    run.answered = true;
                }
            }
            if (now - started > limit && modal) static_cast<QDialog*>(modal)->reject();
        });
        ticker.start(20);
        waitUntil([&] { return run.answered && !QApplication::activeModalWidget(); },
                  [&] { pass(); }, limit);
        ticker.stop();
        if (steering.state() != QProcess::NotRunning) steering.kill();
        QProcess::execute("xdotool", QStringList{"keyup"} + steeringKeys);
        return run;
    }

    test::TempFolder folder_;
    SmtpSink sink_;
    std::unique_ptr<ChildProcess> portal_;
    std::uint16_t port_ = 0;
    CurlHttpTransport transport_;
};

// The score counter set in memory: the report's checks take it, but its
// replay, played again on the portal, does not reach it, so the report is
// flagged for the operator and leaves the board.
TEST_F(PortalSessionTest, AScoreSetInMemoryIsRegisteredButItsReplayFlagsItOffTheBoard) {
    passFor(500);
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    game().scoreCounter().set(kCounterBias + 120);
    game().livesCounter().set(kCounterBias + 0);

    RegistrationRun run = registerThroughTheDialogs({}, {"Down", "Left"}, 60s);
    state().bestScore.set(kCounterBias);
    ASSERT_TRUE(run.prompted) << "the game did not end in a prompt";
    ASSERT_TRUE(run.sent) << "dialog 131 was never sent";
    EXPECT_EQ(run.sentUser, kUser);
    ASSERT_TRUE(run.answered) << "the score was not accepted";

    std::string flagged;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline &&
           flagged.find(",replay") == std::string::npos) {
        ChildProcess admin(
            {QUENBY_PORTAL_PROGRAM, "--data", folder_.path().string(), "admin", "flagged"}, {},
            folder_.path());
        ASSERT_TRUE(admin.waitFor(10s));
        flagged = admin.standardOutput();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(flagged.find(",k"), std::string::npos) << flagged;
    EXPECT_NE(flagged.find(",120,"), std::string::npos) << flagged;
    EXPECT_NE(flagged.find(",replay\n"), std::string::npos) << flagged;
    HttpResponse board = request("/leaderboard?period=all&lang=en");
    EXPECT_NE(board.body.find("No scores yet."), std::string::npos) << board.body;
}

// The game is played by real keys from its start to its end (Right held,
// Space hammered: about a minute and some 80 points): its replay
// follows the report, and the portal, playing it again, marks the score
// proved on its boards.
TEST_F(PortalSessionTest, AGamePlayedInTheWindowStandsOnTheLeaderboardAsProved) {
    passFor(500);
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    RegistrationRun run = registerThroughTheDialogs({"Right"}, {"space"}, 150s);
    ASSERT_TRUE(run.prompted) << "the game did not end in a prompt";
    ASSERT_TRUE(run.answered) << "the score was not accepted";
    ASSERT_TRUE(game().lastReplay());
    const std::int32_t score = game().lastReplay()->finalScore;
    EXPECT_GT(score, 0);
    state().bestScore.set(kCounterBias);

    const std::string proved = "\"score\":" + std::to_string(score) + ",\"proved\":true";
    std::string board;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        board = request("/api/leaderboard?period=all&proved=1").body;
        if (board.find(proved) != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(board.find("{\"rank\":1,\"name\":\"k***\"," + proved), std::string::npos) << board;
    HttpResponse page = request("/leaderboard?period=all&lang=en");
    EXPECT_NE(page.body.find("<td>k*** <small>(proved)</small></td><td class=\"n\">" +
                             std::to_string(score) + "</td>"),
              std::string::npos)
        << page.body;

    // Topplista from the Internet menu, the window going on while it loads.
    QStringList rows;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<ScoreBoardDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->shownRows().isEmpty()) return;
        rows = dialog->shownRows();
        dialog->accept();
    });
    reader.start(20);
    clickMenuItem(2, command::kHighScores);
    passUntil([&] { return !rows.isEmpty() && !QApplication::activeModalWidget(); });
    reader.stop();
    EXPECT_EQ(rows, (QStringList{"1. k*** " + QString::number(score),
                                 "Din placering: 1. k*** " + QString::number(score)}));
}

}  // namespace
}  // namespace quenby::testing
