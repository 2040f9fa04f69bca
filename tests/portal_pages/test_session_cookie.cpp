/*
 * Checks the exact Set-Cookie texts the portal writes and how it reads a browser's Cookie header.
 */
#include <gtest/gtest.h>

#include "portal/pages_session.h"

namespace quenby::portal {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(SessionCookie, IsHttpOnlyAndSameSiteForTheWholeSite) {
    EXPECT_EQ(sessionCookie(kToken, 43200, false),
              std::string("quenby_session=") + kToken +
                  "; Path=/; Max-Age=43200; HttpOnly; SameSite=Lax");
    EXPECT_TRUE(sessionCookie(kToken, 60, true).ends_with("; SameSite=Lax; Secure"));
}

// A value that is no token of 64 lower-case hex digits is left out, so a line break in it cannot
// start another header. Max-Age=0 makes the browser delete the cookie.
TEST(SessionCookie, CarriesNothingButAToken) {
    EXPECT_EQ(sessionCookie("x\r\nSet-Cookie: admin=1", 60, false),
              "quenby_session=; Path=/; Max-Age=60; HttpOnly; SameSite=Lax");
    EXPECT_EQ(sessionCookie("", 0, false),
              "quenby_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    EXPECT_TRUE(isSessionToken(kToken));
    EXPECT_FALSE(isSessionToken(std::string(kToken).substr(1)));
    EXPECT_FALSE(isSessionToken(std::string(63, 'a') + "G"));
}

// The age is 365 days of 86400 seconds. An unknown code is replaced by "sv" and not copied.
TEST(SessionCookie, LanguageCookieKeepsOnlyTheTwoCodes) {
    EXPECT_EQ(languageCookie("en", false),
              "quenby_lang=en; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax");
    EXPECT_EQ(languageCookie("<x>", false).substr(0, 15), "quenby_lang=sv;");
}

TEST(CookieHeader, FindsTheNamedValueAmongOthers) {
    EXPECT_EQ(cookieValue("a=1; quenby_session=abc; b=2", "quenby_session").value_or("-"), "abc");
    EXPECT_EQ(cookieValue("quenby_lang=en", "quenby_lang").value_or("-"), "en");
    // The whole name must match, so "xquenby_lang" is passed over, and spaces around the equals
    // sign are dropped.
    EXPECT_EQ(cookieValue("xquenby_lang=en; quenby_lang = sv", "quenby_lang").value_or("-"), "sv");
    EXPECT_FALSE(cookieValue("a=1;b=2", "quenby_session"));
    EXPECT_FALSE(cookieValue("", "quenby_session"));
}

}  // namespace
}  // namespace quenby::portal
