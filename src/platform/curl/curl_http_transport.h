#pragma once

#include "platform/http_transport.h"

namespace quenby {

// The HTTP transport on libcurl: one easy handle per request, plain HTTP
// only, no redirects followed, proxies as the environment configures them.
class CurlHttpTransport : public HttpTransport {
public:
    CurlHttpTransport();

    bool request(const HttpRequest& request, HttpResponse& response,
                 TransportError& error) override;
    std::optional<std::string> canonicalize(std::string_view url, TransportError& error) override;
};

// Escapes what a URL must not hold as it stands (spaces, control bytes,
// bytes above 127 and " < > \ ^ ` { | }) as "%" and two upper-case hex
// digits; everything else, existing escapes included, is kept.
std::string escapeUnsafeUrlBytes(std::string_view url);

// The program's transport.
HttpTransport& curlHttpTransport();

}  // namespace quenby
