#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenby::portal {

inline constexpr std::string_view kSessionCookie = "quenby_session";
inline constexpr std::string_view kLanguageCookie = "quenby_lang";

// The Set-Cookie value (a value that is not a token is left empty): HttpOnly, SameSite=Lax, the
// whole site, for maxAgeSeconds (0 removes it), Secure when the pages are served over TLS.
std::string sessionCookie(std::string_view token, std::int64_t maxAgeSeconds, bool secure);
std::string languageCookie(std::string_view code, bool secure);

// The value of the named cookie in a Cookie header, if there.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

// A session token as the accounts hand them out (64 lower-case hex digits);
// anything else in the cookie is not looked up.
bool isSessionToken(std::string_view text);

}  // namespace quenby::portal
