// The program's settings from flags and a config file, and its command line
// as operators meet it.
#include <gtest/gtest.h>

#include <fstream>

#include "portal/portal_config.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby::portal::test {
namespace {

using namespace std::chrono_literals;

// Checks how flags and a config file become a PortalConfig, and what the built program prints and
// returns. Most tests call parseCommandLine in process through this helper and look at the
// returned error, which is empty on success, before trusting the config. Values are compared after
// conversion, so dates appear as seconds since the epoch and masks as signed numbers. The last
// test starts the real executable instead, because exit codes and the choice of output stream show
// only there.
CommandLine parse(std::vector<std::string> arguments) {
    return parseCommandLine(arguments);
}

TEST(PortalConfig, TheDefaultsAreTheBuildsKeyBiasAndMask) {
    PortalConfig config = parse({}).config;
    EXPECT_EQ(config.scrambleKey, (ScrambleKey{0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x7B, 0x28, 0xD4}));
    EXPECT_EQ(config.counterBias, 7919);
    EXPECT_EQ(config.counterMask, 0x5A5A3C3C);
    EXPECT_EQ(config.listenHost, "127.0.0.1");
    EXPECT_EQ(config.listenPort, 8080);
    // With no database given, the URL is made from the data folder and the file name portal.db.
    EXPECT_EQ(config.databaseUrl(), "sqlite:./portal.db");
    EXPECT_EQ(config.latestVersion, 2);
}

TEST(PortalConfig, FlagsSetEachValue) {
    quenby::test::TempFolder folder;
    std::string build = (folder.path() / "game").string();
    // The temporary stream is closed at the end of this statement, so the three bytes are on disk
    // before parse reads them.
    std::ofstream(build) << "abc";
    // Both spellings are covered, a value in the next argument and one after an equals sign.
    CommandLine line = parse({"--listen",
                              "0.0.0.0:9000",
                              "--data=/var/lib/portal",
                              "--scramble-key",
                              "0011223344556677",
                              "--counter-bias",
                              "5",
                              "--counter-mask",
                              "0xFFFFFFFF",
                              "--latest-version",
                              "4",
                              "--accept-build",
                              build,
                              "--release",
                              "1:2:3",
                              "--period",
                              "spring:2027-03-01:2027-06-01",
                              "--redirect",
                              "tarvo=https://tarvo.example/",
                              "--cors-origin",
                              "https://play.example",
                              "--download-url",
                              "https://www.zentivo.example/quenby-cruise.deb",
                              "--header-timeout-ms",
                              "250"});
    ASSERT_EQ(line.error, "");
    const PortalConfig& c = line.config;
    EXPECT_EQ(c.listenHost, "0.0.0.0");
    EXPECT_EQ(c.listenPort, 9000);
    EXPECT_EQ(c.databaseUrl(), "sqlite:/var/lib/portal/portal.db");
    EXPECT_EQ(c.scrambleKey, (ScrambleKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    EXPECT_EQ(c.counterBias, 5);
    // The mask is taken as 32 bits and kept in a signed number, so all ones read back as -1.
    EXPECT_EQ(c.counterMask, -1);
    // The build file yields its checksum, its length 3 and the latest version 4. It follows the
    // --release entry although its flag came first, so the order of the flags does not decide the
    // order here.
    EXPECT_EQ(c.releases, (std::vector<Release>{{1, 2, 3}, {3395655888u, 3, 4}}));
    ASSERT_EQ(c.periods.size(), 1u);
    // Dates are midnight UTC: 2027-03-01 is 59 days after 1798761600, the first of January, and 59
    // * 86400 = 5097600.
    EXPECT_EQ(c.periods[0].start, 1803859200);
    EXPECT_EQ(c.periods[0].end, 1811808000);
    // The result points into the config's own list, so it holds only while periods is unchanged.
    // The start belongs to the period, the end does not.
    EXPECT_EQ(c.periodAt(1803859200), &c.periods[0]);
    EXPECT_EQ(c.periodAt(1811808000), nullptr);
    EXPECT_EQ(c.redirects.at("tarvo"), "https://tarvo.example/");
    EXPECT_EQ(c.corsOrigins, std::vector<std::string>{"https://play.example"});
    EXPECT_EQ(c.downloadUrl, "https://www.zentivo.example/quenby-cruise.deb");
    EXPECT_EQ(c.limits.headerTimeout, 250ms);
}

TEST(PortalConfig, TheDatabaseWaitsHaveDefaultsAndTheirFlags) {
    // Copied out, because the parsed line is a temporary that is gone after this statement.
    const DatabaseWaits defaults = parse({}).config.databaseWaits;
    EXPECT_EQ(defaults.connect, 5s);
    EXPECT_EQ(defaults.statement, 5000ms);
    EXPECT_EQ(defaults.keepalive, 10s);
    EXPECT_EQ(defaults.unacknowledged, 10000ms);
    CommandLine line =
        parse({"--database-connect-timeout-s", "2", "--database-statement-timeout-ms", "750",
               "--database-keepalive-s", "3", "--database-tcp-user-timeout-ms", "4000"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.config.databaseWaits.connect, 2s);
    EXPECT_EQ(line.config.databaseWaits.statement, 750ms);
    EXPECT_EQ(line.config.databaseWaits.keepalive, 3s);
    EXPECT_EQ(line.config.databaseWaits.unacknowledged, 4000ms);
}

TEST(PortalConfig, AConfigFileTakesTheSameNames) {
    quenby::test::TempFolder folder;
    std::string file = (folder.path() / "portal.conf").string();
    // Names stand without their dashes, # starts a comment and spaces around a line are dropped.
    // The database value has an equals sign of its own, so only the first one separates name and
    // value.
    std::ofstream(file) << "# the portal\n"
                           "listen = 127.0.0.1:8181\n"
                           "database = postgresql:///portal?host=/run/postgresql\n"
                           "  period = winter:2027-01-01:2027-02-01  \n";
    CommandLine line = parse({"--config", file, "--listen", "127.0.0.1:8282"});
    ASSERT_EQ(line.error, "");
    // The flag on the command line wins over the 8181 from the file.
    EXPECT_EQ(line.config.listenPort, 8282);
    EXPECT_EQ(line.config.databaseUrl(), "postgresql:///portal?host=/run/postgresql");
    EXPECT_EQ(line.config.periodNamed("winter")->start, 1798761600);

    // Opening the file again empties it. The second line has no equals sign, and the error gives
    // the file and the line, counted from 1.
    std::ofstream(file) << "listen = 127.0.0.1:8181\nlisten 127.0.0.1\n";
    EXPECT_EQ(parse({"--config", file}).error, file + ":2: not understood");
    EXPECT_NE(parse({"--config", file + ".missing"}).error, "");
}

TEST(PortalConfig, WrongValuesAreRefusedWithTheirFlag) {
    // Besides malformed text there are values just past a bound: a connect timeout of 1 where 2 is
    // accepted, and 86400001, one more than the milliseconds in a day. February 30 and a period
    // that ends before it starts are refused too, as are a flag without its value and admin
    // without a command.
    const std::vector<std::vector<std::string>> cases = {
        {"--listen", "8080"},
        {"--listen", "127.0.0.1:99999"},
        {"--scramble-key", "00112233"},
        {"--scramble-key", "001122334455667G"},
        {"--latest-version", "1"},
        {"--release", "1:2"},
        {"--release", "x:2:3"},
        {"--period", "spring:2027-06-01:2027-03-01"},
        {"--period", "spring:2027-02-30:2027-03-01"},
        {"--redirect", "tarvo=javascript:alert(1)"},
        {"--download-url", "javascript:alert(1)"},
        {"--header-timeout-ms", "0"},
        {"--database-connect-timeout-s", "1"},
        {"--database-statement-timeout-ms", "0"},
        {"--database-keepalive-s", "-3"},
        {"--database-tcp-user-timeout-ms", "86400001"},
        {"--accept-build", "/no/such/file"},
        {"--listen"},
        {"--frobnicate", "1"},
        {"serve"},
        {"admin"},
    };
    for (const auto& arguments : cases) {
        // Any error text will do; the flag is printed to show which case failed.
        EXPECT_NE(parse(arguments).error, "") << arguments[0];
    }
}

TEST(PortalConfig, AdminTakesTheRestOfTheLine) {
    // Options for the program must come before the word admin. What follows belongs to the
    // command, even --help, so help stays false.
    CommandLine line = parse({"--database", "sqlite:x.db", "admin", "ban", "player", "--help"});
    ASSERT_EQ(line.error, "");
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.config.adminCommand, (std::vector<std::string>{"ban", "player", "--help"}));
}

TEST(PortalProgram, HelpVersionAndAWrongOptionAnswerOnTheirStreams) {
    quenby::test::TempFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    // Wrong usage ends with 2, while a database URL of an unknown kind ends with 1. An unknown
    // flag at the end of the line is reported as lacking its value.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: quenby_portal", ""},
        {{"--version"}, 0, "quenby_portal 0.1.0\n", ""},
        {{"--frobnicate"}, 2, "", "quenby_portal: --frobnicate needs a value"},
        {{"--database", "mysql://x"}, 1, "", "quenby_portal: the database must be"},
    };
    for (const Case& c : cases) {
        // The program's own path goes first, as argv[0], and the arguments of the case follow.
        std::vector<std::string> argv = {QUENBY_PORTAL_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        quenby::testing::ChildProcess program(argv, {}, folder.path());
        auto end = program.waitFor(10s);
        // The program must end by itself within the ten seconds; the code is meaningful only after
        // a normal exit.
        ASSERT_TRUE(end && end->exited) << c.arguments[0];
        EXPECT_EQ(end->code, c.code) << c.arguments[0];
        // Only the beginnings are compared, so the usage text may grow without breaking the test.
        EXPECT_TRUE(program.standardOutput().starts_with(c.out)) << program.standardOutput();
        EXPECT_TRUE(program.standardError().starts_with(c.err)) << program.standardError();
    }
}

}  // namespace
}  // namespace quenby::portal::test
