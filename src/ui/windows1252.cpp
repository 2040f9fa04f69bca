/*
 * Converts between Windows-1252 and UTF-8, using one table for both directions. Decoding takes any
 * byte, and the five bytes without a character become U+FFFD. Encoding is strict: malformed UTF-8
 * or a character outside the page yields no result at all.
 */
#include "ui/windows1252.h"

#include <array>

namespace quenby {

namespace {

// Code points of 0x80..0x9F; the rest of the page is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Three bytes are enough, since no code point from the page goes beyond 16 bits.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::optional<unsigned char> toByte(char32_t c) {
    // Code points 0x80 to 0x9F are left out here: the page uses those bytes for other characters,
    // so U+0080 has no byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // U+FFFD only marks gaps in the table; without this test it would encode as 0x81.
        if (kHighControls[i] == c && c != 0xFFFD) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace

char32_t windows1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) appendUtf8(out, windows1252ToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // Four-byte forms give -1 because they lie beyond the page's characters; a stray
        // continuation byte gives -1 too.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
        // Also refuses a sequence cut off by the end of the text, before the loop below reads past
        // it.
        if (extra < 0 || text.size() - i <= std::size_t(extra)) return std::nullopt;
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // For the bytes E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC, which toByte finds at
            // index 0 and returns as 0x80.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms are not valid UTF-8.
        if ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800)) return std::nullopt;
        auto byte = toByte(c);
        if (!byte) return std::nullopt;
        out += char(*byte);
        i += std::size_t(extra) + 1;
    }
    return out;
}

}  // namespace quenby
