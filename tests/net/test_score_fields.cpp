/*
 * Checks the parts a score report and its web links are built from: scrambling to hex, checksums,
 * the clock-call count, the system text, host parsing and the network settings. Most are plain
 * functions compared with literal results; a scratch folder and clocks driven by their own read
 * counts replace real files and real time. The settings test goes furthest: values pass from a
 * lookup function into NetSettings, and from there into the page addresses, which stay empty when
 * a host was refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <map>
#include <optional>

#include "net/net_settings.h"
#include "net/score_fields.h"
#include "net/web_links.h"
#include "support/net_harness.h"
#include "testing/fixed_system_info.h"

namespace quenby {
namespace {

// Eight different bytes make a wrong key position show up: a run of 'A' (0x41) gives 40, 43, 42,
// 45 and so on rather than one repeated value.
constexpr ScrambleKey kKey = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ScrambleTest, XorsWithTheKeyAndWritesUpperCaseHex) {
    EXPECT_EQ(scramble("", kKey), "");
    // '1' ^ 0x01 = 0x30, '2' ^ 0x02 = 0x30, '0' ^ 0x03 = 0x33
    EXPECT_EQ(scramble("120", kKey), "303033");
    // The key repeats after eight bytes: byte 8 uses key byte 0 again.
    EXPECT_EQ(scramble("AAAAAAAAAA", kKey),
              "4043424544474649"
              "4043");
    // 0xFF ^ 0x01 = 0xFE and 0x0A ^ 0x02 = 0x08: a byte with the high bit set must not be
    // sign-extended, and a small result keeps its leading zero so that each byte takes two digits.
    EXPECT_EQ(scramble(std::string("\xFF\x0A", 2), kKey), "FE08");
    EXPECT_EQ(testing::unscramble(scramble("anna@example.com", kKey), kKey), "anna@example.com");
}

// Without inversion the returned sum is the plain running remainder. That is why empty input gives
// 0 and why a sum can be passed back in as the start for the next piece.
TEST(Crc32Test, NoInversionAtEitherEnd) {
    // Views the characters as unsigned bytes without copying them. The span is valid as long as
    // the text is, which for the literals here is the whole program.
    auto bytes = [](std::string_view text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(crc32NoInversion(bytes("")), 0u);
    EXPECT_EQ(crc32NoInversion(bytes("abc")), 3395655888u);
    // Continuing from a partial sum gives the sum of the whole.
    EXPECT_EQ(crc32NoInversion(bytes("c"), crc32NoInversion(bytes("ab"))), 3395655888u);
}

// A missing file and an empty path give the same {0, 0} as an empty file, so the result cannot
// tell these apart.
TEST(FileChecksumTest, WholeFileOrNothing) {
    testing::ScratchFolder folder;
    EXPECT_EQ(fileChecksum(folder.write("abc", "abc")), (FileChecksum{3395655888u, 3}));
    EXPECT_EQ(fileChecksum(folder.write("empty", "")), (FileChecksum{0, 0}));
    EXPECT_EQ(fileChecksum(folder.path() / "missing"), (FileChecksum{0, 0}));
    EXPECT_EQ(fileChecksum(""), (FileChecksum{0, 0}));

    // Larger than one read block: the checksum runs on across the blocks.
    std::string big(200000, '\0');
    // The i / 300 term shifts the pattern, which would otherwise repeat every 256 bytes, so lost
    // or swapped blocks change the sum. At i = 300 the value is 2101, stored as its low byte 53.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 300);
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(big.data()), big.size());
    EXPECT_EQ(fileChecksum(folder.write("big", big)),
              (FileChecksum{crc32NoInversion(data), std::uint32_t(big.size())}));
}

TEST(ClockCallCountTest, CountsTheReadsOfTwoWholeSeconds) {
    // At 10 reads a second the count is 18 and the clock is read 41 times in all.
    for (std::uint64_t readsPerSecond : {2u, 10u, 1000u}) {
        SteppingCalendarClock clock(500, readsPerSecond);
        EXPECT_EQ(clockCallCount(clock), 2 * readsPerSecond - 2) << readsPerSecond;
        // The first read, the waiting reads up to the boundary, the boundary
        // read, the counted reads and the one that stops the count.
        EXPECT_EQ(clock.reads(), 4 * readsPerSecond + 1);
    }
}

// A clock whose every read takes a millisecond and which moves on a second
// every ten reads.
class SlowCalendarClock : public CalendarClock {
public:
    std::int64_t nowSeconds() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The count is raised after use: reads 0 to 9 give 500, reads 10 to 19 give 501.
        return 500 + std::int64_t(reads_++ / 10);
    }

private:
    // The seconds follow this count and not real time, so a slow machine does not change how many
    // reads fall in a second.
    std::uint64_t reads_ = 0;
};

TEST(ClockCallCounterTest, TakenInSlicesItReturnsBetweenThemAndCountsAsTheBlockingCountDoes) {
    SlowCalendarClock clock;
    ClockCallCounter counter(clock);
    // Some 40 reads of a millisecond each: a slice of 2 ms cannot hold them.
    EXPECT_FALSE(counter.advance(std::chrono::milliseconds(2)));
    // Starts at 1 for the call above. The bound of 1000 ends the loop if the counter never
    // finishes, and the check below then reports it. With 40 reads of at least a millisecond, a
    // slice holds very few of them, so more than 5 slices are certain.
    int slices = 1;
    while (!counter.advance(std::chrono::milliseconds(2)) && slices < 1000) ++slices;
    EXPECT_GT(slices, 5);
    EXPECT_LT(slices, 1000);
    // The blocking count is 2 * 10 - 2 reads; the slices spent nearly all
    // of the counting's time reading, so the scaled count is close to it.
    EXPECT_GE(counter.count(), 18u);
    // The upper bound is twice the blocking count, since the scaling depends on measured time and
    // cannot be exact.
    EXPECT_LE(counter.count(), 36u);
    // Once finished, the counter keeps answering true, so a further call does no harm to the
    // caller's loop.
    EXPECT_TRUE(counter.advance(std::chrono::milliseconds(2)));
}

TEST(SystemTextTest, PatternByMachine) {
    const std::pair<const char*, const char*> cases[] = {
        {"i386", "CPU INTEL 386 Ver 6.1 Build 12"},
        {"i486", "CPU INTEL 486 Ver 6.1 Build 12"},
        {"i586", "CPU INTEL PENTIUM Ver 6.1 Build 12"},
        {"i686", "CPU INTEL PENTIUM Ver 6.1 Build 12"},
        {"x86_64", "CPU INTEL PENTIUM Ver 6.1 Build 12"},
        {"mips", "CPU MIPS R4000 Ver 6.1 Build 12"},
        {"mips64", "CPU MIPS R4000 Ver 6.1 Build 12"},
        {"alpha", "CPU ALPHA 21064 Ver 6.1 Build 12"},
        {"aarch64", "CPU UNKNOWN Ver 6.1 Build 12"},
        {"", "CPU UNKNOWN Ver 6.1 Build 12"},
    };
    for (const auto& [machine, text] : cases) {
        EXPECT_EQ(systemText({6, 1, 12}, machine), text) << machine;
    }
    // The largest 32-bit values must print unsigned; read as signed they would come out as -1.
    EXPECT_EQ(systemText({4294967295u, 0, 4294967295u}, "x86_64"),
              "CPU INTEL PENTIUM Ver 4294967295.0 Build 4294967295");
}

TEST(HostPortTest, Table) {
    // One character over the 63 that DNS allows in a label. The table keeps a bare pointer into
    // this string, so it has to outlive the table.
    const std::string longLabel(64, 'a');
    const std::pair<const char*, std::optional<HostPort>> cases[] = {
        {"www.zentivo.example", HostPort{"www.zentivo.example", 80}},
        {"127.0.0.1:8080", HostPort{"127.0.0.1", 8080}},
        {"host-1:65535", HostPort{"host-1", 65535}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:", std::nullopt},
        {"host:80x", std::nullopt},
        {"", std::nullopt},
        {":80", std::nullopt},
        {"evil.example/path", std::nullopt},
        {"a b", std::nullopt},
        {"user@host", std::nullopt},
        {"host;rm", std::nullopt},
        {"http://x", std::nullopt},
        {"[::1]:80", std::nullopt},
        {"::1", std::nullopt},
        {"host ", std::nullopt},
        {"-host", std::nullopt},
        {"host-.example", std::nullopt},
        {"a..b", std::nullopt},
        {"host.", std::nullopt},
        {longLabel.c_str(), std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseHostPort(text), expected) << text;
}

TEST(NetSettingsTest, EnvironmentReplacesOnlyValidValues) {
    const NetSettings defaults = NetSettings::defaults();
    EXPECT_EQ(defaults.connectTimeoutMs, 10000u);
    EXPECT_EQ(defaults.requestTimeoutMs, 30000u);
    EXPECT_FALSE(defaults.scoreServer.host.empty());
    EXPECT_FALSE(defaults.portalHost.empty());
    EXPECT_FALSE(defaults.redirectHost.empty());

    std::map<std::string, std::string> env = {{"QUENBY_SCORE_SERVER", "127.0.0.1:8080"},
                                              {"QUENBY_PORTAL_HOST", "portal.test:81"},
                                              {"QUENBY_REDIRECT_HOST", "redirect.test"},
                                              {"QUENBY_CONNECT_TIMEOUT_MS", "250"},
                                              {"QUENBY_REQUEST_TIMEOUT_MS", "750"}};
    // Takes the place of the process environment. It holds env by reference, so refilling env
    // further down changes what the same lookup returns. nullopt means "not set", which differs
    // from a variable set to an empty text.
    auto lookup = [&env](const char* name) -> std::optional<std::string> {
        auto found = env.find(name);
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
    NetSettings set = NetSettings::fromLookup(lookup);
    EXPECT_EQ(set.scoreServer, (HostPort{"127.0.0.1", 8080}));
    // The portal host stays one text with its port, while the score server is split into host and
    // number.
    EXPECT_EQ(set.portalHost, "portal.test:81");
    EXPECT_EQ(set.redirectHost, "redirect.test");
    EXPECT_EQ(set.connectTimeoutMs, 250u);
    EXPECT_EQ(set.requestTimeoutMs, 750u);
    EXPECT_TRUE(set.scoreServerUsable && set.portalHostUsable && set.redirectHostUsable);
    EXPECT_TRUE(set.problems.empty());

    // Each value breaks a rule: a space, a path, an empty text, a timeout below 1 and a negative
    // one. The empty host counts as set and is refused, not treated as absent.
    env = {{"QUENBY_SCORE_SERVER", "bad host"},
           {"QUENBY_PORTAL_HOST", "x/../y"},
           {"QUENBY_REDIRECT_HOST", ""},
           {"QUENBY_CONNECT_TIMEOUT_MS", "0"},
           {"QUENBY_REQUEST_TIMEOUT_MS", "-5"}};
    NetSettings refused = NetSettings::fromLookup(lookup);
    // An invalid host never falls back to the compiled-in one: it is not
    // used at all. Invalid timeouts keep their defaults.
    EXPECT_FALSE(refused.scoreServerUsable);
    EXPECT_FALSE(refused.portalHostUsable);
    EXPECT_FALSE(refused.redirectHostUsable);
    EXPECT_EQ(refused.connectTimeoutMs, 10000u);
    EXPECT_EQ(refused.requestTimeoutMs, 30000u);
    // The comparison includes the order: hosts first, then timeouts, which is not the alphabetical
    // order of the map.
    EXPECT_EQ(refused.problems,
              (std::vector<std::string>{
                  "QUENBY_SCORE_SERVER=\"bad host\" is not valid: not a host name with an "
                  "optional port; nothing is sent there",
                  "QUENBY_PORTAL_HOST=\"x/../y\" is not valid: not a host name with an optional "
                  "port; nothing is sent there",
                  "QUENBY_REDIRECT_HOST=\"\" is not valid: not a host name with an optional "
                  "port; nothing is sent there",
                  "QUENBY_CONNECT_TIMEOUT_MS=\"0\" is not valid: not 1 to 999999999 "
                  "milliseconds; the default is used",
                  "QUENBY_REQUEST_TIMEOUT_MS=\"-5\" is not valid: not 1 to 999999999 "
                  "milliseconds; the default is used"}));
    // The refusal carries through to the links: a host marked unusable yields an empty address
    // instead of a page on the default host.
    EXPECT_TRUE(redirectPageUrl(refused, RedirectButton::Zentivo).empty());
    EXPECT_TRUE(internetHelpPageUrl(refused).empty());
}

}  // namespace
}  // namespace quenby
