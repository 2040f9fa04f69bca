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
    return -1;
}

constexpr bool validKeyText(std::string_view text) {
    if (text.size() != 16) return false;
    for (char c : text) {
        if (hexValue(c) < 0) return false;
    }
    return true;
}

constexpr ScrambleKey keyFromText(std::string_view text) {
    ScrambleKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = std::uint8_t(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    }
    return key;
}

static_assert(validKeyText(QUENBY_SCRAMBLE_KEY), "QUENBY_SCRAMBLE_KEY needs 16 hex digits");

bool validHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::uint32_t> parseMilliseconds(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint32_t(c - '0');
    }
    if (value == 0) return std::nullopt;
    return value;
}

}  // namespace

const ScrambleKey kScrambleKey = keyFromText(QUENBY_SCRAMBLE_KEY);

std::optional<HostPort> parseHostPort(std::string_view text) {
    HostPort result;
    std::size_t colon = text.find(':');
    std::string_view name = text.substr(0, colon);
    if (!validHostName(name)) return std::nullopt;
    result.host = std::string(name);
    if (colon != std::string_view::npos) {
        std::string_view digits = text.substr(colon + 1);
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
    if (auto text = lookup("QUENBY_SCORE_SERVER")) {
        if (auto server = parseHostPort(*text)) settings.scoreServer = *server;
    }
    if (auto text = lookup("QUENBY_PORTAL_HOST"); text && parseHostPort(*text)) {
        settings.portalHost = *text;
    }
    if (auto text = lookup("QUENBY_REDIRECT_HOST"); text && parseHostPort(*text)) {
        settings.redirectHost = *text;
    }
    if (auto text = lookup("QUENBY_CONNECT_TIMEOUT_MS")) {
        if (auto ms = parseMilliseconds(*text)) settings.connectTimeoutMs = *ms;
    }
    if (auto text = lookup("QUENBY_REQUEST_TIMEOUT_MS")) {
        if (auto ms = parseMilliseconds(*text)) settings.requestTimeoutMs = *ms;
    }
    return settings;
}

NetSettings NetSettings::fromEnvironment() {
    return fromLookup([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace quenby
