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

// The form token of a browser that showed the form: its form cookie holds
// it and the form's hidden field sends it back.
inline constexpr std::string_view kBrowserFormToken =
    "5f0c3a9e1b7d24c6a8e03f5b9d1c7e2a4b6d8f0a2c4e6b8d0f1a3c5e7b9d2f4a";
std::string withFormToken(const std::string& form);
std::string cookieWithFormToken(const std::string& cookie);

// A GET, or a form POST when form is given (sent as the browser that showed
// the form sends it, with its form token), with libcurl: the cookie and the
// Accept-Language header when given; redirects are not followed.
PageAnswer fetchPage(const std::string& url, const std::string& form = {},
                     const std::string& cookie = {}, const std::string& language = {});
// A form POST exactly as given: no token is added.
PageAnswer postForm(const std::string& url, const std::string& form, const std::string& cookie);

}  // namespace quenby::portal
