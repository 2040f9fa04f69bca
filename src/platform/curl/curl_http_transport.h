#pragma once

#include <memory>
#include <string>

#include "platform/http_transport.h"

namespace quenby {

struct CurlLibrary;

// The libcurl the build found, by its versioned name.
inline constexpr const char* kCurlLibraryFile = QUENBY_CURL_LIBRARY;

// The HTTP transport on libcurl: one easy handle per request, plain HTTP
// only, no redirects followed, proxies as the environment configures them.
// libcurl is loaded by name on first use, so the program starts without
// it and a machine without it gets "no HTTP library" rather than a crash.
// A quit request of the program (platform/quit_request.h) ends a transfer
// within about a second.
class CurlHttpTransport : public HttpTransport {
public:
    explicit CurlHttpTransport(std::string libraryFile = kCurlLibraryFile);
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    bool available() override;
    bool request(const HttpRequest& request, HttpResponse& response,
                 TransportError& error) override;
    std::optional<std::string> canonicalize(std::string_view url, TransportError& error) override;

private:
    class Library;
    const CurlLibrary* library();

    std::string libraryFile_;
    std::unique_ptr<Library> library_;
};

// Escapes what a URL must not hold as it stands (spaces, control bytes,
// bytes above 127 and " < > \ ^ ` { | }) as "%" and two upper-case hex
// digits; everything else, existing escapes included, is kept.
std::string escapeUnsafeUrlBytes(std::string_view url);

// The program's transport.
HttpTransport& curlHttpTransport();

}  // namespace quenby
