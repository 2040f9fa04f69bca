#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenby::portal {

// One answer as a browser sees it, before following any redirect.
struct PageAnswer {
    long status = 0;
    std::string body;
    // Header lines as received, names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;

    std::string header(std::string_view name) const;
    // The "name=value" part of the first Set-Cookie.
    std::string cookie() const;
};

// A GET, or a form POST when form is given, with libcurl: the cookie and
// the Accept-Language header when given; redirects are not followed.
PageAnswer fetchPage(const std::string& url, const std::string& form = {},
                     const std::string& cookie = {}, const std::string& language = {});

}  // namespace quenby::portal
