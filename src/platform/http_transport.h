#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quenby {

// A failure of the HTTP library: its error number and its text.
struct TransportError {
    int code = 0;
    std::string text;
};

// One blocking request over plain HTTP.
struct HttpRequest {
    std::string_view verb = "GET";
    std::string_view host;
    std::uint16_t port = 80;
    std::string_view path = "/";
    // One header line without its line end, or empty for none.
    std::string_view headerLine;
    std::string_view body;
    std::string_view userAgent;
    // Giving up: on the connection after connectTimeoutMs, on the whole
    // request after totalTimeoutMs.
    std::uint32_t connectTimeoutMs = 10000;
    std::uint32_t totalTimeoutMs = 30000;
    // The answer is read up to this many bytes; the rest is not read.
    std::size_t maxResponseBytes = 16383;
};

struct HttpResponse {
    int status = 0;
    std::string body;
    // The answer was longer than maxResponseBytes.
    bool truncated = false;
};

// A request that runs while its caller goes on: the caller asks now and
// then whether it ended. Dropping it while it runs cancels it; its answer,
// if one still comes, is dropped.
class PendingHttpRequest {
public:
    enum class State { Running, Answered, Failed };

    virtual ~PendingHttpRequest() = default;
    virtual State state() = 0;
    // The answer once Answered; the failure once Failed.
    virtual const HttpResponse& response() const = 0;
    virtual const TransportError& error() const = 0;
};

// The HTTP library as the online services see it.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Whether the HTTP library is there (it may be loaded on first use);
    // without it every request fails before anything is measured or sent.
    virtual bool available() = 0;

    // Sends the request and reads the answer. False, with error filled, when
    // no answer arrived (no connection, timeout, broken transfer, a quit
    // request of the program); an answer of any status is true.
    virtual bool request(const HttpRequest& request, HttpResponse& response,
                         TransportError& error) = 0;

    // The URL with unsafe characters (spaces, control and non-ASCII bytes)
    // written as percent escapes; none, with error filled, when it does not
    // parse as a URL.
    virtual std::optional<std::string> canonicalize(std::string_view url,
                                                    TransportError& error) = 0;

    // Starts the request and returns at once (the request's texts are
    // copied). This runs request on a thread of its own, which holds the
    // transport: the transport must outlive it. A transport without threads
    // (the page) sends it its own way.
    virtual std::unique_ptr<PendingHttpRequest> start(const HttpRequest& request);
};

}  // namespace quenby
