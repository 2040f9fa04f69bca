/*
 * Checks the lowest layer of the pages: escapeHtml, the filter for link addresses and the Html
 * builder's link method. The escaping cases pair raw bytes with their exact output, broken UTF-8
 * included.
 */
#include <gtest/gtest.h>

#include <string>

#include "portal/pages_html.h"

namespace quenby::portal {
namespace {

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

class EscapeHtml : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeHtml, WritesHostileTextAsInertText) {
    EXPECT_EQ(escapeHtml(GetParam().input), GetParam().expected);
}

// Each byte of a broken sequence becomes its own U+FFFD, the bytes EF BF BD: the overlong C0 BC,
// which a lax decoder reads as "<", gives two. The control case passes its length because a plain
// literal would end at the zero byte inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeHtml,
    ::testing::Values(
        EscapeCase{"plain", "Tarvo 120", "Tarvo 120"},
        EscapeCase{"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        EscapeCase{"attribute_break", "\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
        EscapeCase{"single_quote", "a' b", "a&#39; b"},
        EscapeCase{"ampersand_entity", "&lt;&amp;", "&amp;lt;&amp;amp;"},
        EscapeCase{"swedish_letters", "Åsa Öberg på väg", "Åsa Öberg på väg"},
        EscapeCase{"controls_dropped", std::string("a\0b\x1b[31mc\x7f", 11), "ab[31mc"},
        EscapeCase{"tab_and_newline_kept", "a\tb\nc", "a\tb\nc"},
        EscapeCase{"lone_continuation", "a\x80z", "a\xEF\xBF\xBDz"},
        EscapeCase{"overlong_less_than", "\xC0\xBCscript", "\xEF\xBF\xBD\xEF\xBF\xBDscript"},
        EscapeCase{"truncated_sequence", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"four_byte_kept", "\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
        EscapeCase{"above_unicode", "\xF4\x90\x80\x80",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// An address starting with "//" is refused although it begins with a slash, because a browser
// reads what follows as another host.
TEST(HtmlLinks, KeepOnlyPortalPathsQueriesAndWebAddresses) {
    EXPECT_TRUE(isSafeHref("/user/"));
    EXPECT_TRUE(isSafeHref("?lang=en"));
    EXPECT_TRUE(isSafeHref("https://example.org/game.deb"));
    EXPECT_FALSE(isSafeHref("javascript:alert(1)"));
    EXPECT_FALSE(isSafeHref("//evil.example/"));
    EXPECT_FALSE(isSafeHref("data:text/html,x"));
    EXPECT_FALSE(isSafeHref(""));
}

TEST(HtmlLinks, EscapeTheAddressAndTheLabel) {
    Html html;
    html.link("/a?x=1&y=\"2\"", "<b>");
    EXPECT_EQ(html.str(), "<a href=\"/a?x=1&amp;y=&quot;2&quot;\">&lt;b&gt;</a>");
}

// A refused address drops the whole anchor and leaves the label, so the reader still sees the
// text.
TEST(HtmlLinks, LeaveAScriptAddressAsPlainText) {
    Html html;
    html.link("javascript:alert(1)", "click");
    EXPECT_EQ(html.str(), "click");
}

}  // namespace
}  // namespace quenby::portal
