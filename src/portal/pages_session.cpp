/*
 * Writes the Set-Cookie values of the pages and reads cookies back out of a request's Cookie
 * header. isSessionToken guards both directions: a session or form token that fails it is written
 * as an empty value, and one in a request cannot match. formCookie and formTokenMatches need the
 * same secure flag, since it picks the cookie's name.
 */
#include "portal/pages_session.h"

#include <sodium.h>

namespace quenby::portal {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string sessionCookie(std::string_view token, std::int64_t maxAgeSeconds, bool secure) {
    std::string cookie(kSessionCookie);
    cookie += "=";
    cookie += isSessionToken(token) ? token : std::string_view();
    cookie += "; Path=/; Max-Age=" + std::to_string(maxAgeSeconds) + "; HttpOnly; SameSite=Lax";
    if (secure) cookie += "; Secure";
    return cookie;
}

std::string languageCookie(std::string_view code, bool secure) {
    std::string cookie(kLanguageCookie);
    cookie += "=";
    cookie += code == "en" ? "en" : "sv";
    cookie += "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax";
    if (secure) cookie += "; Secure";
    return cookie;
}

std::string formCookie(std::string_view token, bool secure) {
    std::string cookie(secure ? kSecureFormCookie : kFormCookie);
    cookie += "=";
    cookie += isSessionToken(token) ? token : std::string_view();
    // Without Max-Age the cookie ends with the browser's session; the __Host- name needs Secure,
    // Path=/ and no Domain.
    cookie += "; Path=/; HttpOnly; SameSite=Strict";
    if (secure) cookie += "; Secure";
    return cookie;
}

bool formTokenMatches(std::string_view cookieHeader, std::string_view sent, bool secure) {
    auto kept = cookieValue(cookieHeader, secure ? kSecureFormCookie : kFormCookie);
    if (!kept || !isSessionToken(*kept) || !isSessionToken(sent)) return false;
    // Both are 64 characters by now, so reading sent.size() bytes stays inside kept.
    return sodium_memcmp(kept->data(), sent.data(), sent.size()) == 0;
}

std::optional<std::string> cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        std::size_t semicolon = header.find(';');
        std::string_view pair = trim(header.substr(0, semicolon));
        // The first '=' splits, so "b=x=y" gives b the value "x=y".
        std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name) {
            return std::string(trim(pair.substr(equals + 1)));
        }
        // Without this stop npos + 1 would wrap to 0 and the loop would not advance.
        if (semicolon == std::string_view::npos) break;
        header.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

bool isSessionToken(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace quenby::portal
