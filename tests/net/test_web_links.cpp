#include <gtest/gtest.h>

#include "net/web_links.h"
#include "support/net_harness.h"
#include "testing/recording_url_opener.h"

namespace quenby {
namespace {

using Call = RecordingUrlOpener::Call;

class WebLinksTest : public testing::NetHarness {
protected:
    WebLinksTest() {
        links.setBrowserFailureHandler([this] { ++browserFailures; });
    }

    std::vector<std::string> opened() const { return urls.openedUrls(); }

    WebLinks links{net};
    int browserFailures = 0;
};

TEST(PercentEncodeTest, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(percentEncode(""), "");
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("a b&c@x.se"), "a%20b%26c%40x.se");
    EXPECT_EQ(percentEncode("=?/#%+;$`'\"\\"), "%3D%3F%2F%23%25%2B%3B%24%60%27%22%5C");
    EXPECT_EQ(percentEncode(std::string("\x00\x7F\x80\xE5\xFF", 5)), "%00%7F%80%E5%FF");
}

TEST_F(WebLinksTest, EveryPageOfTheTable) {
    const std::string id(testing::kFirstGuidText);
    struct Case {
        std::function<void()> open;
        std::string url;
    };
    const Case cases[] = {
        {[&] { links.openRedirectPage(RedirectButton::Zentivo); },
         "http://redirect.test/redirect.asp?gameid=38&button=zentivo"},
        {[&] { links.openRedirectPage(RedirectButton::Client); },
         "http://redirect.test/redirect.asp?gameid=38&button=client"},
        {[&] { links.openRedirectPage(RedirectButton::Tarvo); },
         "http://redirect.test/redirect.asp?gameid=38&button=tarvo"},
        {[&] { links.openRedirectPage(RedirectButton::Bonus); },
         "http://redirect.test/redirect.asp?gameid=38&button=bonus"},
        {[&] { links.openRedirectPage(RedirectButton::NewUser); },
         "http://redirect.test/redirect.asp?gameid=38&button=new_user"},
        {[&] { links.openVersionPage(4); }, "http://portal.test/version.asp?gameid=4"},
        {[&] { links.openInternetHelpPage(); }, "http://portal.test/dll/"},
        {[&] { links.openPasswordPage("a b&c@x.se"); },
         "http://portal.test/getpass.asp?mail=a%20b%26c%40x.se"},
        {[&] { links.sendGameToFriend(38, "a b&c@x.se", "vän@x.se"); },
         "http://portal.test/sendgamefromgame.asp?computerid=" + id +
             "&gameid=38&from=a%20b%26c%40x.se&to=v%C3%A4n%40x.se"},
        {[&] { links.openPersonalPage(38, "anna@x.se", "p&ss word"); },
         "http://portal.test/user/default.asp?computerid=" + id +
             "&gameid=38&loginname=anna%40x.se&loginpassword=p%26ss%20word&showable=1"},
    };
    for (const Case& c : cases) {
        urls.calls.clear();
        c.open();
        EXPECT_EQ(urls.calls, (std::vector<Call>{{"", c.url}}));
    }
    EXPECT_EQ(browserFailures, 0);
    EXPECT_EQ(guids.calls(), 1u);
}

TEST_F(WebLinksTest, CanonicalisingKeepsTheEncodedValues) {
    // Without a transport the URL goes out as built; with one it passes the
    // canonicaliser, which must leave the escapes of the values alone.
    const std::string built =
        sendGamePageUrl(net.settings, testing::kFirstGuidText, 38, "a b&c@x.se", "to me@x.se");
    for (HttpTransport* transport :
         {static_cast<HttpTransport*>(nullptr), static_cast<HttpTransport*>(&this->transport)}) {
        net.transport = transport;
        urls.calls.clear();
        links.sendGameToFriend(38, "a b&c@x.se", "to me@x.se");
        EXPECT_EQ(opened(), std::vector<std::string>{built});
    }
    EXPECT_NE(built.find("from=a%20b%26c%40x.se&to=to%20me%40x.se"), std::string::npos);
}

TEST_F(WebLinksTest, BrowserFallbacks) {
    const std::string url = "http://redirect.test/redirect.asp?gameid=38&button=zentivo";
    struct Case {
        const char* name;
        bool desktopWorks;
        std::set<std::string, std::less<>> programs;
        std::vector<Call> calls;
        int failures;
    };
    const Case cases[] = {
        {"default browser", true, {"netscape", "iexplore"}, {{"", url}}, 0},
        {"netscape", false, {"netscape"}, {{"", url}, {"netscape", url}}, 0},
        {"iexplore", false, {"iexplore"}, {{"", url}, {"netscape", url}, {"iexplore", url}}, 0},
        {"none", false, {}, {{"", url}, {"netscape", url}, {"iexplore", url}}, 1},
    };
    for (const Case& c : cases) {
        urls.calls.clear();
        urls.openUrlSucceeds = c.desktopWorks;
        urls.workingPrograms = c.programs;
        browserFailures = 0;
        links.openRedirectPage(RedirectButton::Zentivo);
        EXPECT_EQ(urls.calls, c.calls) << c.name;
        EXPECT_EQ(browserFailures, c.failures) << c.name;
    }
}

TEST_F(WebLinksTest, OnlyPlainWebUrlsReachTheOpener) {
    const char* refused[] = {
        "file:///etc/passwd", "--help",         "javascript:alert(1)", "http://x/ a",
        "http://x/$(id)`",    "http://x/\"q\"", "http://x/\n",         "",
    };
    for (const char* url : refused) {
        urls.calls.clear();
        browserFailures = 0;
        links.openWebPage(url);
        EXPECT_TRUE(urls.calls.empty()) << url;
        EXPECT_EQ(browserFailures, 1) << url;
    }
    EXPECT_FALSE(isPlainWebUrl("http://x/" + std::string(16384, 'a')));
    EXPECT_TRUE(isPlainWebUrl("https://x.example:8080/p?a=%20&b=c#top"));
}

TEST_F(WebLinksTest, MissingFailureHandlerIsHarmless) {
    WebLinks bare(net);
    urls.openUrlSucceeds = false;
    bare.openInternetHelpPage();
    EXPECT_EQ(urls.calls.size(), 3u);
}

}  // namespace
}  // namespace quenby
