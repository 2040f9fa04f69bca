/*
 * Turns the command line and config files into a PortalConfig and looks up its periods and
 * releases. One option table drives it: the argument loop and the file reader both find a name
 * there and hand the text to its setter, and the usage text lists it. Setters answer false for
 * text they do not take, and the caller then writes line.error and stops. Settings land in reading
 * order, so a later value replaces an earlier one and repeatable options add up. Executables to
 * accept are hashed last, once the newest version code is settled.
 */
#include "portal/portal_config.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/guarded_counter.h"
#include "net/score_fields.h"

namespace quenby::portal {

namespace {

// Takes decimal digits, or hex digits after 0x: "0x1F" gives 31. Number's own range is the limit,
// so 65536 is refused for a 16-bit port, and so is a minus sign for an unsigned type.
template <typename Number>
bool parseNumber(std::string_view text, Number& out) {
    if (text.empty()) return false;
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // from_chars stops at the first character it cannot use, so "12x" is only refused by the
    // comparison with the end. By then out already holds 12: after false, its value must not be
    // used.
    return error == std::errc() && end == text.data() + text.size();
}

// Reads two hex digits per key element, the first pair into key[0]. There is no 0x prefix here,
// unlike in parseNumber.
std::optional<ScrambleKey> parseKey(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    ScrambleKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char* first = text.data() + 2 * i;
        auto [end, error] = std::from_chars(first, first + 2, key[i], 16);
        // A pair with one good digit, such as "7g", converts without an error but stops early, so
        // the end is checked too.
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return key;
}

// Splits at the last colon, so a host with colons of its own stays whole: "::1:8080" gives "::1"
// and 8080. The config changes only when both parts are good; an empty host is refused.
bool parseListen(std::string_view text, PortalConfig& config) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::uint16_t port = 0;
    if (!parseNumber(text.substr(colon + 1), port)) return false;
    config.listenHost = std::string(text.substr(0, colon));
    config.listenPort = port;
    return true;
}

// NAME:FROM:TO with dates, the end day not included.
bool parsePeriod(std::string_view text, PortalConfig& config) {
    std::size_t first = text.find(':');
    // Without a first colon this search starts at npos and finds nothing, so the check of second
    // below covers both missing colons.
    std::size_t second = text.find(':', first == std::string_view::npos ? first : first + 1);
    if (first == 0 || second == std::string_view::npos) return false;
    auto start = parseDate(text.substr(first + 1, second - first - 1));
    auto end = parseDate(text.substr(second + 1));
    // The end must lie after the start, so a period holds at least one day.
    // "spring:2027-01-01:2027-02-01" runs from 1798761600 up to 1801440000.
    if (!start || !end || *end <= *start) return false;
    config.periods.push_back({std::string(text.substr(0, first)), *start, *end});
    return true;
}

// CHECKSUM:LENGTH:CODE.
bool parseRelease(std::string_view text, PortalConfig& config) {
    std::size_t first = text.find(':');
    std::size_t second = text.find(':', first == std::string_view::npos ? first : first + 1);
    if (second == std::string_view::npos) return false;
    Release release;
    // The three numbers may be decimal or hex, as parseNumber takes them. The release is added
    // only after all three were read and the code is at least 1.
    if (!parseNumber(text.substr(0, first), release.checksum) ||
        !parseNumber(text.substr(first + 1, second - first - 1), release.length) ||
        !parseNumber(text.substr(second + 1), release.versionCode) || release.versionCode < 1) {
        return false;
    }
    config.releases.push_back(release);
    return true;
}

// Splits at the first equals sign, so a target may hold more of them in its query. A button given
// twice keeps the later target.
bool parseRedirect(std::string_view text, PortalConfig& config) {
    std::size_t eq = text.find('=');
    if (eq == 0 || eq == std::string_view::npos || eq + 1 == text.size()) return false;
    std::string_view target = text.substr(eq + 1);
    if (!target.starts_with("http://") && !target.starts_with("https://")) return false;
    config.redirects[std::string(text.substr(0, eq))] = std::string(target);
    return true;
}

using Setter = std::function<bool(std::string_view, PortalConfig&)>;

// One row of the option table. The name is written without its dashes, as config files use it, and
// set returns false when it refuses the text.
struct Option {
    std::string_view name;
    std::string_view help;
    Setter set;
};

// Makes a setter for one number field, named by a member pointer. The field's type picks the
// parseNumber instance and with it the range that is accepted.
template <typename Number>
Setter numberInto(Number PortalConfig::*field) {
    return [field](std::string_view text, PortalConfig& config) {
        return parseNumber(text, config.*field);
    };
}

// Takes the text as it is, an empty one included, and replaces what the field held.
Setter textInto(std::string PortalConfig::*field) {
    return [field](std::string_view text, PortalConfig& config) {
        config.*field = std::string(text);
        return true;
    };
}

// Adds to the list instead of replacing it, which makes the option repeatable, also across a
// config file and the command line.
Setter listInto(std::vector<std::string> PortalConfig::*field) {
    return [field](std::string_view text, PortalConfig& config) {
        (config.*field).emplace_back(text);
        return true;
    };
}

// The member pointer leads into ServerLimits, so the value lands in config.limits. Zero is refused
// here, unlike in ageInto.
Setter millisecondsInto(std::chrono::milliseconds ServerLimits::*field) {
    return [field](std::string_view text, PortalConfig& config) {
        std::int64_t ms = 0;
        if (!parseNumber(text, ms) || ms <= 0) return false;
        config.limits.*field = std::chrono::milliseconds(ms);
        return true;
    };
}

// A positive whole number of the unit, at most a day.
template <typename Duration>
Setter waitInto(Duration DatabaseWaits::*field, std::int64_t least = 1) {
    // The unit comes from the field's Duration: a field in seconds takes up to 86400, one in
    // milliseconds up to 86400000. The cap also keeps the wait small enough for the int that
    // poll() takes in the PostgreSQL code.
    return [field, least](std::string_view text, PortalConfig& config) {
        std::int64_t count = 0;
        if (!parseNumber(text, count) || count < least ||
            Duration(count) > std::chrono::hours(24)) {
            return false;
        }
        config.databaseWaits.*field = Duration(count);
        return true;
    };
}

// Zero is allowed because it has a meaning for an age: nothing read before is young enough, so the
// board is read every time.
Setter ageInto(std::chrono::milliseconds PortalConfig::*field) {
    return [field](std::string_view text, PortalConfig& config) {
        std::int64_t ms = 0;
        if (!parseNumber(text, ms) || ms < 0) return false;
        config.*field = std::chrono::milliseconds(ms);
        return true;
    };
}

// Built once, on the first call, and unchanged afterwards, so pointers to its rows stay good while
// the program runs. The order of the rows is their order in the usage text, and the parentheses in
// the help repeat defaults set elsewhere: change both together.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"listen", "HOST:PORT to listen on (127.0.0.1:8080)", parseListen},
        {"threads", "threads serving requests, each with its database connection (16)",
         numberInto(&PortalConfig::threads)},
        {"board-cache-ms", "how long the top of a board is answered from memory (250)",
         ageInto(&PortalConfig::boardCacheAge)},
        {"rank-cache-ms", "how long ranks are counted from a table kept in memory (2000)",
         ageInto(&PortalConfig::rankCacheAge)},
        {"data", "data folder, home of the default SQLite file (.)",
         textInto(&PortalConfig::dataFolder)},
        {"database", "sqlite:PATH or postgresql://... (sqlite:DATA/portal.db)",
         textInto(&PortalConfig::database)},
        {"database-connect-timeout-s", "PostgreSQL: seconds for a connection, at least 2 (5)",
         waitInto(&DatabaseWaits::connect, 2)},
        {"database-statement-timeout-ms",
         "PostgreSQL: time for a statement; a second more without an answer drops the "
         "connection (5000)",
         waitInto(&DatabaseWaits::statement)},
        {"database-keepalive-s", "PostgreSQL over TCP: idle seconds before each probe (10)",
         waitInto(&DatabaseWaits::keepalive)},
        {"database-tcp-user-timeout-ms",
         "PostgreSQL over TCP: time sent data may go unacknowledged (10000)",
         waitInto(&DatabaseWaits::unacknowledged)},
        {"scramble-key", "the report's scramble key, 16 hex digits (the build's)",
         [](std::string_view text, PortalConfig& config) {
             auto key = parseKey(text);
             // The key is stored only when the whole text was good; a refused one leaves the
             // earlier key in place.
             if (key) config.scrambleKey = *key;
             return key.has_value();
         }},
        {"counter-bias", "the guarded counter's bias (the build's)",
         numberInto(&PortalConfig::counterBias)},
        {"counter-mask", "the guarded counter's mask (the build's)",
         [](std::string_view text, PortalConfig& config) {
             // Read as unsigned so that a mask with its top bit set can be written in hex:
             // 0xFFFFFFFF does not fit an int32_t, but passes here and is stored as -1.
             std::uint32_t mask = 0;
             if (!parseNumber(text, mask)) return false;
             config.counterMask = std::int32_t(mask);
             return true;
         }},
        {"period", "NAME:YYYY-MM-DD:YYYY-MM-DD a competition period, end day excluded (repeatable)",
         parsePeriod},
        {"latest-version", "the newest release's version code, above 1 (2)",
         [](std::string_view text, PortalConfig& config) {
             // The number is parsed straight into the field and tested there, so the order of the
             // two conditions matters.
             return parseNumber(text, config.latestVersion) && config.latestVersion > 1;
         }},
        {"release", "CHECKSUM:LENGTH:CODE a released build (repeatable)", parseRelease},
        {"accept-build", "PATH a client executable taken as the newest release (repeatable)",
         listInto(&PortalConfig::acceptBuilds)},
        {"smtp-relay", "smtp://HOST:PORT where mail goes", textInto(&PortalConfig::smtpRelay)},
        {"mail-from", "the portal's own mail address", textInto(&PortalConfig::mailFrom)},
        {"public-url", "scheme and host the pages and mails link to",
         textInto(&PortalConfig::publicUrl)},
        {"download-url", "http(s) address of the game's download (the public URL)",
         [](std::string_view text, PortalConfig& config) {
             // An empty text is refused too, so the fallback to the public address comes from
             // leaving the option out.
             if (!text.starts_with("http://") && !text.starts_with("https://")) return false;
             config.downloadUrl = std::string(text);
             return true;
         }},
        {"redirect", "BUTTON=URL a redirect target (repeatable)", parseRedirect},
        {"trusted-proxy", "ADDRESS a proxy whose X-Forwarded-For names the client (repeatable)",
         listInto(&PortalConfig::trustedProxies)},
        {"cors-origin", "ORIGIN a page origin that may read the JSON API (repeatable)",
         listInto(&PortalConfig::corsOrigins)},
        {"operator-address",
         "ADDRESS a client that may read /health besides 127.0.0.1 and ::1 (repeatable)",
         listInto(&PortalConfig::operatorAddresses)},
        {"web-root", "folder of the browser build, served under /play/",
         textInto(&PortalConfig::webRoot)},
        {"header-timeout-ms", "time for a request's header (10000)",
         millisecondsInto(&ServerLimits::headerTimeout)},
        {"body-timeout-ms", "time for a request's body (10000)",
         millisecondsInto(&ServerLimits::bodyTimeout)},
        {"idle-timeout-ms", "time a kept-alive connection waits (30000)",
         millisecondsInto(&ServerLimits::idleTimeout)},
        {"stop-grace-ms", "time requests in flight get after SIGTERM (10000)",
         millisecondsInto(&ServerLimits::stopGrace)},
        {"password-ops", "Argon2id passes of a stored password (2)",
         numberInto(&PortalConfig::passwordOps)},
        {"password-memory-kib", "Argon2id memory of a stored password (19456)",
         numberInto(&PortalConfig::passwordMemoryKiB)},
        {"password-hashes-at-once", "Argon2id runs at once, each with that memory (4)",
         [](std::string_view text, PortalConfig& config) {
             return parseNumber(text, config.passwordHashesAtOnce) &&
                    config.passwordHashesAtOnce > 0;
         }},
        {"wrong-password-window-s", "seconds in which wrong passwords count to their limit (900)",
         [](std::string_view text, PortalConfig& config) {
             return parseNumber(text, config.wrongPasswordWindowSeconds) &&
                    config.wrongPasswordWindowSeconds > 0;
         }},
        {"proof-cpu-s", "CPU seconds a replay's proof may take (10)",
         [](std::string_view text, PortalConfig& config) {
             return parseNumber(text, config.proofCpuSeconds) && config.proofCpuSeconds > 0;
         }},
        {"proof-wall-s", "seconds a replay's proof may take on the clock (60)",
         [](std::string_view text, PortalConfig& config) {
             return parseNumber(text, config.proofWallSeconds) && config.proofWallSeconds > 0;
         }},
    };
    return table;
}

// Names must match exactly, and an unknown one gives null. The table has no "config", "help" or
// "version", so a config file cannot name another file to read.
const Option* findOption(std::string_view name) {
    for (const Option& option : options()) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// The result is a view into the given text and lives no longer than it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // getline leaves the carriage return of a file with Windows line ends, so it is cut off here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Applies each row to line.config as it is read and stops at the first bad one; the rows before it
// have taken effect by then.
bool readConfigFile(const std::string& path, CommandLine& line) {
    std::ifstream in(path);
    if (!in) {
        line.error = "cannot read the config file " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // The row points into text, which the next getline overwrites, so the setters must copy
        // what they keep.
        std::string_view row = trim(text);
        // A # starts a comment only at the beginning of a row; after a value it belongs to the
        // value.
        if (row.empty() || row.front() == '#') continue;
        // The first equals sign ends the name, so "redirect = shop=URL" passes "shop=URL" on as
        // the value.
        std::size_t eq = row.find('=');
        const Option* option =
            eq == std::string_view::npos ? nullptr : findOption(trim(row.substr(0, eq)));
        // A row without an equals sign has a null option, and the null test comes first, so eq + 1
        // is not reached with npos.
        if (option == nullptr || !option->set(trim(row.substr(eq + 1)), line.config)) {
            line.error = path + ":" + std::to_string(number) + ": not understood";
            return false;
        }
    }
    return true;
}

// Registers each accepted executable as a release of the newest version. It appends to the
// releases, so it must run once per command line.
bool addAcceptedBuilds(CommandLine& line) {
    for (const std::string& path : line.config.acceptBuilds) {
        // With an error_code the test reports a missing or unreadable path as false instead of
        // throwing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            line.error = "--accept-build: cannot read " + path;
            return false;
        }
        FileChecksum sum = fileChecksum(path);
        line.config.releases.push_back({sum.crc, sum.length, line.config.latestVersion});
    }
    return true;
}

}  // namespace

// Parsing starts from this and not from a plain PortalConfig, whose key, bias and mask are zero.
PortalConfig PortalConfig::defaults() {
    PortalConfig config;
    config.scrambleKey = kScrambleKey;
    config.counterBias = kCounterBias;
    config.counterMask = kCounterMask;
    return config;
}

// The default is put together when asked for, so "data" may come before or after other options.
// With the data folder "." it is "sqlite:./portal.db".
std::string PortalConfig::databaseUrl() const {
    if (!database.empty()) return database;
    return "sqlite:" + (std::filesystem::path(dataFolder) / "portal.db").string();
}

// Where periods overlap, the one given first wins. A time equal to one period's end belongs to the
// next if that starts there. The pointer is good until the list of periods changes.
const Period* PortalConfig::periodAt(std::int64_t seconds) const {
    for (const Period& period : periods) {
        if (seconds >= period.start && seconds < period.end) return &period;
    }
    return nullptr;
}

const Period* PortalConfig::periodNamed(std::string_view name) const {
    for (const Period& period : periods) {
        if (period.name == name) return &period;
    }
    return nullptr;
}

// The first match wins. Builds from --accept-build are appended last, so a --release with the same
// checksum and length decides the version code.
const Release* PortalConfig::release(std::uint32_t checksum, std::uint32_t length) const {
    for (const Release& release : releases) {
        if (release.checksum == checksum && release.length == length) return &release;
    }
    return nullptr;
}

std::optional<std::int64_t> parseDate(std::string_view text) {
    int year = 0;
    unsigned month = 0, day = 0;
    // The length is tested first, which keeps the fixed positions inside the text. Months and days
    // need two digits: "2027-1-31" is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !parseNumber(text.substr(0, 4), year) || !parseNumber(text.substr(5, 2), month) ||
        !parseNumber(text.substr(8, 2), day)) {
        return std::nullopt;
    }
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day)};
    // Catches days the calendar does not have, such as 2027-02-30.
    if (!date.ok()) return std::nullopt;
    // sys_days counts whole days since 1970: 2027-01-31 is day 20849, and times 86400 that is
    // 1801353600.
    return std::int64_t(std::chrono::sys_days(date).time_since_epoch().count()) * 86400;
}

// Reads from left to right and returns at the first error, with the config filled up to there. The
// caller must look at error before using the config.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.config = PortalConfig::defaults();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Only a flag is set and reading goes on, so an error in a later argument can stand
            // beside it.
            line.help = true;
            continue;
        }
        if (argument == "--version") {
            line.version = true;
            continue;
        }
        if (argument == "admin") {
            // Everything behind "admin" goes to the command untouched, even words that begin with
            // dashes. Portal options must therefore come before it.
            line.config.adminCommand.assign(arguments.begin() + std::ptrdiff_t(i) + 1,
                                            arguments.end());
            if (line.config.adminCommand.empty()) line.error = "admin: which command?";
            break;
        }
        if (!argument.starts_with("--")) {
            line.error = "not understood: " + std::string(argument);
            return line;
        }
        std::string_view name = argument.substr(2);
        std::optional<std::string> value;
        // Both "--name=value" and "--name value" work. The second form takes the next argument
        // whatever it looks like, even another option.
        if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
            // The value is cut out before name is shortened, because it is a part of the old name.
            value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        if (!value) {
            line.error = "--" + std::string(name) + " needs a value";
            return line;
        }
        if (name == "config") {
            // The file takes effect at its place: with "threads = 4" in it, "--threads 8 --config
            // FILE" ends with 4, and the other order with 8.
            if (!readConfigFile(*value, line)) return line;
            continue;
        }
        const Option* option = findOption(name);
        if (option == nullptr) {
            line.error = "unknown option --" + std::string(name);
            return line;
        }
        if (!option->set(*value, line.config)) {
            line.error = "--" + std::string(name) + ": not understood: " + *value;
            return line;
        }
    }
    // Runs after the loop so that "--accept-build PATH --latest-version 5" registers the build as
    // 5. Its result is not needed, as a failure is already in line.error.
    if (line.error.empty()) addAcceptedBuilds(line);
    return line;
}

std::string usageText() {
    std::string text =
        "Usage: quenby_portal [OPTION...]\n"
        "       quenby_portal [OPTION...] admin COMMAND...\n"
        "The competition server of Quenby Cruise: scores, accounts, leaderboards and pages.\n\n"
        "Options (also as \"name = value\" lines of a file given with --config FILE):\n";
    for (const Option& option : options()) {
        std::string flag = "  --" + std::string(option.name);
        // Pads the flag to 24 columns, but leaves at least one space behind a long one: "
        // --threads" grows from 11 to 24 characters, "  --database-statement-timeout-ms" from 33
        // to 34.
        flag.resize(std::max<std::size_t>(flag.size() + 1, 24), ' ');
        text += flag + std::string(option.help) + "\n";
    }
    // These options are handled in parseCommandLine itself and have no row in the table, so their
    // help is written out here.
    text +=
        "  --config FILE           read options from FILE\n"
        "  --help                  show this text\n"
        "  --version               show the version\n\n"
        "Admin commands:\n"
        "  add-player EMAIL        make a confirmed account; the password is read from stdin\n"
        "  flagged                 list the reports waiting for a decision\n"
        "  decide ID accept|reject rank a flagged report, or leave it out for good\n"
        "  ban player EMAIL | ban machine IDENTITY\n"
        "  unban player EMAIL | unban machine IDENTITY\n"
        "  winners [PERIOD]        the period's leaderboard as CSV (the current one by default)\n";
    return text;
}

}  // namespace quenby::portal
