/*
 * Web pages are opened here by building a URL, checking its characters and handing it to an
 * external opener, with two named browsers as fallbacks. Launches that have not ended wait in
 * showings_ until poll moves them on, so poll must be called repeatedly while any are pending. The
 * personal page takes a longer way: its URL holds a password, so it goes into a ForwardingPage and
 * the browser receives only that page's path. Such a page is owned by its showing, then by
 * lingering_ for a while after success.
 */
#include "net/web_links.h"

#include "net/http_client.h"
#include "platform/wipe.h"

#include <cstdio>

namespace quenby {

namespace {

// The longest URL isPlainWebUrl accepts, in bytes; one byte more is refused.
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
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "zentivo";
}

// The page on the portal or redirect host; empty (a URL that is never
// opened) when that host's setting was invalid.
std::string onHost(bool usable, std::string_view host, std::string_view pathAndQuery) {
    // The empty result fails the scheme test in isPlainWebUrl, so openWebPage reports a failure
    // and launches nothing.
    if (!usable) return {};
    return "http://" + std::string(host) + std::string(pathAndQuery);
}

std::string onPortal(const NetSettings& settings, std::string_view pathAndQuery) {
    return onHost(settings.portalHostUsable, settings.portalHost, pathAndQuery);
}

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// Everything but letters, digits and four marks becomes "%" and two hex digits, so a value cannot
// end its parameter or start another: "a b@c" gives "a%20b%40c". A multi-byte UTF-8 character is
// encoded byte by byte.
std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (isLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // Where char is signed, shifting a byte above 0x7F directly would give a negative
            // index into kHex.
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string redirectPageUrl(const NetSettings& settings, RedirectButton button) {
    return onHost(settings.redirectHostUsable, settings.redirectHost,
                  "/redirect.asp?gameid=38&button=" + std::string(buttonName(button)));
}

std::string versionPageUrl(const NetSettings& settings, std::int32_t versionCode) {
    // The gameid parameter carries the server's version code here, not kGameId: code 3 ends the
    // URL in "gameid=3".
    return onPortal(settings, "/version.asp?gameid=" + std::to_string(versionCode));
}

std::string internetHelpPageUrl(const NetSettings& settings) {
    return onPortal(settings, "/dll/");
}

std::string passwordPageUrl(const NetSettings& settings, std::string_view userName) {
    return onPortal(settings, "/getpass.asp?mail=" + percentEncode(userName));
}

std::string sendGamePageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view sender,
                            std::string_view recipient) {
    // The identity text is inserted as it stands, so it must already be fit for a query; the two
    // addresses come from the user and are encoded.
    return onPortal(settings, "/sendgamefromgame.asp?computerid=" + std::string(identityText) +
                                  "&gameid=" + std::to_string(gameId) + "&from=" +
                                  percentEncode(sender) + "&to=" + percentEncode(recipient));
}

std::string personalPageUrl(const NetSettings& settings, std::string_view identityText,
                            std::int32_t gameId, std::string_view userName,
                            std::string_view password) {
    // An empty password leaves "loginpassword=" in place with no value, the form openPersonalPage
    // uses when it has to leave the password out.
    return onPortal(settings, "/user/default.asp?computerid=" + std::string(identityText) +
                                  "&gameid=" + std::to_string(gameId) +
                                  "&loginname=" + percentEncode(userName) +
                                  "&loginpassword=" + percentEncode(password) + "&showable=1");
}

// Spaces, quotes, backslashes, angle brackets, control characters and bytes above 0x7F are all
// refused, so none reaches a launched program through a URL. The scheme must be in lower case, and
// an empty text fails.
bool isPlainWebUrl(std::string_view url) {
    if (url.size() > kMaxUrl) return false;
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (char c : url) {
        if (!isLetterOrDigit(c) && kAllowed.find(c) == std::string_view::npos) return false;
    }
    return true;
}

WebLinks::WebLinks(NetContext& net)
    : net_(net), notice_([](std::string_view line) {
          // The precision limits the output to the view's length, because a string_view need not
          // end in a zero byte.
          std::fprintf(stderr, "quenby: %.*s\n", int(line.size()), line.data());
      }) {}

WebLinks::~WebLinks() {
    removePages();
}

void WebLinks::openWebPage(std::string_view url) {
    if (!isPlainWebUrl(url)) {
        if (browserFailed_) browserFailed_();
        return;
    }
    show(std::string(url), nullptr);
}

// Takes ownership of the page, which is null for an ordinary URL. The outcome is asked for once
// right after the launch, so a quick success or failure is settled here and never enters the list;
// otherwise pending_ announces that there is something to poll.
void WebLinks::show(std::string target, std::unique_ptr<ForwardingPage> page) {
    Showing showing{std::move(target), 0, 0, std::move(page)};
    launch(showing);
    Progress progress = advance(showing);
    if (progress != Progress::Pending) {
        finish(showing, progress);
        return;
    }
    showings_.push_back(std::move(showing));
    if (pending_) pending_();
}

void WebLinks::launch(Showing& showing) {
    // The index is the attempt number. Attempt 0 goes to the default opener, so the empty first
    // entry only keeps the positions aligned.
    static constexpr std::string_view kPrograms[] = {"", "netscape", "iexplore"};
    showing.launch = showing.attempt == 0
                         ? net_.urls.openUrl(showing.target)
                         : net_.urls.runProgram(kPrograms[showing.attempt], showing.target);
}

// Moves a showing on as far as it can go without waiting. A failure starts the next attempt and
// asks for its outcome at once, so one call may run through all three; while a program is running
// the attempt number is kept for the next poll.
WebLinks::Progress WebLinks::advance(Showing& showing) {
    for (;;) {
        switch (net_.urls.outcome(showing.launch)) {
            case UrlOpener::Outcome::Running:
                return Progress::Pending;
            case UrlOpener::Outcome::Succeeded:
                return Progress::Shown;
            case UrlOpener::Outcome::Failed:
                if (showing.attempt == 2) return Progress::Failed;
                ++showing.attempt;
                launch(showing);
                break;
        }
    }
}

void WebLinks::finish(Showing& showing, Progress progress) {
    // A page that no browser got is removed at once; one that was shown
    // stays a while for a browser that reads it after its opener ended.
    if (showing.page && progress == Progress::Shown) {
        // Moving the page out leaves the showing's pointer null, so the reset below removes only a
        // page that was not shown.
        lingering_.push_back({std::move(showing.page), std::chrono::steady_clock::now() + linger_});
    }
    showing.page.reset();
    // During poll the handler is held back, because poll counts the failures itself and reports
    // them after its loop.
    if (progress == Progress::Failed && browserFailed_ && !polling_) browserFailed_();
}

void WebLinks::poll() {
    // A nested call returns at once; otherwise it could erase entries under the outer loop's
    // iterator.
    if (polling_) return;
    polling_ = true;
    int failures = 0;
    for (auto it = showings_.begin(); it != showings_.end();) {
        Progress progress = advance(*it);
        if (progress == Progress::Pending) {
            ++it;
            continue;
        }
        if (progress == Progress::Failed) ++failures;
        finish(*it, progress);
        // erase returns the following entry, so the iterator advances only in the pending branch.
        it = showings_.erase(it);
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(lingering_, [now](const Lingering& page) { return page.until <= now; });
    // Cleared before the handlers run, so that a poll made from inside one does its full work.
    polling_ = false;
    // The handler may run a modal box, whose loop may poll again: it is
    // called once the lists are settled.
    for (int i = 0; i < failures && browserFailed_; ++i) browserFailed_();
}

void WebLinks::removePages() {
    // The showings themselves stay listed, so their programs are still followed; with no page
    // left, finish has nothing to keep.
    for (Showing& showing : showings_) showing.page.reset();
    lingering_.clear();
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
    // Creates the identity if needed, before its text is read for the URL.
    net_.computerId.ensure(net_.registry, net_.guids);
    openWebPage(canonical(
        sendGamePageUrl(net_.settings, net_.computerId.text(), gameId, sender, recipient)));
}

void WebLinks::openPersonalPage(std::int32_t gameId, std::string_view userName,
                                std::string_view password) {
    net_.computerId.ensure(net_.registry, net_.guids);
    const std::string identity = net_.computerId.text();
    // Without a private folder the forwarding page is not used, and the password is left out of
    // the URL given to the browser.
    if (!isPrivateFolder(net_.settings.runtimeFolder)) {
        notice_(
            "no private runtime folder (XDG_RUNTIME_DIR): the personal page opens without "
            "the password");
        openWebPage(canonical(personalPageUrl(net_.settings, identity, gameId, userName, "")));
        return;
    }
    std::string built = personalPageUrl(net_.settings, identity, gameId, userName, password);
    // canonical takes its argument by value, so built still holds the password afterwards and
    // needs its own wipe.
    std::string url = canonical(built);
    wipe(built);
    std::unique_ptr<ForwardingPage> page;
    // A refused URL leaves page null and shares the failure path of a page that could not be
    // created.
    if (isPlainWebUrl(url)) page = ForwardingPage::create(net_.settings.runtimeFolder, url);
    wipe(url);
    if (!page) {
        if (browserFailed_) browserFailed_();
        return;
    }
    // The path is copied out first: argument initialization has no fixed order, so a move in the
    // same call could empty page before path() was read.
    std::string path = page->path();
    show(std::move(path), std::move(page));
}

// Returns the client's canonical form, or the URL unchanged when the transport does not open or
// the conversion yields nothing. Callers still check the result, since an empty URL from an
// unusable host passes through here too.
std::string WebLinks::canonical(std::string url) {
    HttpClient client(net_.transport, net_.settings);
    // A record of its own takes the client's result, so opening a page does not overwrite the
    // outcome of the last score request.
    ResultRecord scratch;
    if (client.open(scratch)) {
        if (auto canonical = client.canonicalize(url)) {
            // The old text may hold the password, so it is wiped before the assignment gives up
            // its storage.
            wipe(url);
            url = std::move(*canonical);
        }
        client.close();
    }
    return url;
}

}  // namespace quenby
