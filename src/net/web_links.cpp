#include "net/web_links.h"

#include "net/http_client.h"

namespace quenby {

namespace {

constexpr std::size_t kMaxUrl = 16383;

std::string_view buttonName(RedirectButton button) {
    switch (button) {
        case RedirectButton::Zentivo:
            return "zentivo";
        case RedirectButton::Client:
            return "client";
        case RedirectButton::Tarvo:
            return "tarvo";
        case RedirectButton::Bonus:
            return "bonus";
        case RedirectButton::NewUser:
            return "new_user";
    }
    return "zentivo";
}

std::string onHost(std::string_view host, std::string_view pathAndQuery) {
    return "http://" + std::string(host) + std::string(pathAndQuery);
}

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (isLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string redirectPageUrl(const NetSettings& settings, RedirectButton button) {
    return onHost(settings.redirectHost,
                  "/redirect.asp?gameid=38&button=" + std::string(buttonName(button)));
}

std::string versionPageUrl(const NetSettings& settings, std::int32_t versionCode) {
    return onHost(settings.portalHost, "/version.asp?gameid=" + std::to_string(versionCode));
}

std::string internetHelpPageUrl(const NetSettings& settings) {
    return onHost(settings.portalHost, "/dll/");
}

std::string passwordPageUrl(const NetSettings& settings, std::string_view userName) {
    return onHost(settings.portalHost, "/getpass.asp?mail=" + percentEncode(userName));
}

std::string sendGamePageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view sender,
                            std::string_view recipient) {
    return onHost(settings.portalHost,
                  "/sendgamefromgame.asp?computerid=" + std::string(identityText) +
                      "&gameid=" + std::to_string(gameId) + "&from=" + percentEncode(sender) +
                      "&to=" + percentEncode(recipient));
}

std::string personalPageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view userName,
                            std::string_view password) {
    return onHost(settings.portalHost,
                  "/user/default.asp?computerid=" + std::string(identityText) + "&gameid=" +
                      std::to_string(gameId) + "&loginname=" + percentEncode(userName) +
                      "&loginpassword=" + percentEncode(password) + "&showable=1");
}

bool isPlainWebUrl(std::string_view url) {
    if (url.size() > kMaxUrl) return false;
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (char c : url) {
        if (!isLetterOrDigit(c) && kAllowed.find(c) == std::string_view::npos) return false;
    }
    return true;
}

void WebLinks::openWebPage(std::string_view url) {
    bool shown =
        isPlainWebUrl(url) && (net_.urls.openUrl(url) || net_.urls.runProgram("netscape", url) ||
                               net_.urls.runProgram("iexplore", url));
    if (!shown && browserFailed_) browserFailed_();
}

void WebLinks::openRedirectPage(RedirectButton button) {
    openWebPage(redirectPageUrl(net_.settings, button));
}

void WebLinks::openVersionPage(std::int32_t versionCode) {
    openWebPage(versionPageUrl(net_.settings, versionCode));
}

void WebLinks::openInternetHelpPage() {
    openWebPage(internetHelpPageUrl(net_.settings));
}

void WebLinks::openPasswordPage(std::string_view userName) {
    openWebPage(passwordPageUrl(net_.settings, userName));
}

void WebLinks::sendGameToFriend(std::int32_t gameId, std::string_view sender,
                                std::string_view recipient) {
    net_.computerId.ensure(net_.registry, net_.guids);
    openCanonical(
        sendGamePageUrl(net_.settings, net_.computerId.text(), gameId, sender, recipient));
}

void WebLinks::openPersonalPage(std::int32_t gameId, std::string_view userName,
                                std::string_view password) {
    net_.computerId.ensure(net_.registry, net_.guids);
    openCanonical(
        personalPageUrl(net_.settings, net_.computerId.text(), gameId, userName, password));
}

void WebLinks::openCanonical(const std::string& url) {
    HttpClient client(net_.transport, net_.settings);
    ResultRecord scratch;
    std::string shown = url;
    if (client.open(scratch)) {
        if (auto canonical = client.canonicalize(url)) shown = std::move(*canonical);
        client.close();
    }
    openWebPage(shown);
}

}  // namespace quenby
