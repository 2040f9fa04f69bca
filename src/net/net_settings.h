#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenby {

// The game's id at the score server and the portal.
inline constexpr std::int32_t kGameId = 38;

// A host name, optionally with ":port", as the settings give it.
struct HostPort {
    std::string host;
    std::uint16_t port = 80;
    bool operator==(const HostPort&) const = default;
};

// "name" or "name:port" with a name of letters, digits, "-" and "." and a
// port from 1 to 65535; none for anything else.
std::optional<HostPort> parseHostPort(std::string_view text);

// The settings of the online services. The defaults are compiled in; the
// environment variables QUENBY_SCORE_SERVER, QUENBY_PORTAL_HOST,
// QUENBY_REDIRECT_HOST, QUENBY_CONNECT_TIMEOUT_MS and
// QUENBY_REQUEST_TIMEOUT_MS replace them when they hold a valid value.
struct NetSettings {
    HostPort scoreServer;
    // The portal and redirect hosts, each possibly with ":port".
    std::string portalHost;
    std::string redirectHost;
    std::uint32_t connectTimeoutMs = 10000;
    std::uint32_t requestTimeoutMs = 30000;

    // The compiled-in defaults.
    static NetSettings defaults();
    // The defaults with the valid values found by lookup (an environment
    // reader: the variable's text, or none when it is not set).
    static NetSettings fromLookup(
        const std::function<std::optional<std::string>(const char*)>& lookup);
    // The defaults with the process environment applied.
    static NetSettings fromEnvironment();
};

// The 8-byte key of the score report's scramble, shared with the score
// server; set at build time (QUENBY_SCRAMBLE_KEY, 16 hex digits).
using ScrambleKey = std::array<std::uint8_t, 8>;
extern const ScrambleKey kScrambleKey;

}  // namespace quenby
