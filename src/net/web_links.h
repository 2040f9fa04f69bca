#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/net_context.h"

namespace quenby {

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%" and two
// upper-case hex digits. Values from the player or the record go into URLs
// only this way.
std::string percentEncode(std::string_view value);

// The buttons of the redirect page.
enum class RedirectButton { Zentivo, Client, Tarvo, Bonus, NewUser };

// The pages, as plain HTTP URLs on the hosts of the settings.
std::string redirectPageUrl(const NetSettings& settings, RedirectButton button);
std::string versionPageUrl(const NetSettings& settings, std::int32_t versionCode);
std::string internetHelpPageUrl(const NetSettings& settings);
std::string passwordPageUrl(const NetSettings& settings, std::string_view userName);
std::string sendGamePageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view sender,
                            std::string_view recipient);
// Carries the login in its query, as the portal requires.
std::string personalPageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view userName,
                            std::string_view password);

// True for an http:// or https:// URL of at most 16383 bytes made only of
// the characters a URL may hold as it stands (letters, digits and
// -._~:/?#[]@!$&'()*+,;=%).
bool isPlainWebUrl(std::string_view url);

// Opens the portal's pages in the browser.
class WebLinks {
public:
    explicit WebLinks(NetContext& net) : net_(net) {}

    // Called when no browser could be started; the program shows "Unable to
    // open web browser window" there.
    void setBrowserFailureHandler(std::function<void()> handler) {
        browserFailed_ = std::move(handler);
    }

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
    void openPersonalPage(std::int32_t gameId, std::string_view userName,
                          std::string_view password);

private:
    void openCanonical(const std::string& url);

    NetContext& net_;
    std::function<void()> browserFailed_;
};

}  // namespace quenby
