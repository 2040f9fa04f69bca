/*
 * Makes outside text fit for HTML and decides which addresses a page may link to. escapeHtml goes
 * through the text one UTF-8 character at a time, with utf8Length telling where each ends.
 * Html::link uses both halves: the address must pass isSafeHref first, and then address and label
 * are escaped.
 */
#include "portal/pages_html.h"

#include <cstdint>

namespace quenby::portal {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of text, or 0
// (overlong forms, surrogates and values above U+10FFFF are not well formed).
std::size_t utf8Length(std::string_view text) {
    // The first byte is read without a test, so the text must not be empty; the loop in escapeHtml
    // sees to that.
    auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    std::size_t length = 0;
    // The range allowed for the second byte. Four lead bytes narrow it: E0 80 80, for example, is
    // refused as overlong because 80 lies below A0.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        char c = text.front();
        std::size_t length = utf8Length(text);
        if (length == 0) {
            out += kReplacement;
            // Skips a single byte, so a good character after a bad byte survives: C3 41 becomes
            // U+FFFD and "A".
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out += text.substr(0, length);
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&#39;";
        } else if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\t' || c == '\n') {
            out += c;
        }
        text.remove_prefix(length);
    }
    return out;
}

bool isSafeHref(std::string_view href) {
    // Has to come first: "//host/x" also starts with "/", but a browser takes it for another host.
    if (href.starts_with("//")) return false;
    return href.starts_with("/") || href.starts_with("?") || href.starts_with("http://") ||
           href.starts_with("https://");
}

Html& Html::link(std::string_view href, std::string_view label) {
    if (!isSafeHref(href)) return text(label);
    out_ += "<a href=\"";
    out_ += escapeHtml(href);
    out_ += "\">";
    out_ += escapeHtml(label);
    out_ += "</a>";
    return *this;
}

}  // namespace quenby::portal
