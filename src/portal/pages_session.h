#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenby::portal {

inline constexpr std::string_view kSessionCookie = "quenby_session";
inline constexpr std::string_view kLanguageCookie = "quenby_lang";

// 32 random bytes from libsodium as 64 hex digits: what the cookie holds.
std::string newSessionToken();

// What storage keeps of a token: its BLAKE2b hash in hex, so a copy of the
// database opens no session.
std::string sessionKey(std::string_view token);

// The Set-Cookie value: HttpOnly, SameSite=Lax, the whole site, for
// maxAgeSeconds (0 removes it), Secure when the pages are served over TLS.
std::string sessionCookie(std::string_view token, std::int64_t maxAgeSeconds, bool secure);
std::string languageCookie(std::string_view code, bool secure);

// The value of the named cookie in a Cookie header, if there.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

// A token as newSessionToken makes them (64 lower-case hex digits).
bool isSessionToken(std::string_view text);

}  // namespace quenby::portal
