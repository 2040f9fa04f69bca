/*
 * Builds the portal's pages straight from view data, with no server, and looks for the pieces of
 * HTML that matter. Each test makes a PageContext with swedish() or english(), passes it to a page
 * function together with a view or a few values, and searches the returned string. Values that
 * come from users are given markup characters in several tests, to show that they reach the page
 * as text. No state is shared between the tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "portal/pages.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The path is the page's own address with its query; the frame builds the link to the other
// language from it.
PageContext swedish(std::string path = "/leaderboard?period=all") {
    return {Language::Swedish, std::move(path)};
}

PageContext english(std::string path = "/leaderboard?period=all") {
    return {Language::English, std::move(path)};
}

// The language is added with "?" when the path has no query and with "&" when it has one: "/user/"
// becomes "/user/?lang=en", while "/leaderboard?period=all" gets "&lang=sv", written as "&amp;"
// because it stands inside an attribute.
TEST(PageFrame, NamesItsLanguageAndLinksToTheOther) {
    std::string sv = notFoundPage(swedish("/user/"));
    EXPECT_THAT(sv, HasSubstr("<html lang=\"sv\">"));
    EXPECT_THAT(sv, HasSubstr("<a href=\"/user/?lang=en\">In English</a>"));
    std::string en = notFoundPage(english("/leaderboard?period=all"));
    EXPECT_THAT(en, HasSubstr("<html lang=\"en\">"));
    EXPECT_THAT(en, HasSubstr("<a href=\"/leaderboard?period=all&amp;lang=sv\">På svenska</a>"));
}

TEST(PageFrame, NeedsNoScript) {
    LeaderboardView view;
    view.lines = {{1, "a", 10, false, 0, false}};
    for (const std::string& page : {leaderboardPage(swedish(), view), internetHelpPage(english()),
                                    accountPage(swedish(), "", FormProblem::None, {})}) {
        EXPECT_THAT(page, Not(HasSubstr("<script")));
    }
}

TEST(TimeText, IsUtcToTheMinute) {
    EXPECT_EQ(formatTime(0), "1970-01-01 00:00 UTC");
    // 1798943460 is 20821 whole days plus 9060 seconds, and 9060 seconds are 2 hours and 31
    // minutes.
    EXPECT_EQ(formatTime(1798943460), "2027-01-03 02:31 UTC");
}

TEST(LeaderboardPage, ShowsEachLineEscapedWithTheOwnLineMarked) {
    LeaderboardView view;
    // The fields of a line are rank, name, score, the proved mark, the time and the own-line mark.
    // The first line is proved but not the viewer's own, the second the other way round, so a
    // mix-up of the two flags would show.
    view.lines = {{1, "<img src=x onerror=alert(1)>", 5400, true, 1798943460, false},
                  {2, "tarvo", 3200, false, 1798943460, true}};
    std::string page = leaderboardPage(english(), view);
    EXPECT_THAT(page, HasSubstr("<title>All-time high scores - Quenby Cruise (Tarvo Edition)"));
    EXPECT_THAT(page, HasSubstr("&lt;img src=x onerror=alert(1)&gt; <small>(proved)</small>"));
    // The search covers the whole page, so an image added to the page frame would fail here as
    // well.
    EXPECT_THAT(page, Not(HasSubstr("<img")));
    EXPECT_THAT(page, HasSubstr("<tr class=\"own\"><td class=\"n\">2</td><td>tarvo</td>"
                                "<td class=\"n\">3200</td><td>2027-01-03 02:31 UTC</td></tr>"));
}

// A view starts out as the all-time list. With allTime false, an empty periodName means that no
// period is running, and a name that is set goes into the heading, escaped.
TEST(LeaderboardPage, SaysWhenThereIsNoScoreOrNoPeriod) {
    LeaderboardView empty;
    EXPECT_THAT(leaderboardPage(swedish(), empty), HasSubstr("Inga resultat ännu."));
    LeaderboardView noPeriod;
    noPeriod.allTime = false;
    EXPECT_THAT(leaderboardPage(english(), noPeriod),
                HasSubstr("No competition period is running"));
    LeaderboardView period;
    period.allTime = false;
    period.periodName = "Vecka <1>";
    EXPECT_THAT(leaderboardPage(swedish(), period),
                HasSubstr("<h1>Topplista: Vecka &lt;1&gt;</h1>"));
}

TEST(PersonalPage, ShowsBestRankAndHistoryWithTheirStatus) {
    PersonalView view;
    view.address = "tarvo@example.org";
    view.best = 5400;
    view.rank = 3;
    // The three entries cover the ranked, review and rejected states. The score of -20 shows that
    // a negative result keeps its sign in the table.
    view.history = {{1798943460, 5400, ScoreStatus::Ranked},
                    {1798943400, 900, ScoreStatus::Review},
                    {1798943300, -20, ScoreStatus::Rejected}};
    std::string sv = personalPage(swedish("/user/"), view);
    EXPECT_THAT(sv, HasSubstr("Inloggad som tarvo@example.org"));
    EXPECT_THAT(sv, HasSubstr("<p class=\"big\">5400</p>"));
    EXPECT_THAT(sv, HasSubstr("Plats 3 i topplistan"));
    EXPECT_THAT(sv, HasSubstr("<td class=\"n\">900</td><td>Granskas</td>"));
    EXPECT_THAT(sv, HasSubstr("<td class=\"n\">-20</td><td>Ej godkänt</td>"));
    EXPECT_THAT(sv, HasSubstr("<form method=\"post\" action=\"/user/signout\">"));
    // A view with nothing but an address stands for a new account: without a best score or a rank
    // the page says so, and the empty history gets its own text.
    PersonalView fresh;
    fresh.address = "new@example.org";
    std::string en = personalPage(english("/user/"), fresh);
    EXPECT_THAT(en, HasSubstr("Not on the high scores yet."));
    EXPECT_THAT(en, HasSubstr("You have not registered a score yet."));
}

TEST(SignInPage, PostsTheLoginAndLinksReminderAndAccount) {
    std::string page =
        signInPage(swedish("/user/"), "a\"b@example.org", SignInProblem::LoginFailed);
    EXPECT_THAT(page, HasSubstr("Fel e-postadress eller lösenord."));
    EXPECT_THAT(page, HasSubstr("<form method=\"post\" action=\"/user/default.asp\">"));
    // The typed address comes back in two encodings. In the input's value the quote becomes
    // "&quot;", but in the reminder link it is part of a query, so it becomes "%22" and the at
    // sign "%40".
    EXPECT_THAT(page, HasSubstr("value=\"a&quot;b@example.org\""));
    EXPECT_THAT(page, HasSubstr("href=\"/getpass.asp?mail=a%22b%40example.org\""));
    EXPECT_THAT(page, HasSubstr("href=\"/redirect.asp?gameid=38&amp;button=new_user\""));
    EXPECT_THAT(signInPage(english("/user/"), "", SignInProblem::Unconfirmed),
                HasSubstr("First confirm your address"));
}

TEST(VersionPage, NamesTheVersionAndLinksTheDownload) {
    // The number in the text comes from the second argument; gameid in the path belongs to the
    // page's address and merely happens to be 4 too.
    std::string page =
        versionPage(swedish("/version.asp?gameid=4"), 4, "https://www.zentivo.example/quenby.deb");
    EXPECT_THAT(page, HasSubstr("(version 4)"));
    EXPECT_THAT(page, HasSubstr("<a href=\"https://www.zentivo.example/quenby.deb\">Ladda ner "
                                "spelet</a>"));
}

TEST(InternetHelpPage, TellsHowToInstallLibcurl) {
    std::string page = internetHelpPage(english("/dll/"));
    // The package is named libcurl4 for apt and libcurl for dnf, so the two commands must not be
    // merged into one.
    EXPECT_THAT(page, HasSubstr("<pre>sudo apt install libcurl4</pre>"));
    EXPECT_THAT(page, HasSubstr("<pre>sudo dnf install libcurl</pre>"));
    EXPECT_THAT(internetHelpPage(swedish("/dll/")), HasSubstr("Starta sedan om spelet"));
}

TEST(AccountPages, ShowTheProblemAndKeepTheAddressButNeverAPassword) {
    PasswordLimits limits{6, 16};
    std::string page =
        accountPage(swedish("/account/new"), "x@example.org", FormProblem::PasswordLength, limits);
    // The three bytes are an en dash in UTF-8. The literal is split after them because a hex
    // escape takes in every hex digit that follows, so "\x93" directly before "16" would be read
    // as one number too large for a char.
    EXPECT_THAT(page, HasSubstr("Lösenordet ska ha 6\xE2\x80\x93"
                                "16 tecken."));
    EXPECT_THAT(page, HasSubstr("value=\"x@example.org\""));
    // After a refused form the address is filled in again while the password field is sent back
    // with an empty value.
    EXPECT_THAT(page, HasSubstr("name=\"password\" type=\"password\" value=\"\""));
    EXPECT_THAT(accountPage(english("/account/new"), "", FormProblem::PasswordsDiffer, limits),
                HasSubstr("The passwords differ."));
    EXPECT_THAT(accountMailedPage(english("/account/new"), "<x>@example.org"),
                HasSubstr("We have sent a mail to &lt;x&gt;@example.org."));
    // The flag tells whether the confirmation worked; false gives the text for a link that no
    // longer holds.
    EXPECT_THAT(accountConfirmedPage(swedish("/account/confirm"), false),
                HasSubstr("Länken gäller inte längre."));
}

TEST(ReminderPages, PostTheAddressAndCarryTheTokenInTheResetForm) {
    std::string form = reminderPage(english("/getpass.asp?mail=a%40b.se"), "a@b.se");
    EXPECT_THAT(form, HasSubstr("<form method=\"post\" action=\"/getpass.asp\">"));
    EXPECT_THAT(form, HasSubstr("value=\"a@b.se\""));
    // The token is copied from the request into an input of the form, so its quote and angle
    // brackets must be escaped to keep it inside the value attribute.
    std::string reset =
        resetPage(swedish("/account/reset"), "ab\"><script>", FormProblem::None, {6, 16});
    EXPECT_THAT(reset, HasSubstr("name=\"token\" value=\"ab&quot;&gt;&lt;script&gt;\""));
    EXPECT_THAT(resetDonePage(english("/account/reset"), true),
                HasSubstr("Your password is changed."));
}

TEST(SendGamePages, AskBeforeSendingAndSayHowItWent) {
    // The order is machine identity, game number, sender, recipient. The question page repeats the
    // fields as inputs, so the post that follows carries the whole request by itself.
    SendGameFields fields{"33221100-5544-7766-8899-AABBCCDDEEFF", "38", "me@example.org",
                          "friend@example.org"};
    std::string ask = sendGamePage(swedish("/sendgamefromgame.asp"), fields);
    EXPECT_THAT(ask, HasSubstr("Skicka en länk till spelet till friend@example.org?"));
    EXPECT_THAT(ask, HasSubstr("<form method=\"post\" action=\"/sendgamefromgame.asp\">"));
    EXPECT_THAT(ask,
                HasSubstr("name=\"computerid\" value=\"33221100-5544-7766-8899-AABBCCDDEEFF\""));
    EXPECT_THAT(ask, HasSubstr("name=\"to\" value=\"friend@example.org\""));
    EXPECT_THAT(sendGameResultPage(english("/sendgamefromgame.asp"), SendGameOutcome::Sent,
                                   "friend@example.org"),
                HasSubstr("We have sent the game to friend@example.org."));
    // The text for a reached limit is expected although no recipient is given.
    EXPECT_THAT(sendGameResultPage(swedish("/sendgamefromgame.asp"), SendGameOutcome::Limited, ""),
                HasSubstr("för många mejl i dag"));
}

}  // namespace
}  // namespace quenby::portal
