/*
 * Runs the real portal as a child process and uses it as a browser and the game would, over HTTP,
 * with its mail caught by an SMTP sink. The fixture starts a fresh server with its own data folder
 * for each test and learns the port from the server's output. Tests that need an account go
 * through createAccount, which posts the form, waits for the mail and opens the link in it. Mailed
 * links carry the public address and must pass through onServer before they can be fetched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>

#include "net/web_links.h"
#include "page_client.h"
#include "support/child_process.h"
#include "support/smtp_sink.h"
#include "support/temp_folder.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr const char* kIdentity = "33221100-5544-7766-8899-AABBCCDDEEFF";
constexpr const char* kPublicUrl = "http://portal.test";

// The real quenby_portal on a port of its own choosing, its mail to the
// tests' SMTP sink; the game's own URL builders make the addresses.
class PortalProgram : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The steps must
    // keep their order: the address can be read after the listening line has appeared, and the
    // hosts can be set after that. A failed assertion here makes GoogleTest skip the test body.
    void SetUp() override {
        portal_ = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{
                QUENBY_PORTAL_PROGRAM, "--listen", "127.0.0.1:0", "--data", folder_.path().string(),
                "--smtp-relay", sink_.url(), "--mail-from", "noreply@portal.test", "--public-url",
                kPublicUrl, "--password-ops", "1", "--password-memory-kib", "64"},
            std::map<std::string, std::string>{}, folder_.path());
        ASSERT_TRUE(portal_->waitForOutput("quenby_portal listening on", 20s))
            << portal_->standardError();
        std::smatch match;
        std::string out = portal_->standardOutput();
        ASSERT_TRUE(std::regex_search(out, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)")));
        host_ = "127.0.0.1:" + match.str(1);
        origin_ = "http://" + host_;
        // Both hosts point at the same server, so the links the game builds for the portal and for
        // its redirects all arrive here.
        settings_.portalHost = host_;
        settings_.redirectHost = host_;
    }

    // The path and query of a link the portal mailed, on the real server.
    std::string onServer(const std::string& link) const {
        // The expectation does not stop the function, and substr throws when the link is shorter
        // than the public address. Callers therefore check that mailedLink found something before
        // they call this.
        EXPECT_THAT(link, StartsWith(kPublicUrl));
        return origin_ + link.substr(std::string(kPublicUrl).size());
    }
    // The index counts from 0 over all mails the sink has received in this test, so index 1 waits
    // for two mails. The result is empty when the mail does not come in time or holds no link with
    // a token of 64 hex digits. The path goes into the pattern as it is and must hold no regex
    // characters.
    std::string mailedLink(std::size_t index, const std::string& path) {
        EXPECT_TRUE(sink_.waitForMails(index + 1, 10s));
        std::vector<testing::ReceivedMail> mails = sink_.mails();
        if (mails.size() <= index) return {};
        std::smatch match;
        // The body needs a variable of its own, because the match keeps iterators into the string
        // it searched.
        std::string body = mails[index].body();
        std::regex pattern(std::string("http://portal\\.test") + path + "\\?token=[0-9a-f]{64}");
        return std::regex_search(body, match, pattern) ? match.str() : std::string();
    }
    // Makes a confirmed account through the pages and the mailed link.
    void createAccount(const std::string& address, const std::string& password) {
        // The address is percent-encoded but the password is not, so the password must consist of
        // characters that mean nothing special in a form body.
        std::string form =
            "mail=" + percentEncode(address) + "&password=" + password + "&password2=" + password;
        // The count is taken before the post, so it is the index of the mail that the post causes.
        // Taken afterwards it could already include that mail, and mailedLink would wait for one
        // more.
        std::size_t before = sink_.mails().size();
        ASSERT_EQ(fetchPage(origin_ + "/account/new", form).status, 200);
        std::string link = mailedLink(before, "/account/confirm");
        ASSERT_FALSE(link.empty()) << portal_->standardError();
        ASSERT_EQ(fetchPage(onServer(link)).status, 200);
    }

    // Members are destroyed in reverse order, so the portal's process object goes before the sink
    // and the folder that the portal was given.
    test::TempFolder folder_;
    testing::SmtpSink sink_;
    std::unique_ptr<testing::ChildProcess> portal_;
    std::string host_;
    std::string origin_;
    NetSettings settings_ = NetSettings::defaults();
};

// The game's link carries the address and the password in its URL. The portal answers with a
// redirect to plain "/user/" and a cookie, so the address the browser ends up on holds neither.
// The page is fetched in English through the last argument, and the leaderboard, fetched without
// one, comes in Swedish.
TEST_F(PortalProgram, TheGamesPersonalPageLinkSignsInWithACookieAndLeavesThePasswordBehind) {
    createAccount("tarvo@example.org", "secret12");
    PageAnswer login =
        fetchPage(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "secret12"));
    EXPECT_EQ(login.status, 303);
    EXPECT_EQ(login.header("location"), "/user/");
    EXPECT_THAT(login.header("set-cookie"), HasSubstr("; HttpOnly; SameSite=Lax"));
    PageAnswer page = fetchPage(origin_ + login.header("location"), "", login.cookie(), "en");
    EXPECT_EQ(page.status, 200);
    EXPECT_THAT(page.body, HasSubstr("Signed in as tarvo@example.org"));
    EXPECT_THAT(page.body, HasSubstr("You have not registered a score yet."));
    EXPECT_THAT(fetchPage(origin_ + "/leaderboard?period=all").body,
                HasSubstr("Inga resultat ännu."));
}

TEST_F(PortalProgram, AWrongPasswordLeadsToTheReminderWhoseLinkResetsThePassword) {
    createAccount("tarvo@example.org", "secret12");
    PageAnswer wrong =
        fetchPage(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "nope12"));
    EXPECT_EQ(wrong.status, 403);
    EXPECT_THAT(wrong.body, HasSubstr("href=\"/getpass.asp?mail=tarvo%40example.org\""));
    PageAnswer reminder = fetchPage(passwordPageUrl(settings_, "tarvo@example.org"));
    EXPECT_EQ(reminder.status, 200);
    EXPECT_THAT(reminder.body, HasSubstr("value=\"tarvo@example.org\""));
    EXPECT_EQ(fetchPage(origin_ + "/getpass.asp", "mail=tarvo%40example.org").status, 200);
    // Mail 0 was the confirmation from createAccount, so the reminder is mail 1.
    std::string link = mailedLink(1, "/account/reset");
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(sink_.mails()[1].recipients, std::vector<std::string>{"tarvo@example.org"});
    std::string token = link.substr(link.find("token=") + 6);
    // Opening the link shows the form and leaves the token usable. The first post spends it, which
    // is why the same post gets 404 the second time.
    EXPECT_EQ(fetchPage(onServer(link)).status, 200);
    std::string change = "token=" + token + "&password=newpass9&password2=newpass9";
    EXPECT_EQ(fetchPage(origin_ + "/account/reset", change).status, 200);
    EXPECT_EQ(fetchPage(origin_ + "/account/reset", change).status, 404);
    EXPECT_EQ(fetchPage(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "newpass9"))
                  .status,
              303);
}

// The form cookie a page set and the token its form carries.
struct ShownForm {
    std::string cookie;
    std::string token;
};

// Either field stays empty when the page lacks it. The cookie is cut at the first semicolon, which
// leaves the name=value pair that a browser would send back, without the attributes.
ShownForm shownForm(const PageAnswer& page) {
    ShownForm form;
    for (const auto& [name, value] : page.headers) {
        if (name == "set-cookie" && value.starts_with("quenby_form=")) {
            form.cookie = value.substr(0, value.find(';'));
        }
    }
    std::smatch match;
    if (std::regex_search(page.body, match,
                          std::regex("name=\"form_token\" value=\"([0-9a-f]{64})\""))) {
        form.token = match.str(1);
    }
    return form;
}

// A form is accepted when its token field agrees with the form cookie. Each form is tried three
// times with one of the two missing or wrong and must get 403, then once with both. The last try
// uses the same token, so a refusal must not use it up.
TEST_F(PortalProgram, EveryFormCarriesItsTokenAndOneSentWithoutItIsRefusedInBothLanguages) {
    createAccount("tarvo@example.org", "secret12");
    std::string session =
        fetchPage(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "secret12"))
            .cookie();
    ASSERT_THAT(session, StartsWith("quenby_session="));
    const std::string zeros(64, '0');
    struct Form {
        std::string page;
        std::string action;
        std::string fields;
        std::string session;
        // The status once the token is accepted. For the reset form that is 404: its account token
        // of zeros is unknown, and getting that answer instead of 403 proves that the form check
        // was passed.
        long answered;
    };
    // Signing out has to stay last, because every round checks that the session from the start
    // still works. The send-game URL is cut down to its path and query, since the loop puts the
    // origin in front.
    const std::vector<Form> forms = {
        {"/user/", "/user/default.asp", "loginname=tarvo%40example.org&loginpassword=secret12", "",
         303},
        {"/account/new", "/account/new",
         "mail=new%40example.org&password=secret12&password2=secret12", "", 200},
        {"/getpass.asp", "/getpass.asp", "mail=tarvo%40example.org", "", 200},
        {"/account/reset?token=" + zeros, "/account/reset",
         "token=" + zeros + "&password=newpass9&password2=newpass9", "", 404},
        {sendGamePageUrl(settings_, kIdentity, 38, "tarvo@example.org", "friend@example.org")
             .substr(std::string("http://").size() + host_.size()),
         "/sendgamefromgame.asp",
         "computerid=" + std::string(kIdentity) +
             "&gameid=38&from=tarvo%40example.org&to=friend%40example.org",
         "", 200},
        {"/user/", "/user/signout", "", session, 303},
    };
    const std::size_t mailsBefore = sink_.mails().size();
    for (const Form& form : forms) {
        // Counted anew in each round, because the accepted forms of earlier rounds have sent mails
        // of their own.
        const std::size_t mails = sink_.mails().size();
        PageAnswer page = fetchPage(origin_ + form.page, "", form.session);
        ShownForm shown = shownForm(page);
        ASSERT_FALSE(shown.cookie.empty()) << form.page;
        EXPECT_EQ(shown.cookie, "quenby_form=" + shown.token) << form.page;
        EXPECT_THAT(page.body, HasSubstr("action=\"" + form.action + "\"")) << form.page;
        std::string url = origin_ + form.action;
        std::string withToken = form.fields + "&form_token=" + shown.token;
        std::string cookies =
            form.session.empty() ? shown.cookie : form.session + "; " + shown.cookie;
        // Another site's form: the browser sends no form cookie with it.
        PageAnswer foreign = postForm(url, withToken, form.session);
        EXPECT_EQ(foreign.status, 403) << form.action;
        EXPECT_THAT(foreign.body, HasSubstr("Formuläret togs inte emot")) << form.action;
        // The language cookie turns this refusal into English; the one before it had no such
        // cookie and came in Swedish.
        PageAnswer wrong =
            postForm(url, form.fields + "&form_token=" + zeros, "quenby_lang=en; " + cookies);
        EXPECT_EQ(wrong.status, 403) << form.action;
        EXPECT_THAT(wrong.body, HasSubstr("Form not accepted")) << form.action;
        EXPECT_EQ(postForm(url, form.fields, cookies).status, 403) << form.action;
        EXPECT_EQ(sink_.mails().size(), mails) << "a refused form sent no mail";
        EXPECT_THAT(fetchPage(origin_ + "/user/", "", session).body, HasSubstr("tarvo@example.org"))
            << "a refused form ended no session";
        EXPECT_EQ(postForm(url, withToken, cookies).status, form.answered) << form.action;
    }
    EXPECT_EQ(sink_.mails().size(), mailsBefore + 3) << "the account, the reminder, the game";
    // The old session cookie is sent once more and gets the sign-in form, so signing out ended the
    // session on the server and did not just clear the browser's cookie.
    EXPECT_THAT(fetchPage(origin_ + "/user/", "", session).body, HasSubstr("loginpassword"))
        << "signed out";
}

TEST_F(PortalProgram, AnUnknownUserIsSentToTheAccountPage) {
    PageAnswer unknown =
        fetchPage(personalPageUrl(settings_, kIdentity, 38, "new@example.org", "x12345"));
    EXPECT_EQ(unknown.status, 403);
    PageAnswer redirect = fetchPage(redirectPageUrl(settings_, RedirectButton::NewUser));
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("location"), "/account/new");
    PageAnswer form = fetchPage(origin_ + redirect.header("location"));
    EXPECT_EQ(form.status, 200);
    EXPECT_THAT(form.body, HasSubstr("<form method=\"post\" action=\"/account/new\">"));
    // The portal has no page for this button, so the redirect address answers with the not-found
    // page.
    EXPECT_THAT(fetchPage(redirectPageUrl(settings_, RedirectButton::Tarvo)).body,
                HasSubstr("Sidan finns inte"));
}

TEST_F(PortalProgram, SendingTheGameMailsTheFriendThePortalsText) {
    std::string url =
        sendGamePageUrl(settings_, kIdentity, 38, "me@example.org", "friend@example.org");
    PageAnswer ask = fetchPage(url);
    EXPECT_EQ(ask.status, 200);
    EXPECT_THAT(ask.body, HasSubstr("friend@example.org?"));
    // The game's link names its query fields as the form does, so the part after the question mark
    // can be posted unchanged as the confirmation.
    std::string query = url.substr(url.find('?') + 1);
    EXPECT_EQ(fetchPage(origin_ + "/sendgamefromgame.asp", query).status, 200);
    ASSERT_TRUE(sink_.waitForMails(1, 10s));
    testing::ReceivedMail mail = sink_.mails().at(0);
    EXPECT_EQ(mail.from, "noreply@portal.test");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_THAT(mail.body(), HasSubstr("Tipset kommer från me@example.org."));
}

TEST_F(PortalProgram, StopsCleanlyOnSigterm) {
    EXPECT_EQ(fetchPage(origin_ + "/dll/").status, 200);
    // The signal's default action would kill the process without an exit code or a last line of
    // output. Code 0 and the stopped message therefore show that the portal handled it.
    portal_->signal(SIGTERM);
    auto end = portal_->waitFor(20s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_THAT(portal_->standardOutput(), HasSubstr("quenby_portal stopped"));
}

}  // namespace
}  // namespace quenby::portal
