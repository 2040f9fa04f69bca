#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// The game's id at the score server and the portal.
inline constexpr std::int32_t kGameId = 38;

// A host name, optionally with ":port", as the settings give it.
struct HostPort {
    std::string host;
    std::uint16_t port = 80;
    bool operator==(const HostPort&) const = default;
};

// "name" or "name:port" with a port from 1 to 65535 and a name of dot-
// separated labels, each of 1 to 63 letters, digits and "-" that neither
// begins nor ends with "-"; none for anything else.
std::optional<HostPort> parseHostPort(std::string_view text);

// The settings of the online services. The defaults are compiled in; the
// environment variables QUENBY_SCORE_SERVER, QUENBY_PORTAL_HOST,
// QUENBY_REDIRECT_HOST, QUENBY_CONNECT_TIMEOUT_MS and
// QUENBY_REQUEST_TIMEOUT_MS replace them. A host variable that is set but
// invalid does not fall back to the default: that host is not used at all,
// so a login meant for another server never goes to the compiled-in one.
struct NetSettings {
    HostPort scoreServer;
    // The portal and redirect hosts, each possibly with ":port".
    std::string portalHost;
    std::string redirectHost;
    // False when the host's variable is set but invalid: nothing is sent
    // to it and no page on it is opened.
    bool scoreServerUsable = true;
    bool portalHostUsable = true;
    bool redirectHostUsable = true;
    std::uint32_t connectTimeoutMs = 10000;
    std::uint32_t requestTimeoutMs = 30000;
    // The user's private runtime folder ($XDG_RUNTIME_DIR), empty when unset.
    std::string runtimeFolder;
    // One line for each variable that was set but invalid, to be said once
    // at start.
    std::vector<std::string> problems;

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
