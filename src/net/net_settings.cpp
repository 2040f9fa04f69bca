/*
 * Builds the network settings from compiled-in defaults and then lets named variables override
 * them. `fromEnvironment` passes a getenv lookup to `fromLookup`, which checks hosts and timeouts
 * with the parsers above it. A refused value does not stop the rest: it adds a line to problems,
 * and for a host it also clears that host's usable flag. The scramble key comes from the build
 * alone and is checked at compile time.
 */
#include "net/net_settings.h"

#include <cstdlib>

#ifndef QUENBY_SCORE_SERVER
#error "QUENBY_SCORE_SERVER must be defined by the build"
#endif
#ifndef QUENBY_PORTAL_HOST
#error "QUENBY_PORTAL_HOST must be defined by the build"
#endif
#ifndef QUENBY_REDIRECT_HOST
#error "QUENBY_REDIRECT_HOST must be defined by the build"
#endif
#ifndef QUENBY_SCRAMBLE_KEY
#error "QUENBY_SCRAMBLE_KEY must be defined by the build"
#endif

namespace quenby {

namespace {

constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Negative for anything but a hex digit, which validKeyText relies on.
    return -1;
}

constexpr bool validKeyText(std::string_view text) {
    if (text.size() != 16) return false;
    for (char c : text) {
        if (hexValue(c) < 0) return false;
    }
    return true;
}

// Does no checking of its own, so the text must have passed validKeyText. The first digit of a
// pair is the high half: "a7" gives 10 * 16 + 7 = 167.
constexpr ScrambleKey keyFromText(std::string_view text) {
    ScrambleKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = std::uint8_t(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    }
    return key;
}

static_assert(validKeyText(QUENBY_SCRAMBLE_KEY), "QUENBY_SCRAMBLE_KEY needs 16 hex digits");

bool validLabel(std::string_view label) {
    // These are the usual DNS limits for one label. An empty label also covers a leading, doubled
    // or trailing dot in the whole name.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    for (char c : label) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool validHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    for (;;) {
        std::size_t dot = name.find('.');
        // Without a dot, find gives npos and substr takes all that is left, so the last label is
        // checked before the loop ends. Dotted IPv4 addresses pass too, as digits are allowed.
        if (!validLabel(name.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        name.remove_prefix(dot + 1);
    }
}

std::optional<std::uint32_t> parseMilliseconds(std::string_view text) {
    // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow.
    // Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint32_t(c - '0');
    }
    if (value == 0) return std::nullopt;
    return value;
}

// The value as it can be shown on one line: control and non-ASCII bytes as
// \xNN, at most 80 characters of it.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text.substr(0, 80)) {
        // A plain char may be negative, which would break the range test and the index into kHex.
        auto byte = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, because the text is shown between
        // quotes and \x marks an escape.
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    if (text.size() > 80) out += "...";
    return out;
}

}  // namespace

const ScrambleKey kScrambleKey = keyFromText(QUENBY_SCRAMBLE_KEY);

std::optional<HostPort> parseHostPort(std::string_view text) {
    HostPort result;
    std::size_t colon = text.find(':');
    // Without a colon the whole text is the name. An IPv6 address such as "::1" is refused, since
    // nothing stands before its first colon.
    std::string_view name = text.substr(0, colon);
    if (!validHostName(name)) return std::nullopt;
    result.host = std::string(name);
    if (colon != std::string_view::npos) {
        std::string_view digits = text.substr(colon + 1);
        // Five digits reach at most 99999, so the number cannot overflow before the range test.
        // When there is no colon, the port keeps HostPort's default.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        std::uint32_t port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            port = port * 10 + std::uint32_t(c - '0');
        }
        if (port == 0 || port > 65535) return std::nullopt;
        result.port = std::uint16_t(port);
    }
    return result;
}

NetSettings NetSettings::defaults() {
    NetSettings settings;
    settings.scoreServer = parseHostPort(QUENBY_SCORE_SERVER).value_or(HostPort{"localhost", 80});
    settings.portalHost = QUENBY_PORTAL_HOST;
    settings.redirectHost = QUENBY_REDIRECT_HOST;
    return settings;
}

NetSettings NetSettings::fromLookup(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
    NetSettings settings = defaults();
    // Just records the problem; each caller decides which setting to keep or mark unusable.
    auto refuse = [&settings](const char* name, const std::string& text, const char* outcome) {
        settings.problems.push_back(std::string(name) + "=\"" + printable(text) +
                                    "\" is not valid: " + outcome);
    };
    constexpr const char* kHostUnused =
        "not a host name with an optional port; nothing is sent there";
    if (auto text = lookup("QUENBY_SCORE_SERVER")) {
        if (auto server = parseHostPort(*text)) {
            settings.scoreServer = *server;
        } else {
            // scoreServer still holds the default here, so the flag has to be tested before use,
            // as HttpClient::open does. Falling back silently would send data to a server the user
            // did not choose.
            settings.scoreServerUsable = false;
            refuse("QUENBY_SCORE_SERVER", *text, kHostUnused);
        }
    }
    if (auto text = lookup("QUENBY_PORTAL_HOST")) {
        settings.portalHostUsable = parseHostPort(*text).has_value();
        if (settings.portalHostUsable) {
            // The parse is just a check: the text is kept whole, with its port if it has one.
            settings.portalHost = *text;
        } else {
            refuse("QUENBY_PORTAL_HOST", *text, kHostUnused);
        }
    }
    if (auto text = lookup("QUENBY_REDIRECT_HOST")) {
        settings.redirectHostUsable = parseHostPort(*text).has_value();
        if (settings.redirectHostUsable) {
            settings.redirectHost = *text;
        } else {
            refuse("QUENBY_REDIRECT_HOST", *text, kHostUnused);
        }
    }
    constexpr const char* kTimeoutKept = "not 1 to 999999999 milliseconds; the default is used";
    if (auto text = lookup("QUENBY_CONNECT_TIMEOUT_MS")) {
        // A bad timeout leaves the default in force and needs no usable flag, unlike a bad host.
        if (auto ms = parseMilliseconds(*text)) {
            settings.connectTimeoutMs = *ms;
        } else {
            refuse("QUENBY_CONNECT_TIMEOUT_MS", *text, kTimeoutKept);
        }
    }
    if (auto text = lookup("QUENBY_REQUEST_TIMEOUT_MS")) {
        if (auto ms = parseMilliseconds(*text)) {
            settings.requestTimeoutMs = *ms;
        } else {
            refuse("QUENBY_REQUEST_TIMEOUT_MS", *text, kTimeoutKept);
        }
    }
    if (auto text = lookup("XDG_RUNTIME_DIR")) settings.runtimeFolder = *text;
    return settings;
}

NetSettings NetSettings::fromEnvironment() {
    return fromLookup([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // Unset and empty differ: an unset variable keeps the default, while an empty host or
        // timeout is passed on and refused.
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace quenby
