/*
 * Checks how WebLinks turns a page request into calls on a browser opener. The harness's opener
 * records each call, and the tests compare its program and argument with the expected URL; an
 * empty program means the default browser, tried before netscape and iexplore. The fixture's links
 * object works on the harness's net, so a test changes net.settings, net.transport or urls first
 * and then calls links. The personal page carries a password and therefore travels as a local file
 * in the runtime folder, so its tests also follow when that file disappears.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "net/web_links.h"
#include "support/net_harness.h"
#include "testing/recording_url_opener.h"

namespace quenby {
namespace {

using Call = RecordingUrlOpener::Call;

class WebLinksTest : public testing::NetHarness {
protected:
    WebLinksTest() {
        // Counting the reports lets a test demand exactly one per page that failed to open,
        // however many browsers were tried.
        links.setBrowserFailureHandler([this] { ++browserFailures; });
    }

    std::vector<std::string> opened() const { return urls.openedUrls(); }

    // Tests change net after this is built and expect the next call to notice, so settings and
    // transport must be read at call time.
    WebLinks links{net};
    int browserFailures = 0;
};

TEST(PercentEncodeTest, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(percentEncode(""), "");
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("a b&c@x.se"), "a%20b%26c%40x.se");
    EXPECT_EQ(percentEncode("=?/#%+;$`'\"\\"), "%3D%3F%2F%23%25%2B%3B%24%60%27%22%5C");
    // The explicit length is needed because the text starts with a zero byte, which would
    // otherwise end it at once. The bytes from 0x80 up check that a signed char still gives two
    // hex digits, 0xE5 becoming %E5.
    EXPECT_EQ(percentEncode(std::string("\x00\x7F\x80\xE5\xFF", 5)), "%00%7F%80%E5%FF");
}

// Encoding works on UTF-8 bytes, so the ä in the recipient becomes the two escapes %C3%A4.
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
        ASSERT_EQ(urls.calls.size(), 1u) << c.url;
        EXPECT_EQ(urls.calls[0].program, "") << c.url;
        // shownPages is compared because the personal page's recorded argument is a local file;
        // for that case the expected address is the one the file forwards to.
        EXPECT_EQ(urls.shownPages(), std::vector<std::string>{c.url});
    }
    EXPECT_EQ(browserFailures, 0);
    // Two of the pages carry the computer id, yet one GUID is made: the first is kept and reused.
    EXPECT_EQ(guids.calls(), 1u);
}

TEST_F(WebLinksTest, PersonalPageReachesTheBrowserThroughAPrivatePage) {
    const std::string url =
        "http://portal.test/user/default.asp?computerid=" + std::string(testing::kFirstGuidText) +
        "&gameid=38&loginname=o%27hara%40x.se&loginpassword=Secret123&showable=1";
    std::vector<std::string> notices;
    links.setNoticeHandler([&notices](std::string_view line) { notices.emplace_back(line); });
    // With no linger time the first poll may remove the page, so everything about the file is
    // checked before poll is called.
    links.setPageLinger(std::chrono::milliseconds(0));
    links.openPersonalPage(38, "o'hara@x.se", "Secret123");

    ASSERT_EQ(urls.calls.size(), 1u);
    const Call& call = urls.calls[0];
    EXPECT_EQ(call.program, "");
    EXPECT_EQ(std::filesystem::path(call.argument).parent_path(), runtime.path());
    // Other processes can often read a program's arguments, so the opener gets only the file's
    // path and the password stays inside the file.
    EXPECT_EQ(call.argument.find("Secret123"), std::string::npos);
    EXPECT_EQ(forwardedAddress(call.fileText), url);
    // Only the user may read the page while it is there.
    struct stat info {};
    ASSERT_EQ(::stat(call.argument.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving just the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_TRUE(notices.empty());

    links.poll();
    EXPECT_FALSE(std::filesystem::exists(call.argument));
    EXPECT_TRUE(links.idle());
    EXPECT_EQ(browserFailures, 0);
}

// With the default linger time an immediate poll must leave the file, since the browser may not
// have read it yet, and the object isn't idle while it waits. Destroying the object removes the
// file.
TEST_F(WebLinksTest, PrivatePageStaysAWhileAndGoesWithTheLinks) {
    std::string path;
    {
        WebLinks own(net);
        own.openPersonalPage(38, "anna@x.se", "Secret123");
        ASSERT_EQ(urls.calls.size(), 1u);
        path = urls.calls[0].argument;
        own.poll();
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(own.idle());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// All three tries fail, the first two with the same page path. No browser will read the page then,
// so it goes without a poll, and the three tries give one failure report.
TEST_F(WebLinksTest, PrivatePageThatNoBrowserTookIsRemovedAtOnce) {
    urls.openUrlSucceeds = false;
    links.openPersonalPage(38, "anna@x.se", "Secret123");
    ASSERT_EQ(urls.calls.size(), 3u);
    EXPECT_EQ(urls.calls[1].argument, urls.calls[0].argument);
    EXPECT_EQ(urls.calls[2].program, "iexplore");
    EXPECT_FALSE(std::filesystem::exists(urls.calls[0].argument));
    EXPECT_EQ(browserFailures, 1);
    EXPECT_TRUE(links.idle());
}

// A folder that is unset, missing, open to others, reached through a symlink or relative is
// refused. The page still opens directly, with an empty loginpassword value, and one notice tells
// of it.
TEST_F(WebLinksTest, WithoutAPrivateFolderThePageOpensWithoutThePassword) {
    const std::string withoutPassword =
        "http://portal.test/user/default.asp?computerid=" + std::string(testing::kFirstGuidText) +
        "&gameid=38&loginname=anna%40x.se&loginpassword=&showable=1";
    testing::ScratchFolder shared;
    std::filesystem::permissions(shared.path(), std::filesystem::perms(0755));
    testing::ScratchFolder links_folder;
    // The link's target is the runtime folder that other tests use successfully, so only the link
    // itself can be the reason for refusal.
    std::filesystem::create_directory_symlink(runtime.path(), links_folder.path() / "runtime");
    const std::string folders[] = {"", (scratch.path() / "missing").string(),
                                   shared.path().string(),
                                   (links_folder.path() / "runtime").string(), "run/user/relative"};
    for (const std::string& folder : folders) {
        net.settings.runtimeFolder = folder;
        urls.calls.clear();
        std::vector<std::string> notices;
        links.setNoticeHandler([&notices](std::string_view line) { notices.emplace_back(line); });
        links.openPersonalPage(38, "anna@x.se", "Secret123");
        EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{withoutPassword}) << folder;
        EXPECT_EQ(notices.size(), 1u) << folder;
    }
    // Nothing may be left behind in either folder that exists, including the one behind the
    // symlink.
    EXPECT_TRUE(std::filesystem::is_empty(shared.path()));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

TEST_F(WebLinksTest, UnusableHostsOpenNothing) {
    net.settings.portalHostUsable = false;
    net.settings.redirectHostUsable = false;
    links.openRedirectPage(RedirectButton::Zentivo);
    links.openInternetHelpPage();
    links.openPasswordPage("anna@x.se");
    links.sendGameToFriend(38, "a@x.se", "b@x.se");
    links.openPersonalPage(38, "anna@x.se", "Secret123");
    EXPECT_TRUE(urls.calls.empty());
    // One report for each of the five requests, although no opener was called.
    EXPECT_EQ(browserFailures, 5);
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

TEST_F(WebLinksTest, CanonicalisingKeepsTheEncodedValues) {
    // Without a transport the URL goes out as built; with one it passes the
    // canonicaliser, which must leave the escapes of the values alone.
    const std::string built =
        sendGamePageUrl(net.settings, testing::kFirstGuidText, 38, "a b&c@x.se", "to me@x.se");
    // The casts give both list elements one type, which the loop needs to deduce the list. The
    // loop variable hides the member of the same name, hence this->transport.
    for (HttpTransport* transport :
         {static_cast<HttpTransport*>(nullptr), static_cast<HttpTransport*>(&this->transport)}) {
        net.transport = transport;
        urls.calls.clear();
        links.sendGameToFriend(38, "a b&c@x.se", "to me@x.se");
        EXPECT_EQ(opened(), std::vector<std::string>{built});
    }
    // Confirms that the built URL really contains escapes; otherwise the comparisons above would
    // prove little.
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
    // The expected calls stop at the first browser that works: with only netscape working, the
    // default is tried, then netscape, and iexplore is never reached. Only the last case runs out
    // of browsers and reports a failure.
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

// Refused are other schemes, text that a program could take for an option, spaces, quotes, shell
// characters, line breaks and empty text. Each refusal counts as a browser failure.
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
    // The characters are all acceptable here, so the length of 9 + 16384 = 16393 is what gets it
    // refused.
    EXPECT_FALSE(isPlainWebUrl("http://x/" + std::string(16384, 'a')));
    EXPECT_TRUE(isPlainWebUrl("https://x.example:8080/p?a=%20&b=c#top"));
}

TEST_F(WebLinksTest, MissingFailureHandlerIsHarmless) {
    WebLinks bare(net);
    urls.openUrlSucceeds = false;
    bare.openInternetHelpPage();
    // Three calls show that the fallbacks ran to the end, where the failure would be reported,
    // with no handler set.
    EXPECT_EQ(urls.calls.size(), 3u);
}

}  // namespace
}  // namespace quenby
