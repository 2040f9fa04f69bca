#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_context.h"
#include "platform/forwarding_page.h"

namespace quenby {

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%" and two
// upper-case hex digits. Values from the player or the record go into URLs
// only this way.
std::string percentEncode(std::string_view value);

// The buttons of the redirect page.
enum class RedirectButton { Zentivo, Client, Tarvo, Bonus, NewUser };

// The pages, as plain HTTP URLs on the hosts of the settings; empty (never
// opened) when that host's setting is unusable.
std::string redirectPageUrl(const NetSettings& settings, RedirectButton button);
std::string versionPageUrl(const NetSettings& settings, std::int32_t versionCode);
std::string internetHelpPageUrl(const NetSettings& settings);
std::string passwordPageUrl(const NetSettings& settings, std::string_view userName);
std::string sendGamePageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view sender,
                            std::string_view recipient);
// Carries the login in its query, as the portal requires. An empty
// password leaves "loginpassword=" empty, and the portal asks for it.
std::string personalPageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view userName,
                            std::string_view password);

// True for an http:// or https:// URL of at most 16383 bytes made only of
// the characters a URL may hold as it stands (letters, digits and
// -._~:/?#[]@!$&'()*+,;=%).
bool isPlainWebUrl(std::string_view url);

// Opens the portal's pages in the browser. Nothing here waits for a
// browser: a page whose opener is still running is carried on by poll,
// which the program calls now and then while a page is pending.
class WebLinks {
public:
    // How long a forwarding page stays once its opener has succeeded, so a
    // browser that was handed the page by the opener can still read it.
    static constexpr std::chrono::milliseconds kPageLinger{20000};

    explicit WebLinks(NetContext& net);
    // Removes the forwarding pages that are still there.
    ~WebLinks();
    WebLinks(const WebLinks&) = delete;
    WebLinks& operator=(const WebLinks&) = delete;

    // Called when no browser could be started; the program shows "Unable to
    // open web browser window" there.
    void setBrowserFailureHandler(std::function<void()> handler) {
        browserFailed_ = std::move(handler);
    }
    // Called when a page is left pending: poll must then be called until
    // idle.
    void setPendingHandler(std::function<void()> handler) { pending_ = std::move(handler); }
    // Where a one-line notice goes (standard error unless set).
    void setNoticeHandler(std::function<void(std::string_view)> handler) {
        notice_ = std::move(handler);
    }
    void setPageLinger(std::chrono::milliseconds linger) { linger_ = linger; }

    // The desktop's opener, else the programs "netscape", then "iexplore",
    // with the URL; the failure handler when none works. A URL that is not
    // a plain web URL is not handed on and counts as a failure.
    void openWebPage(std::string_view url);

    void openRedirectPage(RedirectButton button);
    void openVersionPage(std::int32_t versionCode);
    void openInternetHelpPage();
    void openPasswordPage(std::string_view userName);
    // These two carry the machine identity: they make sure it exists and
    // canonicalise the URL when the transport is there.
    void sendGameToFriend(std::int32_t gameId, std::string_view sender, std::string_view recipient);
    // The personal page carries the password as well: it reaches the
    // browser through a forwarding page in the private runtime folder, so
    // it appears in no process's arguments; without that folder the page
    // opens without the password, with a notice.
    void openPersonalPage(std::int32_t gameId, std::string_view userName,
                          std::string_view password);

    // Learns how the running openers ended, goes on to the next program
    // where one failed, and removes forwarding pages whose time is up.
    // Never waits.
    void poll();
    // No opener running and no forwarding page left.
    bool idle() const { return showings_.empty() && lingering_.empty(); }
    bool hasRunningOpeners() const { return !showings_.empty(); }
    // Removes every forwarding page at once (the program ends).
    void removePages();

private:
    struct Showing {
        // The URL, or the forwarding page's path.
        std::string target;
        // 0 the desktop's opener, 1 "netscape", 2 "iexplore".
        int attempt = 0;
        UrlOpener::Launch launch = 0;
        std::unique_ptr<ForwardingPage> page;
    };
    struct Lingering {
        std::unique_ptr<ForwardingPage> page;
        std::chrono::steady_clock::time_point until;
    };
    enum class Progress { Pending, Shown, Failed };

    void show(std::string target, std::unique_ptr<ForwardingPage> page);
    void launch(Showing& showing);
    // Moves the showing on as far as it goes without waiting.
    Progress advance(Showing& showing);
    void finish(Showing& showing, Progress progress);
    std::string canonical(std::string url);

    NetContext& net_;
    std::function<void()> browserFailed_;
    std::function<void()> pending_;
    std::function<void(std::string_view)> notice_;
    std::chrono::milliseconds linger_ = kPageLinger;
    std::vector<Showing> showings_;
    std::vector<Lingering> lingering_;
    bool polling_ = false;
};

}  // namespace quenby
