#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenby::portal {

inline constexpr std::string_view kSessionCookie = "quenby_session";
inline constexpr std::string_view kLanguageCookie = "quenby_lang";
// Over TLS the form cookie's name carries the __Host- prefix, so no other
// host of the domain can set it.
inline constexpr std::string_view kFormCookie = "quenby_form";
inline constexpr std::string_view kSecureFormCookie = "__Host-quenby_form";

// The Set-Cookie value (a value that is not a token is left empty): HttpOnly, SameSite=Lax, the
// whole site, for maxAgeSeconds (0 removes it), Secure when the pages are served over TLS.
std::string sessionCookie(std::string_view token, std::int64_t maxAgeSeconds, bool secure);
std::string languageCookie(std::string_view code, bool secure);
// The form cookie: the token every form of the pages must send back, as the
// browser's session keeps it; HttpOnly, SameSite=Strict.
std::string formCookie(std::string_view token, bool secure);
// A form sent with a token that matches its form cookie (in constant time).
bool formTokenMatches(std::string_view cookieHeader, std::string_view sent, bool secure);

// The value of the named cookie in a Cookie header, if there.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

// A session or form token as handed out (64 lower-case hex digits);
// anything else in the cookie is not looked up.
bool isSessionToken(std::string_view text);

}  // namespace quenby::portal
