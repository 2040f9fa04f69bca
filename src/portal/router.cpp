/*
 * Turns request text into name/value pairs and picks the handler that answers a request.
 * Router::find makes the choice for both route() and routeOf(), so the answer and the counting
 * label follow one rule. Routes and limits sit in plain vectors without a lock, so they must be
 * registered before several threads read them.
 */
#include "portal/router.h"

#include <algorithm>

namespace quenby::portal {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. The output is not decoded again, so "%2541"
            // ends as "%41".
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits first and decodes after, so an escaped %26 or %3D stays part of a name or value. Only the
// first '=' separates: "a=b=c&&d" gives (a, "b=c") and (d, ""), and the empty part between the
// ampersands is dropped.
NameValues parseQuery(std::string_view text) {
    NameValues pairs;
    while (!text.empty()) {
        std::size_t amp = text.find('&');
        std::string_view part = text.substr(0, amp);
        if (!part.empty()) {
            std::size_t eq = part.find('=');
            std::string name = percentDecode(part.substr(0, eq));
            std::string value =
                eq == std::string_view::npos ? std::string() : percentDecode(part.substr(eq + 1));
            pairs.emplace_back(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    if (std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) {
        return std::string(peer);
    }
    // Without a comma rfind gives npos, and npos + 1 wraps to 0, so the whole header is taken.
    std::string_view last = forwardedFor.substr(forwardedFor.rfind(',') + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    // Checks only length and characters, not the address syntax. An empty header or a word such as
    // "unknown" falls back to the peer.
    bool plausible =
        !last.empty() && last.size() <= 45 && std::all_of(last.begin(), last.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                   c == '.' || c == ':';
        });
    return plausible ? std::string(last) : std::string(peer);
}

// The view points into pairs, so keep them alive: the result of form() needs a variable of its
// own. An absent name gives nullopt, an empty value an empty view.
std::optional<std::string_view> findValue(const NameValues& pairs, std::string_view name) {
    for (const auto& [key, value] : pairs) {
        if (key == name) return std::string_view(value);
    }
    return std::nullopt;
}

std::string_view Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return {};
}

std::optional<std::string_view> Request::queryValue(std::string_view name) const {
    return findValue(query, name);
}

NameValues Request::form() const {
    return parseQuery(body);
}

void Router::add(std::string method, std::string path, Handler handler) {
    routes_.push_back({std::move(method), std::move(path), false, std::move(handler)});
}

void Router::addPrefix(std::string method, std::string prefix, Handler handler) {
    routes_.push_back({std::move(method), std::move(prefix), true, std::move(handler)});
}

void Router::setNotFound(Handler handler) {
    notFound_ = std::move(handler);
}

// An exact route wins at once, wherever it stands in the list; prefix routes compete by length,
// and among equals the first added stays. With prefixes "/a/" and "/a/b/", the path "/a/b/c" goes
// to the second. Prefixes are compared as plain text, so "/img" takes "/imgs" too.
const Router::Route* Router::find(const Request& request, bool& pathKnown) const {
    const Route* best = nullptr;
    pathKnown = false;
    for (const Route& route : routes_) {
        bool matches =
            route.prefix ? request.path.starts_with(route.path) : request.path == route.path;
        if (!matches) continue;
        // Set before the method test, so that route() can tell a wrong method (405) from an
        // unknown path (404).
        pathKnown = true;
        if (route.method != request.method) continue;
        if (!route.prefix) return &route;
        if (best == nullptr || route.path.size() > best->path.size()) best = &route;
    }
    return best;
}

// A 405 counts as "other" too. The view may point into routes_, so a later add() can invalidate
// it.
std::string_view Router::routeOf(const Request& request) const {
    bool pathKnown = false;
    const Route* route = find(request, pathKnown);
    return route != nullptr ? std::string_view(route->path) : std::string_view("other");
}

Response Router::route(const Request& request) const {
    bool pathKnown = false;
    if (const Route* best = find(request, pathKnown)) return best->handler(request);
    if (pathKnown) {
        Response response;
        response.status = 405;
        response.body = "method not allowed\n";
        return response;
    }
    return notFound(request);
}

Response Router::notFound(const Request& request) const {
    if (notFound_) return notFound_(request);
    Response response;
    response.status = 404;
    response.body = "not found\n";
    return response;
}

void Router::setBodyLimit(std::string path, std::size_t bytes) {
    bodyLimits_.emplace_back(std::move(path), bytes);
}

// Compares the target as sent, without decoding, so an escaped spelling of a limited path gets the
// fallback. The first entry for a path wins.
std::size_t Router::bodyLimit(std::string_view target, std::size_t fallback) const {
    std::string_view path = target.substr(0, target.find('?'));
    for (const auto& [limited, bytes] : bodyLimits_) {
        if (path == limited) return bytes;
    }
    return fallback;
}

std::size_t Router::largestBodyLimit(std::size_t fallback) const {
    std::size_t largest = fallback;
    for (const auto& limited : bodyLimits_) largest = std::max(largest, limited.second);
    return largest;
}

}  // namespace quenby::portal
