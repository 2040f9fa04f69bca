/*
 * Runs the portal's pages end to end without an HTTP server. Requests are built by hand and given
 * straight to the router, which works on a real SQLite file, while outgoing mail is caught by a
 * local SMTP sink. Tests add players and scores directly through the account and storage layers,
 * then act as a browser would: log in, carry the cookie on, and follow links taken from the caught
 * mails. The clock is fixed, so periods and score ages are exact.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "page_client.h"
#include "portal/accounts.h"
#include "portal/database.h"
#include "portal/pages_routes.h"
#include "portal/storage.h"
#include "support/smtp_sink.h"
#include "support/temp_folder.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Scores and the configured period are given as offsets from this moment.
constexpr std::int64_t kNow = 1798977600;  // 2027-01-03 12:00 UTC
constexpr const char* kIdentity = "33221100-5544-7766-8899-AABBCCDDEEFF";

// The pages on a real SQLite file, their mail to the tests' SMTP sink.
class PageRoutes : public ::testing::Test {
protected:
    // The order matters: the pool must be open before the tables can be migrated, and both must be
    // done before a test touches an account or a score. Each step is an ASSERT, so a failed one
    // stops the set-up and the test body does not run.
    void SetUp() override {
        ASSERT_TRUE(Accounts::initialise());
        std::string error;
        ASSERT_TRUE(pool_.open("sqlite:" + (folder_.path() / "portal.db").string(), 1, error))
            << error;
        ASSERT_TRUE(storage_.migrate(error)) << error;
        // Mail takes the real SMTP path and ends in the sink, where the tests read it.
        config_.smtpRelay = sink_.url();
        config_.mailFrom = "noreply@portal.example";
        config_.publicUrl = "http://portal.example";
        // Low cost settings, as nearly every test hashes or checks several passwords.
        config_.passwordOps = 1;
        config_.passwordMemoryKiB = 64;
        config_.redirects["tarvo"] = "https://www.tarvo.example/";
        config_.downloadUrl = "https://portal.example/quenby.deb";
        // The period runs from one day before the fixed time to one day after it, so a score from
        // five days ago lies outside.
        config_.periods.push_back({"Januari", kNow - 86400, kNow + 86400});
        addPageRoutes(router_, services_);
    }

    // Sends no cookie of its own; a test that needs a session or a language passes the header
    // itself.
    Response get(const std::string& target, NameValues headers = {}) {
        return route("GET", target, "", std::move(headers));
    }
    // A form as the browser that showed it sends it, with its form token.
    Response post(const std::string& target, const std::string& form, NameValues headers = {}) {
        bool cookie = false;
        for (auto& [name, value] : headers) {
            if (name != "Cookie") continue;
            value = cookieWithFormToken(value);
            cookie = true;
        }
        if (!cookie) headers.emplace_back("Cookie", cookieWithFormToken(""));
        return route("POST", target, withFormToken(form), std::move(headers));
    }
    Response route(std::string method, const std::string& target, std::string body,
                   NameValues headers) {
        Request request;
        request.method = std::move(method);
        request.target = target;
        // Without a question mark find gives npos, substr then takes the whole target as the path,
        // and the query stays empty. For "/user/?lang=en" the path is "/user/" and the query
        // "lang=en".
        std::size_t question = target.find('?');
        request.path = percentDecode(target.substr(0, question), false);
        if (question != std::string::npos) request.query = parseQuery(target.substr(question + 1));
        request.headers = std::move(headers);
        request.body = std::move(body);
        // All requests seem to come from one and the same client.
        request.peerAddress = "127.0.0.1";
        return router_.route(request);
    }

    // The account can log in at once, without the mailed link that the account form requires.
    // EXPECT is used because ASSERT cannot return from a function that has a result, so after a
    // failure the test runs on with whatever id came back.
    std::int64_t addPlayer(const std::string& email, const std::string& password) {
        NewAccount account = accounts_.createAccount(email, password, true);
        EXPECT_EQ(account.outcome, Outcome::Done);
        return account.playerId;
    }
    // Stores a report that counts in the ranking. An ASSERT failing here leaves this helper but
    // not the calling test.
    void addScore(std::int64_t player, std::int64_t score, std::int64_t at) {
        ReportRow row;
        row.receivedAt = at;
        row.playerId = player;
        row.userName = "x";
        row.machine = kIdentity;
        row.score = score;
        row.verdict = "genuine";
        row.ranked = true;
        // Built from the three arguments, so reports differ as long as one of these does: player 2
        // with 4500 points at kNow - 100 gives "2:4500:1798977500". Repeating all three repeats
        // the fingerprint.
        row.fingerprint =
            std::to_string(player) + ":" + std::to_string(score) + ":" + std::to_string(at);
        ASSERT_EQ(storage_.storeReport(row), Outcome::Done);
    }
    // Gives the first header of that name, compared with case. A response may set several cookies,
    // which is why sessionOf looks through all of them instead.
    static std::optional<std::string> header(const Response& response, std::string_view name) {
        for (const auto& [key, value] : response.headers) {
            if (key == name) return value;
        }
        return std::nullopt;
    }
    // The "name=value" part of the session cookie a response sets.
    static std::string sessionOf(const Response& response) {
        for (const auto& [key, value] : response.headers) {
            if (key == "Set-Cookie" && value.starts_with("quenby_session=")) {
                return value.substr(0, value.find(';'));
            }
        }
        return {};
    }
    // The link of the mail that follows the given address.
    static std::string linkIn(const testing::ReceivedMail& mail, const std::string& prefix) {
        std::smatch match;
        // The match refers to characters inside this string, so it has to stay alive until
        // match.str() has copied them.
        std::string body = mail.body();
        std::regex pattern(prefix + "[0-9a-f]{64}");
        return std::regex_search(body, match, pattern) ? match.str() : std::string();
    }
    // Logs in the way the game does, with the password in the address. Values are pasted into the
    // query as they are, so the caller must write the "@" as "%40". It also sends showable=1,
    // which gives consent to show the name.
    Response login(const std::string& email, const std::string& password) {
        // The browser the game opened has shown the pages before.
        return get("/user/default.asp?computerid=" + std::string(kIdentity) +
                       "&gameid=38&loginname=" + email + "&loginpassword=" + password +
                       "&showable=1",
                   {{"Cookie", cookieWithFormToken("")}});
    }

    test::TempFolder folder_;
    testing::SmtpSink sink_;
    // Members are built in this order and destroyed in reverse. Storage takes the pool, the
    // accounts take storage and configuration, and the services take all three, so moving one
    // above what it uses would hand over an object not yet built.
    DatabasePool pool_;
    Storage storage_{pool_};
    PortalConfig config_ = PortalConfig::defaults();
    Accounts accounts_{storage_, config_, [] { return kNow; }};
    PortalServices services_{config_, storage_, accounts_, [] { return kNow; }};
    Router router_;
};

// The password arrives in the address, so the answer redirects to a clean one and forbids a
// referrer that could pass the old address on.
TEST_F(PageRoutes, TheGamesLoginSetsASessionAndGoesOnToAnAddressWithoutThePassword) {
    addPlayer("tarvo@example.org", "secret12");
    Response answer = login("tarvo%40example.org", "secret12");
    EXPECT_EQ(answer.status, 303);
    EXPECT_EQ(header(answer, "Location").value_or(""), "/user/");
    EXPECT_EQ(header(answer, "Referrer-Policy").value_or(""), "no-referrer");
    std::string cookie = sessionOf(answer);
    // "quenby_session=" is 15 characters long, followed by a token of 64.
    ASSERT_EQ(cookie.size(), 15u + 64u);
    std::string setCookie;
    for (const auto& [key, value] : answer.headers) {
        if (key == "Set-Cookie") setCookie = value;
    }
    EXPECT_THAT(setCookie, HasSubstr("; HttpOnly; SameSite=Lax"));
    Response page = get("/user/", {{"Cookie", cookie}});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_THAT(page.body, HasSubstr("Inloggad som tarvo@example.org"));
    EXPECT_THAT(page.body, Not(HasSubstr("secret12")));
    // The same page without the cookie must not show anyone as logged in.
    EXPECT_EQ(get("/user/").body.find("Inloggad som"), std::string::npos);
}

// The best score, 4500, is shown large and ranks second behind the other player's 9000, while the
// lower 1200 stays in the history.
TEST_F(PageRoutes, ThePersonalPageShowsBestRankAndHistory) {
    std::int64_t other = addPlayer("first@example.org", "secret12");
    std::int64_t me = addPlayer("tarvo@example.org", "secret12");
    addScore(other, 9000, kNow - 300);
    addScore(me, 1200, kNow - 200);
    addScore(me, 4500, kNow - 100);
    std::string cookie = sessionOf(login("tarvo%40example.org", "secret12"));
    Response page = get("/user/?lang=en", {{"Cookie", cookie}});
    EXPECT_THAT(page.body, HasSubstr("<p class=\"big\">4500</p>"));
    EXPECT_THAT(page.body, HasSubstr("Rank 2 on the high scores"));
    EXPECT_THAT(page.body, HasSubstr("<td class=\"n\">1200</td><td>Accepted</td>"));
}

TEST_F(PageRoutes, AWrongPasswordOrAnUnknownUserGetsTheSameSignInPage) {
    addPlayer("tarvo@example.org", "secret12");
    Response wrong = login("tarvo%40example.org", "wrong123");
    Response unknown = login("nobody%40example.org", "wrong123");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(unknown.status, 403);
    EXPECT_THAT(wrong.body, HasSubstr("Fel e-postadress eller lösenord."));
    EXPECT_THAT(wrong.body, HasSubstr("href=\"/getpass.asp?mail=tarvo%40example.org\""));
    EXPECT_EQ(sessionOf(wrong), "");
    // The page repeats the typed address, so that is swapped before comparing. Any other
    // difference would tell a visitor which addresses have accounts.
    EXPECT_EQ(std::regex_replace(wrong.body, std::regex("tarvo"), "nobody"), unknown.body);
}

// The address is typed with capitals and must come back in lower case, both on the page and as the
// recipient.
TEST_F(PageRoutes, AnAccountIsConfirmedByTheMailedLinkOnce) {
    Response created = post("/account/new",
                            "mail=New%40Example.org&password=secret12&"
                            "password2=secret12");
    EXPECT_EQ(created.status, 200);
    EXPECT_THAT(created.body, HasSubstr("Vi har skickat ett mejl till new@example.org."));
    ASSERT_TRUE(sink_.waitForMails(1, std::chrono::seconds(5)));
    testing::ReceivedMail mail = sink_.mails().at(0);
    EXPECT_EQ(mail.from, "noreply@portal.example");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"new@example.org"});
    std::string link = linkIn(mail, "http://portal\\.example/account/confirm\\?token=");
    ASSERT_FALSE(link.empty()) << mail.body();
    // The right password is refused until the link has been opened.
    EXPECT_EQ(login("new%40example.org", "secret12").status, 403);
    // The router takes a target without scheme and host, so those are cut from the mailed link.
    std::string path = link.substr(std::string("http://portal.example").size());
    EXPECT_EQ(get(path).status, 200);
    // The first visit used the token up, so the same link is now unknown.
    EXPECT_EQ(get(path).status, 404);
    EXPECT_EQ(login("new%40example.org", "secret12").status, 303);
}

TEST_F(PageRoutes, TheAccountFormSaysWhatIsWrongAndAnExistingAddressGetsNoMail) {
    // Each of these forms breaks one rule: the address, the repeated password, then the length,
    // where "abc" has 3 of the 6 characters needed.
    EXPECT_THAT(post("/account/new", "mail=nope&password=secret12&password2=secret12").body,
                HasSubstr("Skriv en giltig e-postadress."));
    EXPECT_THAT(post("/account/new", "mail=a%40example.org&password=secret12&password2=x").body,
                HasSubstr("Lösenorden är inte lika."));
    EXPECT_THAT(post("/account/new", "mail=a%40example.org&password=abc&password2=abc").body,
                HasSubstr("Lösenordet ska ha 6"));
    addPlayer("taken@example.org", "secret12");
    // The answer reads just as it would for a new address, so the form does not give away that the
    // account exists.
    Response again = post("/account/new",
                          "mail=taken%40example.org&password=other123&"
                          "password2=other123");
    EXPECT_THAT(again.body, HasSubstr("Vi har skickat ett mejl till taken@example.org."));
    // Waits the full 300 ms for a mail that must not come; this covers the three faulty forms
    // above as well.
    EXPECT_FALSE(sink_.waitForMails(1, std::chrono::milliseconds(300)));
    // The attempt with another password must leave the existing one in force.
    EXPECT_EQ(login("taken%40example.org", "secret12").status, 303);
}

TEST_F(PageRoutes, TheReminderMailsASingleUseResetLinkAndSaysTheSameForAnyAddress) {
    addPlayer("tarvo@example.org", "secret12");
    Response form = get("/getpass.asp?mail=tarvo%40example.org");
    EXPECT_THAT(form.body, HasSubstr("value=\"tarvo@example.org\""));
    Response known = post("/getpass.asp", "mail=tarvo%40example.org");
    Response unknown = post("/getpass.asp", "mail=nobody%40example.org");
    EXPECT_EQ(known.status, 200);
    // Whole pages are compared, so the answer may not repeat the address or hint at whether it is
    // known.
    EXPECT_EQ(known.body, unknown.body);
    ASSERT_TRUE(sink_.waitForMails(1, std::chrono::seconds(5)));
    // Two requests were made but one mail is expected, the one to the known address.
    EXPECT_FALSE(sink_.waitForMails(2, std::chrono::milliseconds(300)));
    std::string link =
        linkIn(sink_.mails().at(0), "http://portal\\.example/account/reset\\?token=");
    ASSERT_FALSE(link.empty());
    // The link's first equals sign is the one after "token", so the rest is the token itself.
    std::string token = link.substr(link.find('=') + 1);
    // Opening the link shows a form that carries the token and does not use it up; the change
    // posted afterwards still works.
    EXPECT_THAT(get("/account/reset?token=" + token).body,
                HasSubstr("name=\"token\" value=\"" + token + "\""));
    std::string change = "token=" + token + "&password=newpass9&password2=newpass9";
    EXPECT_EQ(post("/account/reset", change).status, 200);
    // A token changes the password once. The old password must then fail and the new one work.
    EXPECT_EQ(post("/account/reset", change).status, 404);
    EXPECT_EQ(login("tarvo%40example.org", "secret12").status, 403);
    EXPECT_EQ(login("tarvo%40example.org", "newpass9").status, 303);
}

// Opening the address just asks for confirmation, as the empty sink shows, and a mail leaves only
// on the posted form. The same string serves as query and as form body.
TEST_F(PageRoutes, SendTheGameAsksThenMailsTheFriendFromThePortal) {
    std::string query = "computerid=" + std::string(kIdentity) +
                        "&gameid=38&from=me%40example.org&to=friend%40example.org";
    Response ask = get("/sendgamefromgame.asp?" + query);
    EXPECT_EQ(ask.status, 200);
    EXPECT_THAT(ask.body, HasSubstr("friend@example.org?"));
    EXPECT_TRUE(sink_.mails().empty());
    Response sent = post("/sendgamefromgame.asp", query);
    EXPECT_EQ(sent.status, 200);
    ASSERT_TRUE(sink_.waitForMails(1, std::chrono::seconds(5)));
    testing::ReceivedMail mail = sink_.mails().at(0);
    EXPECT_EQ(mail.from, "noreply@portal.example");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_THAT(mail.body(), HasSubstr("\nhttps://portal.example/quenby.deb\n"));
    EXPECT_EQ(post("/sendgamefromgame.asp", query).status, 200);
    // The third post in a row is refused with 429 after two that went through, so an extra send
    // added above would shift this count.
    EXPECT_EQ(post("/sendgamefromgame.asp", query).status, 429);
    EXPECT_EQ(get("/sendgamefromgame.asp?gameid=38&from=x&to=y").status, 400);
}

// The "tarvo" target comes from the configuration in SetUp, while "new_user" leads to the portal's
// own account page. An unknown button gets the same 404 status as an unknown path.
TEST_F(PageRoutes, EachRedirectButtonGoesToItsTargetAndAnUnknownOneIsNotFound) {
    Response tarvo = get("/redirect.asp?gameid=38&button=tarvo");
    EXPECT_EQ(tarvo.status, 302);
    EXPECT_EQ(header(tarvo, "Location").value_or(""), "https://www.tarvo.example/");
    EXPECT_EQ(header(get("/redirect.asp?gameid=38&button=new_user"), "Location").value_or(""),
              "/account/new");
    Response unknown = get("/redirect.asp?gameid=38&button=nothing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_THAT(unknown.body, HasSubstr("Sidan finns inte"));
    EXPECT_EQ(get("/no/such/page").status, 404);
}

// Both accounts are made alike, but only the second logs in, and the login's showable=1 is what
// lets its name appear. The first stays masked as "s***".
TEST_F(PageRoutes, TheLeaderboardsMaskNamesWithoutConsentAndMarkTheOwnLine) {
    std::int64_t shy = addPlayer("shy.player@example.org", "secret12");
    std::int64_t me = addPlayer("tarvo@example.org", "secret12");
    addScore(shy, 9000, kNow - 5 * 86400);
    addScore(me, 4500, kNow - 100);
    std::string cookie = sessionOf(login("tarvo%40example.org", "secret12"));
    Response all = get("/leaderboard?period=all", {{"Cookie", cookie}});
    EXPECT_THAT(all.body, HasSubstr("<td>s***</td><td class=\"n\">9000</td>"));
    EXPECT_THAT(all.body, Not(HasSubstr("shy.player")));
    EXPECT_THAT(all.body, HasSubstr("<tr class=\"own\"><td class=\"n\">2</td><td>tarvo</td>"));
    // The 9000 points are five days old and outside the one-day margin of the period, so the
    // player ranked second overall is first here.
    Response period = get("/leaderboard?period=current");
    EXPECT_THAT(period.body, HasSubstr("<h1>Topplista: Januari</h1>"));
    EXPECT_THAT(period.body, HasSubstr("<td class=\"n\">1</td><td>tarvo</td>"));
    EXPECT_THAT(period.body, Not(HasSubstr("9000")));
}

// A browser that sends just "en-GB" must get English too, so the region part may not prevent the
// match.
TEST_F(PageRoutes, TheLanguageFollowsTheBrowserAndAChoiceIsKept) {
    EXPECT_THAT(get("/dll/", {{"Accept-Language", "en-GB,en;q=0.8"}}).body,
                HasSubstr("<pre>sudo apt install libcurl4</pre>"));
    EXPECT_THAT(get("/dll/", {{"Accept-Language", "en-GB"}}).body,
                HasSubstr("The game cannot reach the Internet"));
    Response chosen = get("/leaderboard?period=all&lang=en");
    // A language picked in the address is kept in a cookie for 31536000 seconds, which is 365
    // days; the next request shows that the cookie alone is enough.
    EXPECT_EQ(header(chosen, "Set-Cookie").value_or(""),
              "quenby_lang=en; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax");
    EXPECT_THAT(get("/dll/", {{"Cookie", "quenby_lang=en"}}).body, HasSubstr("<html lang=\"en\">"));
    EXPECT_THAT(get("/version.asp?gameid=3").body, HasSubstr("(version 3)"));
}

}  // namespace
}  // namespace quenby::portal
