/*
 * Converts the program's registry values, URLs, menus and strings into text the page can take, and
 * turns stored items and page input back into the program's bytes. Program text is Windows-1252
 * and page text is UTF-8, so text crosses over through windows1252ToUtf8 and utf8ToWindows1252.
 * encodeStoredValue and decodeStoredValue form a pair built on the same prefixes: a change on one
 * side alone leaves items already in storage unreadable. The functions share no state and can be
 * called in any order.
 */
#include "web/web_text.h"

#include <algorithm>
#include <charconv>

#include "ui/windows1252.h"

namespace quenby {

namespace {

// The readable forms, and the hexadecimal form that keeps any bytes of a
// type ("string-hex:", "dword-hex:", and "binary:" for binary data).
constexpr std::string_view kPrefixString = "string:";
constexpr std::string_view kPrefixDword = "dword:";
constexpr std::string_view kPrefixBinary = "binary:";
// The hyphen keeps the two forms of a type apart: "string-hex:" does not start with "string:", so
// the order in which the prefixes are tested does not matter.
constexpr std::string_view kHexSuffix = "-hex:";

std::string_view typeName(RegistryType type) {
    switch (type) {
        case RegistryType::String:
            return "string";
        case RegistryType::Dword:
            return "dword";
        case RegistryType::Binary:
            return "binary";
    }
    return "binary";
}

std::string hexOf(const std::vector<std::uint8_t>& data) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : data) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

// Empty text gives an empty vector, not a failure. Digits may be upper or lower case, though hexOf
// writes lower case.
std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::uint8_t byte = 0;
        auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        // from_chars stops quietly at the first character that is no digit: for "1g" it reports
        // success after "1", so the end must be checked too.
        if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        out.push_back(byte);
    }
    return out;
}

// '%' is not in the list, so a URL that is already escaped keeps its "%20" and is not escaped
// twice.
bool mustEscape(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    return std::string_view("\"<>\\^`{|}").find(char(c)) != std::string_view::npos;
}

void appendMenuItems(std::string& out, const std::vector<MenuItem>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (i) out += ',';
        out += "{\"text\":" + jsonText(item.text) + ",\"id\":" + std::to_string(item.id) +
               ",\"enabled\":" + (item.enabled ? "true" : "false") +
               ",\"checked\":" + (item.checked ? "true" : "false") +
               ",\"popup\":" + (item.popup ? "true" : "false") +
               ",\"separator\":" + (item.separator ? "true" : "false") + ",\"items\":";
        appendMenuItems(out, item.items);
        out += '}';
    }
    out += ']';
}

// The length of the UTF-8 sequence that starts with byte lead.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A continuation byte, or one from 0xF8 up, counts as a length of one, so a caller that steps
    // by this length always moves on.
    return 1;
}

}  // namespace

std::string encodeStoredValue(const RegistryValue& value) {
    const std::string_view bytes(reinterpret_cast<const char*>(value.data.data()),
                                 value.data.size());
    if (value.type == RegistryType::String) {
        std::string text = windows1252ToUtf8(bytes);
        // The five bytes the code page leaves undefined do not come back.
        if (utf8ToWindows1252(text) == std::string(bytes)) return std::string(kPrefixString) + text;
    }
    // A dword that is not exactly four bytes long has no number form and falls through to
    // "dword-hex:", which keeps its length.
    if (value.type == RegistryType::Dword && value.data.size() == 4) {
        std::uint32_t number = 0;
        // Lowest byte first, whatever the machine's own byte order: 01 02 00 00 gives 1 + 2 * 256
        // = 513, stored as "dword:513".
        for (int i = 0; i < 4; ++i) number |= std::uint32_t(value.data[i]) << (8 * i);
        return std::string(kPrefixDword) + std::to_string(number);
    }
    if (value.type == RegistryType::Binary) return std::string(kPrefixBinary) + hexOf(value.data);
    return std::string(typeName(value.type)) + std::string(kHexSuffix) + hexOf(value.data);
}

std::optional<RegistryValue> decodeStoredValue(std::string_view text) {
    for (RegistryType type : {RegistryType::String, RegistryType::Dword}) {
        const std::string prefix = std::string(typeName(type)) + std::string(kHexSuffix);
        if (text.starts_with(prefix)) {
            auto bytes = bytesOfHex(text.substr(prefix.size()));
            if (!bytes) return std::nullopt;
            return RegistryValue{type, std::move(*bytes)};
        }
    }
    if (text.starts_with(kPrefixString)) {
        auto bytes = utf8ToWindows1252(text.substr(kPrefixString.size()));
        if (!bytes) return std::nullopt;
        return RegistryValue{RegistryType::String, {bytes->begin(), bytes->end()}};
    }
    if (text.starts_with(kPrefixDword)) {
        std::string_view digits = text.substr(kPrefixDword.size());
        std::uint32_t number = 0;
        // Signs, spaces, trailing characters and numbers above 4294967295 are refused, so none of
        // them yields a value.
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
            return std::nullopt;
        }
        RegistryValue value{RegistryType::Dword, {}};
        for (int i = 0; i < 4; ++i) value.data.push_back(std::uint8_t(number >> (8 * i)));
        return value;
    }
    if (text.starts_with(kPrefixBinary)) {
        auto bytes = bytesOfHex(text.substr(kPrefixBinary.size()));
        if (!bytes) return std::nullopt;
        return RegistryValue{RegistryType::Binary, std::move(*bytes)};
    }
    return std::nullopt;
}

std::optional<std::string> canonicalWebUrl(std::string_view url) {
    std::size_t schemeEnd = 0;
    if (url.starts_with("http://")) {
        schemeEnd = 7;
    } else if (url.starts_with("https://")) {
        schemeEnd = 8;
    } else {
        return std::nullopt;
    }
    if (url.size() == schemeEnd || url[schemeEnd] == '/') return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        if (mustEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string jsonText(std::string_view windows1252) {
    return jsonUtf8Text(windows1252ToUtf8(windows1252));
}

std::string jsonUtf8Text(std::string_view utf8) {
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789abcdef";
    // Unsigned, so that the bytes of a multi-byte character do not fall under 0x20 in the test
    // below; they are copied as they are.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

std::string menuJson(const Menu& menu) {
    std::string out;
    appendMenuItems(out, menu.items);
    return out;
}

std::string pageTextToWindows1252(std::string_view utf8) {
    std::string out;
    // Each character is converted by itself, so one that has no Windows-1252 form costs a single
    // "?" and the rest of the text is kept.
    for (std::size_t i = 0; i < utf8.size();) {
        // A sequence cut off by the end of the text is shortened to what is left, so i stops
        // exactly at the size.
        const std::size_t length = std::min(sequenceLength(utf8[i]), utf8.size() - i);
        auto one = utf8ToWindows1252(utf8.substr(i, length));
        out += one && one->size() == 1 ? *one : std::string("?");
        i += length;
    }
    return out;
}

}  // namespace quenby
