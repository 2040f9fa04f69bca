// The game's own registration (the score report and the pages it opens)
// against the real quenby_portal: an accepted score stands on the
// leaderboard page, the personal page and the game's high scores; a wrong
// password leads to the reminder, an unknown user to the account page; the
// mails arrive at the tests' SMTP sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "engine/guarded_counter.h"
#include "net/score_board.h"
#include "net/score_registration.h"
#include "net/web_links.h"
#include "page_client.h"
#include "support/child_process.h"
#include "support/net_harness.h"
#include "support/smtp_sink.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The dialog's side: every accepted score is confirmed with OK.
class AcceptingHost : public RegistrationHost {
public:
    void setOkCaption(OkCaption caption) override { captions.push_back(caption); }
    void resetScores() override { ++resets; }
    bool confirmAccepted() override { return true; }
    void storeLastLogin(std::string_view) override {}

    std::vector<OkCaption> captions;
    int resets = 0;
};

class GameRegistration : public quenby::testing::NetHarness {
protected:
    void SetUp() override {
        NetHarness::SetUp();
        portal_ = std::make_unique<quenby::testing::ChildProcess>(
            std::vector<std::string>{
                QUENBY_PORTAL_PROGRAM, "--listen", "127.0.0.1:0", "--data", scratch.path().string(),
                "--smtp-relay", sink_.url(), "--mail-from", "noreply@portal.test", "--public-url",
                "http://portal.test", "--accept-build", system.executable.string(),
                "--password-ops", "1", "--password-memory-kib", "64"},
            std::map<std::string, std::string>{}, scratch.path());
        ASSERT_TRUE(portal_->waitForOutput("quenby_portal listening on", 20s))
            << portal_->standardError();
        std::smatch match;
        std::string out = portal_->standardOutput();
        ASSERT_TRUE(std::regex_search(out, match, std::regex("127\\.0\\.0\\.1:([0-9]+)")));
        std::string host = "127.0.0.1:" + match.str(1);
        origin_ = "http://" + host;
        net.settings.scoreServer = {"127.0.0.1", std::uint16_t(std::stoi(match.str(1)))};
        net.settings.portalHost = host;
        net.settings.redirectHost = host;
        report_.prepare();
        best_.relocate(&report_.bestScorePlain, &report_.bestScoreMasked);
    }

    // An account made on the account page and confirmed with the mailed link.
    void createAccount(const std::string& address, const std::string& password) {
        std::size_t before = sink_.mails().size();
        std::string form =
            "mail=" + percentEncode(address) + "&password=" + password + "&password2=" + password;
        ASSERT_EQ(fetchPage(origin_ + "/account/new", form).status, 200);
        ASSERT_TRUE(sink_.waitForMails(before + 1, 10s));
        std::string link = linkIn(sink_.mails()[before], "/account/confirm");
        ASSERT_FALSE(link.empty());
        ASSERT_EQ(fetchPage(onServer(link)).status, 200);
    }
    std::string linkIn(const quenby::testing::ReceivedMail& mail, const std::string& path) {
        std::smatch match;
        std::string body = mail.body();
        std::regex pattern("http://portal\\.test" + path + "\\?token=[0-9a-f]{64}");
        return std::regex_search(body, match, pattern) ? match.str() : std::string();
    }
    std::string onServer(const std::string& link) const {
        return origin_ + link.substr(std::string("http://portal.test").size());
    }

    // Dialog 131's OK with the run's best score.
    SubmitOutcome registerScore(std::string_view user, std::string_view password,
                                std::int32_t points) {
        best_.set(std::int32_t(std::uint32_t(points) + std::uint32_t(kCounterBias)));
        RegistrationInput input;
        input.userName = user;
        input.password = password;
        input.bestScorePoints = points;
        input.bestScorePlayTime = 90000;
        input.totalPlayTime = 300000;
        return registration_.submit(input);
    }

    quenby::testing::SmtpSink sink_;
    std::unique_ptr<quenby::testing::ChildProcess> portal_;
    std::string origin_;
    ScoreReport report_;
    GuardedCounter best_;
    WebLinks links_{net};
    AcceptingHost host_;
    ScoreRegistration registration_{report_, net, links_, host_};
};

TEST_F(GameRegistration, AnAcceptedScoreStandsOnTheLeaderboardThePersonalPageAndTheHighScores) {
    createAccount("tarvo.kallas@example.org", "secret12");
    EXPECT_EQ(registerScore("tarvo.kallas@example.org", "secret12", 120), SubmitOutcome::Closes);
    EXPECT_EQ(host_.resets, 1);
    // The personal page the game opened after the confirmation.
    std::vector<std::string> pages = urls.shownPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], personalPageUrl(net.settings, quenby::testing::kFirstGuidText, 38,
                                        "tarvo.kallas@example.org", "secret12"));
    PageAnswer login = fetchPage(pages[0]);
    ASSERT_EQ(login.status, 303);
    EXPECT_EQ(login.header("location"), "/user/");
    PageAnswer personal = fetchPage(origin_ + "/user/", "", login.cookie(), "en");
    EXPECT_THAT(personal.body, HasSubstr("<p class=\"big\">120</p>"));
    EXPECT_THAT(personal.body, HasSubstr("Rank 1 on the high scores"));
    EXPECT_THAT(personal.body, HasSubstr("<td class=\"n\">120</td><td>Accepted</td>"));
    // showable=1 in the game's link is the consent to be listed by name.
    PageAnswer board = fetchPage(origin_ + "/leaderboard?period=all");
    EXPECT_THAT(board.body, HasSubstr("<td class=\"n\">1</td><td>tarvo.kallas</td>"
                                      "<td class=\"n\">120</td>"));
    // The game's high scores.
    ScoreBoardRequest request(transport, net.settings, "tarvo.kallas@example.org");
    for (int i = 0; i < 500 && request.state() == ScoreBoardRequest::State::Running; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(request.state(), ScoreBoardRequest::State::Done);
    EXPECT_EQ(request.board().top, (std::vector<ScoreBoardLine>{{1, "tarvo.kallas", 120}}));
    ASSERT_TRUE(request.board().own);
    EXPECT_EQ(*request.board().own, (ScoreBoardLine{1, "tarvo.kallas", 120}));
}

TEST_F(GameRegistration, AWrongPasswordOpensTheReminderWhichMailsAResetLink) {
    createAccount("tarvo@example.org", "secret12");
    EXPECT_EQ(registerScore("tarvo@example.org", "wrong123", 120), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host_.captions, (std::vector<OkCaption>{OkCaption::Sending, OkCaption::Again}));
    std::vector<std::string> pages = urls.shownPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], origin_ + "/getpass.asp?mail=tarvo%40example.org");
    PageAnswer reminder = fetchPage(pages[0]);
    EXPECT_EQ(reminder.status, 200);
    EXPECT_THAT(reminder.body, HasSubstr("value=\"tarvo@example.org\""));
    EXPECT_EQ(fetchPage(origin_ + "/getpass.asp", "mail=tarvo%40example.org").status, 200);
    ASSERT_TRUE(sink_.waitForMails(2, 10s));
    EXPECT_FALSE(linkIn(sink_.mails()[1], "/account/reset").empty());
    EXPECT_THAT(fetchPage(origin_ + "/leaderboard?period=all").body, HasSubstr("Inga resultat"));
}

TEST_F(GameRegistration, AnUnknownUserOpensTheAccountPage) {
    EXPECT_EQ(registerScore("new@example.org", "secret12", 120), SubmitOutcome::StaysOpen);
    std::vector<std::string> pages = urls.shownPages();
    ASSERT_EQ(pages.size(), 1u);
    PageAnswer redirect = fetchPage(pages[0]);
    EXPECT_EQ(redirect.status, 302);
    PageAnswer account = fetchPage(origin_ + redirect.header("location"));
    EXPECT_EQ(account.status, 200);
    EXPECT_THAT(account.body, HasSubstr("<h1>Skapa konto</h1>"));
}

}  // namespace
}  // namespace quenby::portal
