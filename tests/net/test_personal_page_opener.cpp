// The personal page through the real opener: xdg-open, run as the program
// runs it, hands a private forwarding page to the browser (a recording
// stand-in named by $BROWSER). The password stands in no process's
// argument list or environment, the browser gets the exact address, and
// the page is gone once the browser has had it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "net/web_links.h"
#include "platform/url_opener.h"
#include "support/net_harness.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;

// Unusual enough that no other process on the machine holds it.
constexpr std::string_view kPassword = "Zq9pw-Hemlis4";

// The file's bytes, as far as they can be read: a process of the machine
// that ends while its /proc files are read leaves what came before (the
// stream's read, unlike an iterator over its buffer, takes the read error as
// a failed stream instead of throwing it).
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, std::size_t(in.gcount()));
    return bytes;
}

// Replaces environment variables for the test's lifetime (none: unset).
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(std::map<std::string, std::optional<std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            apply(name, value);
        }
    }
    ~EnvironmentOverride() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// The lines in which any process's arguments or environment hold the text.
std::vector<std::string> processesHolding(std::string_view text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const char* part : {"cmdline", "environ"}) {
            std::string bytes = readFile(entry.path() / part);
            if (bytes.find(text) != std::string::npos) found.push_back(pid + "/" + part);
        }
    }
    return found;
}

class PersonalPageOpenerTest : public testing::NetHarness {
protected:
    PersonalPageOpenerTest() {
        // The stand-in keeps a copy of what it was handed, says it has it,
        // and stays (like a browser) until the test lets it go.
        browser = scratch.write("browser",
                                "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > '" +
                                    (scratch.path() / "argv").string() +
                                    "'\n"
                                    "cat \"$1\" > '" +
                                    (scratch.path() / "page").string() +
                                    "'\n"
                                    "touch '" +
                                    (scratch.path() / "has-it").string() +
                                    "'\n"
                                    "i=0; while [ ! -e '" +
                                    (scratch.path() / "go").string() +
                                    "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
        ::chmod(browser.c_str(), 0755);
        links.setPageLinger(0ms);
        links.setBrowserFailureHandler([this] { ++browserFailures; });
    }

    // Polls the links (as the program's timer does) until done says so or
    // 20 s pass.
    template <typename Done>
    bool pollUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            links.poll();
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // The desktop is the generic one, without a display, so xdg-open hands
    // the file to $BROWSER.
    EnvironmentOverride desktop{{{"DISPLAY", std::nullopt},
                                 {"WAYLAND_DISPLAY", std::nullopt},
                                 {"XDG_CURRENT_DESKTOP", std::nullopt},
                                 {"DESKTOP_SESSION", std::nullopt},
                                 {"KDE_FULL_SESSION", std::nullopt},
                                 {"GNOME_DESKTOP_SESSION_ID", std::nullopt},
                                 {"MATE_DESKTOP_SESSION_ID", std::nullopt},
                                 {"BROWSER", std::nullopt}}};
    SpawnUrlOpener opener{"xdg-open"};
    NetContext openerNet{net.settings, registry, guids,  identity,
                         system,       calendar, opener, &transport};
    std::filesystem::path browser;
    WebLinks links{openerNet};
    int browserFailures = 0;
};

TEST_F(PersonalPageOpenerTest, PasswordStaysOffEveryCommandLine) {
    EnvironmentOverride named{{{"BROWSER", browser.string()}}};
    const std::string address =
        "http://portal.test/user/default.asp?computerid=" + std::string(testing::kFirstGuidText) +
        "&gameid=38&loginname=anna%40x.se&loginpassword=" + std::string(kPassword) + "&showable=1";
    links.openPersonalPage(38, "anna@x.se", kPassword);
    EXPECT_TRUE(links.hasRunningOpeners());
    ASSERT_TRUE(pollUntil([this] { return std::filesystem::exists(scratch.path() / "has-it"); }))
        << "the browser stand-in was never started";

    // The opener and the browser run now: none of them, nor this process,
    // carries the password.
    EXPECT_EQ(processesHolding(kPassword), std::vector<std::string>{});
    const std::string handed = readFile(scratch.path() / "argv");
    const std::filesystem::path page(handed.substr(0, handed.find('\n')));
    EXPECT_EQ(page.parent_path(), runtime.path());
    // The scan does see the running stand-in: its argument is the page.
    EXPECT_FALSE(processesHolding(page.string()).empty());
    struct stat info {};
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(forwardedAddress(readFile(scratch.path() / "page")), address);

    std::ofstream(scratch.path() / "go") << "go";
    ASSERT_TRUE(pollUntil([this] { return links.idle(); }));
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
    EXPECT_EQ(browserFailures, 0);
}

TEST_F(PersonalPageOpenerTest, NoBrowserAtAllRemovesThePageAndSaysSo) {
    // xdg-open finds no browser and fails, and neither fallback exists.
    EnvironmentOverride none{{{"BROWSER", "quenby-no-such-browser"}, {"PATH", "/usr/bin:/bin"}}};
    links.openPersonalPage(38, "anna@x.se", kPassword);
    ASSERT_TRUE(pollUntil([this] { return links.idle(); }));
    EXPECT_EQ(browserFailures, 1);
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

}  // namespace
}  // namespace quenby
