#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenby::portal {

using NameValues = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as the handlers see it.
struct Request {
    std::string method;
    // The request target as sent, and its path and query decoded.
    std::string target;
    std::string path;
    NameValues query;
    NameValues headers;
    std::string body;
    // The peer's IP address in text form.
    std::string peerAddress;

    // The first header of that name (case-insensitive); empty when absent.
    std::string_view header(std::string_view name) const;
    // The first query value of that name.
    std::optional<std::string_view> queryValue(std::string_view name) const;
    // The body read as an application/x-www-form-urlencoded form.
    NameValues form() const;
};

struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // Extra header lines; the server adds Content-Length, Connection and Date.
    NameValues headers;
};

// Runs on one of the server's threads and may block on the database.
using Handler = std::function<Response(const Request&)>;

// %XX escapes (and "+" for space, in a query) decoded; a malformed escape
// stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace = true);
// "a=1&b=2" as decoded pairs, in order; a name without "=" has an empty value.
NameValues parseQuery(std::string_view text);

// Handlers by method and exact path, then by the longest matching prefix.
class Router {
public:
    void add(std::string method, std::string path, Handler handler);
    // Every path that starts with prefix.
    void addPrefix(std::string method, std::string prefix, Handler handler);
    // Answers paths that no handler takes (a plain 404 by default).
    void setNotFound(Handler handler);
    // Requests to exactly that path may carry a body of up to bytes.
    void setBodyLimit(std::string path, std::size_t bytes);
    // The body limit of a request target (its query left out): the path's
    // own, else fallback.
    std::size_t bodyLimit(std::string_view target, std::size_t fallback) const;
    // The largest of the paths' limits and fallback.
    std::size_t largestBodyLimit(std::size_t fallback) const;

    Response route(const Request& request) const;
    // The answer to a path no handler takes.
    Response notFound(const Request& request) const;
    // The path (or prefix) of the route that takes the request, "other" when
    // none does: a label of few values for counting requests.
    std::string_view routeOf(const Request& request) const;

private:
    struct Route {
        std::string method;
        std::string path;
        bool prefix = false;
        Handler handler;
    };
    // The route that takes the request; pathKnown tells whether a route of
    // another method has the path.
    const Route* find(const Request& request, bool& pathKnown) const;

    std::vector<Route> routes_;
    Handler notFound_;
    std::vector<std::pair<std::string, std::size_t>> bodyLimits_;
};

// The address of the client: the peer's, or when the peer is one of the
// trusted proxies, the last address of its X-Forwarded-For header (the one
// that proxy added; those before it are the client's word only).
std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// The first value of that name among pairs.
std::optional<std::string_view> findValue(const NameValues& pairs, std::string_view name);

}  // namespace quenby::portal
