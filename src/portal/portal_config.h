#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_settings.h"
#include "portal/database.h"

namespace quenby::portal {

// A released client build: its executable's checksum and length as the
// client reports them (f8, f9), and its version code.
struct Release {
    std::uint32_t checksum = 0;
    std::uint32_t length = 0;
    std::int32_t versionCode = 0;
    bool operator==(const Release&) const = default;
};

// A competition period: from its start up to (not including) its end, in
// seconds since 1970 (UTC).
struct Period {
    std::string name;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct ServerLimits {
    std::size_t headerBytes = 8192;
    // The client's body buffer is 16 KiB.
    std::size_t bodyBytes = 16384;
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{10000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{30000};
    // After SIGTERM, how long requests in flight may still take.
    std::chrono::milliseconds stopGrace{10000};
};

struct PortalConfig {
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 8080;
    int threads = 16;
    // The data folder holds the default SQLite file.
    std::string dataFolder = ".";
    // "sqlite:PATH" or "postgresql://..."; empty: sqlite:DATA/portal.db.
    std::string database;
    // How long a PostgreSQL connection waits on its server.
    DatabaseWaits databaseWaits;
    ScrambleKey scrambleKey{};
    std::int32_t counterBias = 0;
    std::int32_t counterMask = 0;
    std::vector<Period> periods;
    // The newest release's version code (above 1).
    std::int32_t latestVersion = 2;
    std::vector<Release> releases;
    // Client executables given with --accept-build, read at start.
    std::vector<std::string> acceptBuilds;
    // Where mail goes (smtp://host:port) and the portal's own address.
    std::string smtpRelay;
    std::string mailFrom = "portal@zentivo.example";
    // The address the pages and mails link to (scheme and host).
    std::string publicUrl = "http://www.zentivo.example";
    // Where the game is downloaded: the update page's link and the mail
    // that sends the game to a friend. Empty: the public address.
    std::string downloadUrl;
    // The redirect host's targets, by button name.
    std::map<std::string, std::string> redirects;
    // Proxies whose X-Forwarded-For names the client (a TLS proxy in front).
    std::vector<std::string> trustedProxies;
    // Page origins allowed to read the JSON API.
    std::vector<std::string> corsOrigins;
    // How long a process answers the top of a board from what it read
    // before: the most the lists may lag behind a report stored by another
    // process (0: read every time).
    std::chrono::milliseconds boardCacheAge{250};
    // How long a process counts ranks from a table of the players at each
    // score read before: the most a rank may lag behind others' reports.
    std::chrono::milliseconds rankCacheAge{2000};
    // Clients besides the loopback addresses that may read the operator's
    // endpoints (the health check).
    std::vector<std::string> operatorAddresses;
    // The browser build's files, served under /play/ when set.
    std::string webRoot;
    ServerLimits limits;
    // Argon2id cost of a stored password.
    std::uint64_t passwordOps = 2;
    std::size_t passwordMemoryKiB = 19 * 1024;
    // Argon2id runs one process makes at once (each takes the memory above).
    int passwordHashesAtOnce = 4;
    // The window in which wrong passwords are counted against their limits.
    std::int64_t wrongPasswordWindowSeconds = 15 * 60;
    // Bounds on proving one replay: CPU seconds of its play, and wall
    // seconds (a claim older than twice that is taken up again).
    std::int64_t proofCpuSeconds = 10;
    std::int64_t proofWallSeconds = 60;
    // What follows "admin" on the command line.
    std::vector<std::string> adminCommand;

    // The defaults: the build's key, bias and mask.
    static PortalConfig defaults();
    // The database URL with the default applied.
    std::string databaseUrl() const;
    // The period that holds the time, if any.
    const Period* periodAt(std::int64_t seconds) const;
    const Period* periodNamed(std::string_view name) const;
    // The release with that checksum and length, if any.
    const Release* release(std::uint32_t checksum, std::uint32_t length) const;
};

struct CommandLine {
    PortalConfig config;
    bool help = false;
    bool version = false;
    // Empty when the arguments were understood.
    std::string error;
};

// The program's arguments (without the program name); "--config FILE" reads
// "name = value" lines of the same names at its place.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

// "2027-01-31" as seconds since 1970 at 00:00 UTC.
std::optional<std::int64_t> parseDate(std::string_view text);

}  // namespace quenby::portal
