#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenby {

// The program's texts are 8-bit Windows-1252. These convert them to and
// from UTF-8 for the toolkit and for the sources of the string tables.

// The Unicode code point of one Windows-1252 byte; the five bytes the code
// page leaves undefined map to U+FFFD.
char32_t windows1252ToCodePoint(unsigned char byte);

std::string windows1252ToUtf8(std::string_view text);

// None when the text is not valid UTF-8 or holds a character the code page
// cannot show.
std::optional<std::string> utf8ToWindows1252(std::string_view text);

}  // namespace quenby
