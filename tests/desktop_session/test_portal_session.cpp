// The program on a desktop against the real competition portal: a game
// played to its end under openbox, the score registered through the prompt
// and dialog 131 with real keys, then the score on the portal's leaderboard
// page and in the program's Topplista.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <regex>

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

    test::TempFolder folder_;
    SmtpSink sink_;
    std::unique_ptr<ChildProcess> portal_;
    std::uint16_t port_ = 0;
    CurlHttpTransport transport_;
};

TEST_F(PortalSessionTest,
       AGamesScoreRegisteredThroughTheDialogStandsOnTheLeaderboardAndInTopplista) {
    passFor(500);
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    game().scoreCounter().set(kCounterBias + 120);
    game().livesCounter().set(kCounterBias + 0);

    // The car is steered into whatever comes until the game ends; then the
    // prompt is answered with Space, the login typed into dialog 131 and
    // sent with Return, and the accepted score's question answered with
    // Escape (no browser here for the personal page).
    const QStringList steeringKeys{"Down", "Left"};
    QProcess steering;
    steering.start("xdotool",
                   QStringList{"key", "--delay", "5", "--repeat", "200", "--repeat-delay", "170"} +
                       steeringKeys);
    bool prompted = false, typed = false, sent = false, answered = false;
    QString sentUser;
    QTimer ticker;
    auto started = std::chrono::steady_clock::now();
    auto since = started;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto now = std::chrono::steady_clock::now();
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* prompt = ModelDialog::ofResource(modal, ScorePromptModel::kResourceId);
            prompt && !prompted) {
            if (steering.state() != QProcess::NotRunning) {
                steering.kill();
                steering.waitForFinished();
                QProcess::execute("xdotool", QStringList{"keyup"} + steeringKeys);
                since = now;
            }
            if (now - since > 700ms) {
                QProcess::startDetached("xdotool", {"key", "space"});
                prompted = true;
                since = now;
            }
        }
        if (auto* registration = ModelDialog::ofResource(modal, RegistrationModel::kResourceId)) {
            if (!typed && now - since > 700ms) {
                registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->clear();
                registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->setFocus();
                QProcess::execute("xdotool", {"type", "--delay", "120", kUser});
                QProcess::execute("xdotool", {"key", "Tab"});
                QProcess::execute("xdotool", {"type", "--delay", "120", kPassword});
                typed = true;
                since = std::chrono::steady_clock::now();
            } else if (typed && !sent && now - since > 600ms) {
                sentUser = registration->controlAs<QLineEdit>(RegistrationModel::kUserId)->text();
                QProcess::startDetached("xdotool", {"key", "Return"});
                sent = true;
                since = now;
            }
        }
        if (auto* box = dynamic_cast<QMessageBox*>(modal); box && sent && !answered) {
            if (now - since > 700ms) {
                QProcess::startDetached("xdotool", {"key", "Escape"});
                answered = true;
            }
        }
        if (now - started > 60s && modal) static_cast<QDialog*>(modal)->reject();
    });
    ticker.start(20);
    waitUntil([&] { return answered && !QApplication::activeModalWidget(); }, [&] { pass(); },
              std::chrono::seconds(60));
    ticker.stop();
    if (steering.state() != QProcess::NotRunning) steering.kill();
    state().bestScore.set(kCounterBias);
    ASSERT_TRUE(prompted) << "the game did not end in a prompt";
    ASSERT_TRUE(sent) << "dialog 131 was never sent";
    EXPECT_EQ(sentUser, kUser);
    ASSERT_TRUE(answered) << "the score was not accepted";

    HttpResponse board = request("/leaderboard?period=all");
    EXPECT_NE(board.body.find("<td class=\"n\">1</td><td>k***</td><td class=\"n\">120</td>"),
              std::string::npos)
        << board.body;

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
    EXPECT_EQ(rows, (QStringList{"1. k*** 120", "Din placering: 1. k*** 120"}));
}

}  // namespace
}  // namespace quenby::testing
