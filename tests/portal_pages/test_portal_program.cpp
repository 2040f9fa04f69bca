#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>

#include "net/web_links.h"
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

struct Answer {
    long status = 0;
    std::string body;
    // Header lines as received, names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;

    std::string header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        return {};
    }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    std::string line(data, size * count);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        static_cast<Answer*>(user)->headers.emplace_back(name, value);
    }
    return size * count;
}

// One request with libcurl, following no redirect, so the test sees each
// answer of the server as the browser would.
Answer fetch(const std::string& url, const std::string& form = {}, const std::string& cookie = {},
             const std::string& language = {}) {
    Answer answer;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    curl_slist* list = nullptr;
    if (!language.empty()) list = curl_slist_append(list, ("Accept-Language: " + language).c_str());
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    if (!cookie.empty()) curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
    if (!form.empty()) curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, form.c_str());
    if (curl_easy_perform(h) == CURLE_OK) {
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    curl_slist_free_all(list);
    return answer;
}

// The real quenby_portal on a port of its own choosing, its mail to the
// tests' SMTP sink; the game's own URL builders make the addresses.
class PortalProgram : public ::testing::Test {
protected:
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
        settings_.portalHost = host_;
        settings_.redirectHost = host_;
    }

    // The path and query of a link the portal mailed, on the real server.
    std::string onServer(const std::string& link) const {
        EXPECT_THAT(link, StartsWith(kPublicUrl));
        return origin_ + link.substr(std::string(kPublicUrl).size());
    }
    std::string mailedLink(std::size_t index, const std::string& path) {
        EXPECT_TRUE(sink_.waitForMails(index + 1, 10s));
        std::vector<testing::ReceivedMail> mails = sink_.mails();
        if (mails.size() <= index) return {};
        std::smatch match;
        std::string body = mails[index].body();
        std::regex pattern(std::string("http://portal\\.test") + path + "\\?token=[0-9a-f]{64}");
        return std::regex_search(body, match, pattern) ? match.str() : std::string();
    }
    static std::string cookieOf(const Answer& answer) {
        std::string value = answer.header("set-cookie");
        return value.substr(0, value.find(';'));
    }
    // Makes a confirmed account through the pages and the mailed link.
    void createAccount(const std::string& address, const std::string& password) {
        std::string form =
            "mail=" + percentEncode(address) + "&password=" + password + "&password2=" + password;
        std::size_t before = sink_.mails().size();
        ASSERT_EQ(fetch(origin_ + "/account/new", form).status, 200);
        std::string link = mailedLink(before, "/account/confirm");
        ASSERT_FALSE(link.empty()) << portal_->standardError();
        ASSERT_EQ(fetch(onServer(link)).status, 200);
    }

    test::TempFolder folder_;
    testing::SmtpSink sink_;
    std::unique_ptr<testing::ChildProcess> portal_;
    std::string host_;
    std::string origin_;
    NetSettings settings_ = NetSettings::defaults();
};

TEST_F(PortalProgram, TheGamesPersonalPageLinkSignsInWithACookieAndLeavesThePasswordBehind) {
    createAccount("tarvo@example.org", "secret12");
    Answer login =
        fetch(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "secret12"));
    EXPECT_EQ(login.status, 303);
    EXPECT_EQ(login.header("location"), "/user/");
    EXPECT_THAT(login.header("set-cookie"), HasSubstr("; HttpOnly; SameSite=Lax"));
    Answer page = fetch(origin_ + login.header("location"), "", cookieOf(login), "en");
    EXPECT_EQ(page.status, 200);
    EXPECT_THAT(page.body, HasSubstr("Signed in as tarvo@example.org"));
    EXPECT_THAT(page.body, HasSubstr("You have not registered a score yet."));
    EXPECT_THAT(fetch(origin_ + "/leaderboard?period=all").body, HasSubstr("Inga resultat ännu."));
}

TEST_F(PortalProgram, AWrongPasswordLeadsToTheReminderWhoseLinkResetsThePassword) {
    createAccount("tarvo@example.org", "secret12");
    Answer wrong = fetch(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "nope12"));
    EXPECT_EQ(wrong.status, 403);
    EXPECT_THAT(wrong.body, HasSubstr("href=\"/getpass.asp?mail=tarvo%40example.org\""));
    Answer reminder = fetch(passwordPageUrl(settings_, "tarvo@example.org"));
    EXPECT_EQ(reminder.status, 200);
    EXPECT_THAT(reminder.body, HasSubstr("value=\"tarvo@example.org\""));
    EXPECT_EQ(fetch(origin_ + "/getpass.asp", "mail=tarvo%40example.org").status, 200);
    std::string link = mailedLink(1, "/account/reset");
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(sink_.mails()[1].recipients, std::vector<std::string>{"tarvo@example.org"});
    std::string token = link.substr(link.find("token=") + 6);
    EXPECT_EQ(fetch(onServer(link)).status, 200);
    std::string change = "token=" + token + "&password=newpass9&password2=newpass9";
    EXPECT_EQ(fetch(origin_ + "/account/reset", change).status, 200);
    EXPECT_EQ(fetch(origin_ + "/account/reset", change).status, 404);
    EXPECT_EQ(
        fetch(personalPageUrl(settings_, kIdentity, 38, "tarvo@example.org", "newpass9")).status,
        303);
}

TEST_F(PortalProgram, AnUnknownUserIsSentToTheAccountPage) {
    Answer unknown = fetch(personalPageUrl(settings_, kIdentity, 38, "new@example.org", "x12345"));
    EXPECT_EQ(unknown.status, 403);
    Answer redirect = fetch(redirectPageUrl(settings_, RedirectButton::NewUser));
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("location"), "/account/new");
    Answer form = fetch(origin_ + redirect.header("location"));
    EXPECT_EQ(form.status, 200);
    EXPECT_THAT(form.body, HasSubstr("<form method=\"post\" action=\"/account/new\">"));
    EXPECT_THAT(fetch(redirectPageUrl(settings_, RedirectButton::Tarvo)).body,
                HasSubstr("Sidan finns inte"));
}

TEST_F(PortalProgram, SendingTheGameMailsTheFriendThePortalsText) {
    std::string url =
        sendGamePageUrl(settings_, kIdentity, 38, "me@example.org", "friend@example.org");
    Answer ask = fetch(url);
    EXPECT_EQ(ask.status, 200);
    EXPECT_THAT(ask.body, HasSubstr("friend@example.org?"));
    std::string query = url.substr(url.find('?') + 1);
    EXPECT_EQ(fetch(origin_ + "/sendgamefromgame.asp", query).status, 200);
    ASSERT_TRUE(sink_.waitForMails(1, 10s));
    testing::ReceivedMail mail = sink_.mails().at(0);
    EXPECT_EQ(mail.from, "noreply@portal.test");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_THAT(mail.body(), HasSubstr("Tipset kommer från me@example.org."));
}

TEST_F(PortalProgram, StopsCleanlyOnSigterm) {
    EXPECT_EQ(fetch(origin_ + "/dll/").status, 200);
    portal_->signal(SIGTERM);
    auto end = portal_->waitFor(20s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_THAT(portal_->standardOutput(), HasSubstr("quenby_portal stopped"));
}

}  // namespace
}  // namespace quenby::portal
