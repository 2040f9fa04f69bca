// Attacks end to end over HTTP on both back ends: SQL and HTML in every
// field, password guessing, send-the-game as a mail cannon, and the session
// cookie.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "fault_fixture.h"
#include "net/web_links.h"
#include "raw_connection.h"
#include "report_body.h"
#include "support/smtp_sink.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;
using quenby::testing::ChildProcess;

constexpr const char* kIdentity = "33221100-5544-7766-8899-AABBCCDDEEFF";
constexpr const char* kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

// The value of the first header of that name in an answer's head, or "".
std::string headerValue(const std::string& head, const std::string& name) {
    // The leading line break keeps the name from matching at the end of a longer header name, and
    // the value stops at the carriage return. The name enters the pattern unescaped, so it must
    // hold no special regex characters.
    std::regex pattern("\r\n" + name + ": ([^\r]*)", std::regex::icase);
    std::smatch match;
    return std::regex_search(head, match, pattern) ? match.str(1) : std::string();
}

// Nanoseconds of CPU every thread of the process has used so far.
std::int64_t cpuNanoseconds(pid_t pid) {
    // Linux lists each living thread under task, and the first number in its schedstat is its time
    // on a CPU. A thread that has ended drops out of the sum, so use differences over a stretch in
    // which the threads stay alive.
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t onCpu = 0;
        if (stat >> onCpu) total += onCpu;
    }
    return total;
}

// Returns -1 for a failed query or no row, a value no COUNT can give, so a dropped table shows up
// as a mismatch.
std::int64_t scalar(DatabasePool& pool, const std::string& sql) {
    auto db = pool.lease();
    SqlResult result = db->run(sql, {});
    return result.ok && !result.rows.empty() ? result.rows[0].integer(0) : -1;
}

// Runs the program on the migrated database with its mail going to sink, and speaks to it over
// HTTP. A test must call start before its first request. Members are destroyed in reverse order,
// so portal goes before the output folder and the sink.
class AttackTest : public PortalBackendFaultTest {
protected:
    void start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> more = {"--smtp-relay", sink.url(), "--mail-from",
                                         "noreply@portal.test"};
        more.insert(more.end(), extra.begin(), extra.end());
        port = launchPortal(portalArguments(database.url, more), output.path(), portal);
        ASSERT_NE(port, 0) << portal->standardError();
    }
    std::optional<RawAnswer> get(const std::string& path, const std::string& headers = {}) {
        return rawRequest(port, "GET", path, {}, headers);
    }
    // A form as the browser that showed it sends it: the form cookie and the
    // form's hidden field hold the same token.
    std::optional<RawAnswer> postForm(const std::string& path, const std::string& form,
                                      std::string headers = {}) {
        // The server has not issued this token; what counts is that cookie and field agree. It has
        // the 64 hex digits of the tokens in the portal's own pages.
        const std::string token(64, 'c');
        std::size_t cookie = headers.find("Cookie: ");
        if (cookie == std::string::npos) {
            headers += "Cookie: quenby_form=" + token + "\r\n";
        } else {
            // 8 is the length of "Cookie: ". The form cookie goes in front of those already there,
            // so the request keeps one Cookie line: "Cookie: a=1" becomes "Cookie:
            // quenby_form=ccc...; a=1".
            headers.insert(cookie + 8, "quenby_form=" + token + "; ");
        }
        return rawRequest(port, "POST", path, form + "&form_token=" + token,
                          std::string(kForm) + headers);
    }
    // Signs in through the personal page's form; the session cookie's value.
    std::string signIn(const std::string& email, const std::string& password) {
        auto answer = postForm("/user/default.asp",
                               "loginname=" + percentEncode(email) + "&loginpassword=" + password);
        // A good sign-in answers with a redirect, 303; everything else gives an empty string,
        // which callers must check. The password goes in unencoded, so keep it to plain letters
        // and digits.
        if (!answer || answer->status != 303) return {};
        std::string cookie = headerValue(answer->head, "Set-Cookie");
        std::smatch match;
        return std::regex_search(cookie, match, std::regex("^quenby_session=([^;]*)"))
                   ? match.str(1)
                   : std::string();
    }

    quenby::testing::SmtpSink sink;
    quenby::test::TempFolder output;
    std::unique_ptr<ChildProcess> portal;
    std::uint16_t port = 0;
};

// Follows hostile text from the forms and the report into the database and out through pages and
// JSON. Stored values must equal the input, since escaping belongs to each output, and the row
// counts at the end show that no statement hidden in the text ran.
TEST_P(AttackTest, SqlAndHtmlInEveryFieldAreStoredAsTextShownEscapedAndNeverRun) {
    // The single quote would end an SQL string, the double quote an HTML attribute, and the tag
    // would run in a page.
    const std::string name = "o'b\";--<script>x</script>";
    const std::string email = name + "@example.org";
    const std::string system = "'); DROP TABLE reports; --<img src=x onerror=alert(1)>";
    const std::string machine = "');DELETE FROM players;--<i>";
    start();
    // The account form refuses an address that could reach into a mail, and
    // shows it back escaped.
    auto refused = postForm(
        "/account/new", "mail=" + percentEncode(email) + "&password=secret12&password2=secret12");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body.find("<script>x"), std::string::npos);
    // Finding the escaped form proves that the address really was shown; without this, an empty
    // page would pass the check above.
    EXPECT_NE(refused->body.find("o&#39;b&quot;;--&lt;script&gt;x&lt;/script&gt;"),
              std::string::npos)
        << refused->body;
    // One it takes is stored as it was typed (in lower case) and confirmed by
    // its mailed link.
    const std::string sqlish = "x'OR'1'='1'--{y}@example.org";
    ASSERT_EQ(postForm("/account/new",
                       "mail=" + percentEncode(sqlish) + "&password=secret12&password2=secret12")
                  ->status,
              200);
    ASSERT_TRUE(sink.waitForMails(1, 10s));
    std::smatch link;
    const std::string mailBody = sink.mails()[0].body();
    // The link is taken as path and query only, so get can ask this server for it whatever host
    // the mail names.
    ASSERT_TRUE(
        std::regex_search(mailBody, link, std::regex("/account/confirm\\?token=[0-9a-f]+")));
    ASSERT_EQ(get(link.str())->status, 200);
    auto taken = database.storage.playerByEmail("x'or'1'='1'--{y}@example.org");
    ASSERT_TRUE(taken && *taken);
    EXPECT_TRUE((*taken)->confirmed);
    // The most hostile name, as an operator's admin command would add it.
    Accounts accounts{database.storage, config, [] { return std::int64_t(std::time(nullptr)); }};
    // Made through Accounts directly, because the web form has just refused this address.
    ASSERT_EQ(accounts.createAccount(email, "secret12", true).outcome, Outcome::Done);
    auto player = database.storage.playerByEmail(email);
    ASSERT_TRUE(player && *player);
    EXPECT_EQ((*player)->email, email);
    ASSERT_TRUE(database.storage.setShowable((*player)->id, true));

    std::string body = clientBody({.userName = email});
    // f7 comes back as systemText and fc as machine in the stored row below.
    body = withField(withField(body, "f7", system), "fc", machine);
    auto answer = postReport(port, body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "0\n1");
    auto stored = database.storage.playerReports((*player)->id, 10);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].row.userName, email);
    EXPECT_EQ((*stored)[0].row.systemText, system);
    EXPECT_EQ((*stored)[0].row.machine, machine);

    // Public lists, the API and the personal page show the name as text.
    for (const char* page : {"/leaderboard?period=all", "/"}) {
        auto shown = get(page);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->status, 200);
        EXPECT_EQ(shown->body.find("<script>x"), std::string::npos) << page;
        EXPECT_NE(shown->body.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos)
            << page << shown->body;
    }
    auto api = get("/api/leaderboard?period=all");
    ASSERT_TRUE(api);
    EXPECT_NE(api->body.find(R"("name":"o'b\";--\u003cscript\u003ex\u003c/script\u003e")"),
              std::string::npos)
        << api->body;
    EXPECT_EQ(headerValue(api->head, "Content-Type").find("application/json"), 0u);
    const std::string session = signIn(email, "secret12");
    ASSERT_FALSE(session.empty());
    auto personal = get("/user/?lang=en", "Cookie: quenby_session=" + session + "\r\n");
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->body.find("<script>x"), std::string::npos);
    EXPECT_NE(personal->body.find("o&#39;b&quot;;--&lt;script&gt;"), std::string::npos)
        << personal->body;

    // Query values that would end a statement or a tag.
    for (const char* path :
         {"/api/leaderboard?period=all'%20OR%201=1--",
          "/api/leaderboard?top=5;DROP%20TABLE%20players",
          "/api/leaderboard?period=name&name=%27%3B%20DELETE%20FROM%20reports%3B--",
          "/leaderboard?period=%3Cscript%3Ealert(1)%3C/script%3E",
          "/getpass.asp?mail=%3Cscript%3Ealert(1)%3C/script%3E%40x.org",
          "/redirect.asp?gameid=38&button=%27%3Cscript%3E"}) {
        auto reply = get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_LT(reply->status, 500) << path;
        EXPECT_EQ(reply->body.find("<script>alert"), std::string::npos) << path;
    }
    // Two players: the address confirmed by mail and the hostile one; the refused form made none.
    // A DELETE that ran would give 0 here and a DROP -1.
    EXPECT_EQ(scalar(database.pool, "SELECT COUNT(*) FROM players"), 2);
    EXPECT_EQ(scalar(database.pool, "SELECT COUNT(*) FROM reports"), 1);
}

TEST_P(AttackTest, OverTheGuessLimitNoPasswordIsCheckedAndThePlayerGetsInAfterTheWindow) {
    // A real password's cost, so that a check shows in the server's CPU time.
    config.passwordOps = 2;
    config.passwordMemoryKiB = 16 * 1024;
    // Must follow the two cost settings, because the account is created with config.
    addPlayers(database.storage, 1);
    start({"--password-ops", "2", "--password-memory-kib", "16384", "--wrong-password-window-s",
           "3"});
    auto send = [&](const std::string& password, std::uint32_t total) {
        auto answer = postReport(
            port,
            clientBody({.userName = playerEmail(0), .password = password, .totalPlayMs = total}));
        return answer ? answer->body : std::string("none");
    };
    // The answers of one try, from the start of a window; a try that ran
    // into the next window (a busy machine) is made again in that one.
    struct Try {
        std::vector<std::string> answers;
        std::int64_t checked = 0;
        std::int64_t refused = 0;
    };
    // One try gives 32 answers: the right password, ten wrong ones that are checked, twenty more
    // that are refused, and the right one again, refused too. CPU time is read around the last two
    // groups, leaving out the first report.
    auto attempt = [&](std::uint32_t total) {
        Try t;
        t.answers.push_back(send("secret12", total));
        const std::int64_t beforeWrong = cpuNanoseconds(portal->pid());
        for (int i = 0; i < 10; ++i) t.answers.push_back(send("wrong" + std::to_string(i), total));
        t.checked = cpuNanoseconds(portal->pid()) - beforeWrong;
        const std::int64_t beforeRefused = cpuNanoseconds(portal->pid());
        for (int i = 0; i < 20; ++i) t.answers.push_back(send("guess" + std::to_string(i), total));
        // Not even the right password, though this process has seen it.
        t.answers.push_back(send("secret12", total + 1));
        t.refused = cpuNanoseconds(portal->pid()) - beforeRefused;
        return t;
    };
    Try done;
    std::time_t window = std::time(nullptr) / 3;
    // Each round waits for a new three-second window and has to finish inside it. The total
    // changes per round, 300000, 301000, 302000, so that a repeated try sends a new report and not
    // one already stored.
    for (std::uint32_t round = 0; round < 3; ++round) {
        while (std::time(nullptr) / 3 == window) std::this_thread::sleep_for(10ms);
        window = std::time(nullptr) / 3;
        done = attempt(300000 + 1000 * round);
        if (std::time(nullptr) / 3 == window) break;
    }
    ASSERT_EQ(std::time(nullptr) / 3, window) << "every try ran into the next window";
    std::vector<std::string> expected(32, "6\n1");
    expected[0] = "0\n1";
    std::fill(expected.begin() + 1, expected.begin() + 11, "3\n1");
    EXPECT_EQ(done.answers, expected);
    std::cout << "server CPU: " << done.checked / 10000 << " us per checked guess, "
              << done.refused / 21000 << " us per refused one\n";
    // All 21 refusals together must cost less than the average single check: if the ten checks
    // took 400 ms, the limit is 40 ms.
    EXPECT_LT(done.refused, done.checked / 10) << "21 refused guesses cost more than one check";
    while (std::time(nullptr) / 3 == window) std::this_thread::sleep_for(10ms);
    // No try has used this total (they end at 302001), so the report is a new one and the answer
    // turns on the window.
    EXPECT_EQ(send("secret12", 310000), "0\n1");
}

TEST_P(AttackTest, SendTheGameKeepsItsLimitsAndMailsOnlyThePortalsText) {
    // Each step from a client of its own, named by the proxy in front.
    start({"--trusted-proxy", "127.0.0.1"});
    // Subject, body and message are extra fields whose text must not reach the mail. A missing
    // answer counts as status 0.
    auto sendGame = [&](int client, const std::string& machine, const std::string& from,
                        const std::string& to) {
        auto answer = postForm("/sendgamefromgame.asp",
                               "computerid=" + machine + "&gameid=38&from=" + percentEncode(from) +
                                   "&to=" + percentEncode(to) +
                                   "&subject=WIN+MONEY&body=Buy+pills+now&message=Buy+pills+now",
                               "X-Forwarded-For: 203.0.113." + std::to_string(client) + "\r\n");
        return answer ? answer->status : 0;
    };
    auto machine = [](int i) {
        return "33221100-5544-7766-8899-AABBCCDD" + std::to_string(1000 + i);
    };
    struct Step {
        const char* what;
        int attempts;
        int sent;
    };
    const Step steps[] = {
        {"one machine and sender to many recipients: ten a day", 14, 10},
        {"many machines and senders to one recipient: two a day", 6, 2},
        {"a new machine, sender and recipient each time: twenty an hour", 25, 20},
    };
    int made = 0;
    for (int step = 0; step < 3; ++step) {
        int sent = 0;
        for (int i = 0; i < steps[step].attempts; ++i) {
            // Counts on through the steps, so that later senders, recipients and machines are new:
            // 1 to 14, then 15 to 20, then 21 to 45. One that came back could run into the limit
            // of an earlier step.
            ++made;
            const std::string from =
                step == 0 ? "me@example.org" : "s" + std::to_string(made) + "@example.org";
            const std::string to =
                step == 1 ? "target@example.org" : "r" + std::to_string(made) + "@example.org";
            int status = sendGame(step + 1, step == 0 ? machine(0) : machine(made), from, to);
            EXPECT_TRUE(status == 200 || status == 429) << status;
            sent += status == 200 ? 1 : 0;
        }
        EXPECT_EQ(sent, steps[step].sent) << steps[step].what;
    }
    // A header smuggled into an address is refused.
    EXPECT_EQ(
        sendGame(4, machine(99), "me2@example.org\r\nBcc: v@example.org", "friend@example.org"),
        400);
    // The steps let through 10 + 2 + 20 mails. The short sleep that follows leaves time for a
    // surplus mail to arrive before the count is checked.
    ASSERT_TRUE(sink.waitForMails(32, 10s));
    std::this_thread::sleep_for(200ms);
    const auto mails = sink.mails();
    ASSERT_EQ(mails.size(), 32u);
    const std::string firstBody = mails[0].body();
    for (const auto& mail : mails) {
        EXPECT_EQ(mail.from, "noreply@portal.test");
        ASSERT_EQ(mail.recipients.size(), 1u);
        EXPECT_NE(mail.recipients[0], "v@example.org");
        EXPECT_EQ(mail.data.find("WIN MONEY"), std::string::npos);
        EXPECT_EQ(mail.data.find("Buy pills"), std::string::npos);
        EXPECT_EQ(mail.data.find("Bcc"), std::string::npos);
        EXPECT_EQ(mail.header("Subject"), mails[0].header("Subject"));
    }
    // The ten of one sender are one text, the friend's address apart.
    for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(mails[i].body(), firstBody);
}

TEST_P(AttackTest, SessionCookiesAreHttpOnlyUnguessableGuardedAcrossSitesAndEndOnLogout) {
    addPlayers(database.storage, 1);
    start();
    auto login = postForm("/user/default.asp",
                          "loginname=" + percentEncode(playerEmail(0)) + "&loginpassword=secret12");
    ASSERT_TRUE(login);
    // regex_match needs the whole header to fit, so an added, lost or reordered attribute fails.
    EXPECT_TRUE(std::regex_match(headerValue(login->head, "Set-Cookie"),
                                 std::regex("quenby_session=[0-9a-f]{64}; Path=/; Max-Age=[0-9]+; "
                                            "HttpOnly; SameSite=Lax")))
        << login->head;
    std::set<std::string> tokens;
    for (int i = 0; i < 50; ++i) tokens.insert(signIn(playerEmail(0), "secret12"));
    EXPECT_EQ(tokens.size(), 50u);
    EXPECT_EQ(tokens.count(""), 0u);
    // 32 random bytes each: no two share even their first four.
    std::set<std::string> prefixes;
    // Eight hex digits are four bytes. Among 50 random tokens there are 1225 pairs, and with 2^32
    // possible values a chance match comes about once in 3.5 million runs.
    for (const std::string& token : tokens) prefixes.insert(token.substr(0, 8));
    EXPECT_EQ(prefixes.size(), 50u);

    // The first and last of a sorted set of 50 are different sessions; the last one is used below
    // to show that signing out ends just one.
    const std::string token = *tokens.begin();
    const std::string cookie = "Cookie: quenby_session=" + token + "\r\n";
    const std::string signedIn = "Inloggad som " + playerEmail(0);
    // The personal page's sign-out form carries a token its own cookie
    // holds; the same form sent from another site carries none and is
    // refused, the session left open.
    auto page = get("/user/", cookie);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(signedIn), std::string::npos);
    std::smatch field;
    ASSERT_TRUE(std::regex_search(page->body, field,
                                  std::regex("name=\"form_token\" value=\"([0-9a-f]{64})\"")))
        << page->body;
    // The cookie set with the page must hold the very token found in its form.
    EXPECT_NE(
        page->head.find("quenby_form=" + field.str(1) + "; Path=/; HttpOnly; SameSite=Strict"),
        std::string::npos)
        << page->head;
    // Sends the session cookie, but neither the form cookie nor the hidden field.
    auto crossSite = rawRequest(port, "POST", "/user/signout", "", std::string(kForm) + cookie);
    ASSERT_TRUE(crossSite);
    EXPECT_EQ(crossSite->status, 403);
    EXPECT_NE(get("/user/", cookie)->body.find(signedIn), std::string::npos);
    auto out = postForm("/user/signout", "", cookie);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 303);
    EXPECT_NE(headerValue(out->head, "Set-Cookie").find("quenby_session=; "), std::string::npos);
    // The cookie is sent again although the answer above emptied it: the server itself must have
    // ended the session, not just asked the browser to forget it.
    EXPECT_EQ(get("/user/", cookie)->body.find(signedIn), std::string::npos)
        << "the old cookie still opens the page";
    EXPECT_NE(
        get("/user/", "Cookie: quenby_session=" + *tokens.rbegin() + "\r\n")->body.find(signedIn),
        std::string::npos)
        << "another session ended with it";
    // Has the length and hex digits of a real token, so its shape alone gives no ground for
    // refusal.
    const std::string forged = "Cookie: quenby_session=" + std::string(64, 'a') + "\r\n";
    EXPECT_EQ(get("/user/", forged)->body.find(signedIn), std::string::npos);
}

// Runs each TEST_P once per back end; the value reaches SetUp through GetParam, and backendName
// forms the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, AttackTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
