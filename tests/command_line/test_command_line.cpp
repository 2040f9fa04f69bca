/*
 * Checks how the program reads its arguments and what its version text, usage text and manual page
 * say. The expected names are mostly taken from running code: a registry writing into a temporary
 * folder, the online settings asked through a recording lookup, and a key map that is changed
 * before the usage is built. Small parsers then cut the usage into its key table and first
 * columns. Those columns are looked up in the manual page, so a row added to the usage alone fails
 * here.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/key_choices.h"
#include "app/key_map.h"
#include "app/settings.h"
#include "net/computer_id.h"
#include "net/net_settings.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    StartRequest expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ArgumentCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadCommandLine : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ReadCommandLine, AsksForHelpOrVersionOnlyByTheirOwnNames) {
    // The first entry stands for the program's own name, which the reader has to skip. The list
    // has no closing null pointer as main's argv has, so reading must stop at the count.
    std::vector<const char*> argv{"quenby_cruise"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(readCommandLine(int(argv.size()), argv.data()), GetParam().expected);
}

// A name counts only as a whole argument, and the first one that matches decides: --version before
// --help gives ShowVersion, the other way round ShowHelp. The lambda turns each case's name into a
// test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLine,
    ::testing::Values(
        ArgumentCase{"None", {}, StartRequest::Play},
        ArgumentCase{"Help", {"--help"}, StartRequest::ShowHelp},
        ArgumentCase{"ShortHelp", {"-h"}, StartRequest::ShowHelp},
        ArgumentCase{"Version", {"--version"}, StartRequest::ShowVersion},
        ArgumentCase{"OthersIgnored", {"--fullscreen", "level3", "-v"}, StartRequest::Play},
        ArgumentCase{
            "NamesMustMatchWhole", {"--helpme", "--version=2", "help"}, StartRequest::Play},
        ArgumentCase{"AfterOthers", {"x", "--version"}, StartRequest::ShowVersion},
        ArgumentCase{"FirstWins", {"--version", "--help"}, StartRequest::ShowVersion},
        ArgumentCase{"FirstWinsTheOtherWay", {"-h", "--version"}, StartRequest::ShowHelp}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionText, NamesTheProgramAndTheBuiltVersion) {
    EXPECT_EQ(versionText(), std::string("quenby-cruise ") + QUENBY_EXPECTED_VERSION + "\n");
}

// The files the usage names are the ones the registry really writes.
TEST(SettingsFiles, AreWhereTheRegistryKeepsTheSettingsAndTheIdentity) {
    test::TempFolder root;
    FileRegistry registry(root.path());
    Settings settings(registry);
    // The blanks of the product name become underscores in the file's name, which the path
    // compared below spells out.
    ASSERT_TRUE(settings.open(settingsKeyPath("Quenby Cruise (Tarvo Edition)")));
    ASSERT_TRUE(settings.writeInt("time", 5));
    ComputerId id;
    RandomGuidGenerator guids;
    // The identity has to be stored before its file is looked for at the end.
    id.ensure(registry, guids);

    SettingsFiles files = settingsFiles(root.path());
    EXPECT_EQ(files.settings, root.path() / "zentivo" / "Quenby_Cruise_(Tarvo_Edition)");
    EXPECT_TRUE(std::filesystem::is_regular_file(files.settings));
    EXPECT_TRUE(std::filesystem::is_regular_file(files.computerId));
}

// Every variable the online settings read, in the usage and in the manual.
std::vector<std::string> onlineVariables() {
    std::vector<std::string> names;
    // The lookup answers that nothing is set and notes each name it is asked for; the settings
    // built from it are dropped. A name asked for only once another has a value would not be
    // noted.
    NetSettings::fromLookup([&](const char* name) -> std::optional<std::string> {
        names.push_back(name);
        return std::nullopt;
    });
    return names;
}

TEST(Usage, NamesEveryVariableReadAndTheDefaultsCompiledIn) {
    std::string usage = usageText(settingsFiles("/config"));
    std::vector<std::string> names = onlineVariables();
    // Must come before the names added by hand, which would hide an empty recording.
    ASSERT_FALSE(names.empty());
    names.push_back("QUENBY_LANG");
    names.push_back("QUENBY_SOUNDFONT");
    names.push_back("XDG_CONFIG_HOME");
    for (const std::string& name : names) {
        // The blanks on both sides make the whole name match, so QUENBY_LANG is not found inside a
        // longer name.
        EXPECT_NE(usage.find("  " + name + " "), std::string::npos) << name;
    }
    NetSettings defaults = NetSettings::defaults();
    EXPECT_NE(usage.find("(default " + defaults.scoreServer.host + ":" +
                         std::to_string(defaults.scoreServer.port) + ")"),
              std::string::npos);
    EXPECT_NE(usage.find("(default " + defaults.redirectHost + ")"), std::string::npos);
}

// The usage's table of keys, from its heading to the next blank line.
std::string keysSection(const std::string& usage) {
    std::size_t from = usage.find("\nKeys:\n");
    if (from == std::string::npos) return "";
    // Seven is the length of the heading with both its newlines.
    from += 7;
    // The + 1 keeps the newline of the last row. With no blank line after the table, npos + 1
    // wraps to 0 and the count becomes huge, so substr returns the rest of the text.
    return usage.substr(from, usage.find("\n\n", from) + 1 - from);
}

TEST(Usage, ListsExactlyTheKeysOfTheStandardKeyMap) {
    EXPECT_EQ(keysSection(usageText(settingsFiles("/c"))),
              "  Space, Return              start a game from the title screen, answer a prompt\n"
              "  Arrow keys, W A S D        steer the car\n"
              "  Space                      throw a can and a paper ball\n"
              "  F1                         start a new game (asks first during a game)\n"
              "  P, Pause                   pause the game and go on\n"
              "  Escape                     the pause menu: resume, new game, settings, quit\n"
              "  M                          all sound off and on\n"
              "  F11                        full screen on and off\n"
              "  Gamepad d-pad, left stick  steer the car\n"
              "  Gamepad A, B               throw\n"
              "  Gamepad Start              start a game, go on at a prompt, pause and go on while "
              "driving\n");
}

TEST(Usage, ShowsAChangedKeyOfTheMapAndNoLongerTheOneItReplaced) {
    KeyMap map;
    KeyChoices choices;
    // The new key takes the place of W, so the row reads I A S D, while T for throwing is listed
    // beside Space, which stays.
    ASSERT_EQ(choices.choose(KeyChoices::Action::Up, 'I').refusal, KeyChoices::Refusal::None);
    ASSERT_EQ(choices.choose(KeyChoices::Action::Throw, 'T').refusal, KeyChoices::Refusal::None);
    ASSERT_EQ(choices.choose(KeyChoices::Action::Mute, '9').refusal, KeyChoices::Refusal::None);
    // The usage is built from the map alone, so the choices show only once they are applied to it.
    map.applyChoices(choices);
    map.bindCommand(0x79, command::kFullScreen);  // F10 as well
    std::string keys = keysSection(usageText(settingsFiles("/c"), map));
    EXPECT_NE(keys.find("\n  Arrow keys, I A S D        steer the car\n"), std::string::npos)
        << keys;
    EXPECT_NE(keys.find("\n  Space, T                   throw a can and a paper ball\n"),
              std::string::npos);
    // The section begins right after the heading's newline, so its first row has none before it
    // and is matched at position 0. T appears here too: a throw key also starts a game.
    EXPECT_EQ(keys.rfind("  Space, T, Return           start a game", 0), 0u) << keys;
    EXPECT_NE(keys.find("\n  9                          all sound off and on\n"),
              std::string::npos);
    EXPECT_NE(keys.find("\n  F11, F10                   full screen on and off\n"),
              std::string::npos);
    EXPECT_EQ(keys.find("W A S D"), std::string::npos);
    EXPECT_EQ(keys.find("\n  M "), std::string::npos);
}

TEST(Usage, NamesTheFilesItIsGiven) {
    std::string usage = usageText(settingsFiles("/home/player/.config"));
    EXPECT_NE(usage.find("\n  /home/player/.config/zentivo/Quenby_Cruise_(Tarvo_Edition)\n"),
              std::string::npos)
        << usage;
    // The identity lies in zen-tivo, with a hyphen, and the settings in zentivo; they are two
    // different folders.
    EXPECT_NE(usage.find("\n  /home/player/.config/zen-tivo/ComputerID\n"), std::string::npos);
    EXPECT_EQ(usage.rfind("Usage: quenby-cruise [--help | --version]\n", 0), 0u);
}

TEST(Usage, NamesThePlayersChoicesAsTheSettingsFileKeepsThem) {
    std::string usage = usageText(settingsFiles("/home/player/.config"));
    std::string page = manualPage("2026-03-04");
    for (const char* name : {"zoom", "autoPause", "language", "musicOn", "effectsOn", "musicVolume",
                             "effectsVolume"}) {
        // In the usage two blanks end the name, in the manual page it fills a .B line of its own.
        EXPECT_NE(usage.find(std::string("\n  ") + name + "  "), std::string::npos) << name;
        EXPECT_NE(page.find(std::string("\n.B ") + name + "\n"), std::string::npos) << name;
    }
    EXPECT_NE(usage.find("0, 25, 50, 75 or 100 percent (default 100)"), std::string::npos);
}

// The first column of the usage's tables (options, keys, variables).
std::set<std::string> usageItems(const std::string& usage) {
    std::set<std::string> items;
    std::size_t at = 0;
    while ((at = usage.find("\n  ", at)) != std::string::npos) {
        at += 3;
        std::size_t end = usage.find("  ", at);
        std::size_t lineEnd = usage.find('\n', at);
        // A row counts only if two blanks end its first column before the line does, so a line
        // holding just a file path is left out. "  Space, Return" followed by its description
        // gives "Space, Return", as single blanks stay inside an item.
        if (end < lineEnd) items.insert(usage.substr(at, end - at));
    }
    return items;
}

// In roff a minus sign is written "\-".
std::string asRoff(std::string text) {
    // Stepping by 2 passes the backslash and the minus just written; a step of 1 would find the
    // same minus again and never end.
    for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\\-");
    return text;
}

TEST(ManualPage, SaysWhatTheUsageSays) {
    std::string page = manualPage("2026-03-04");
    std::set<std::string> items = usageItems(usageText(settingsFiles("/c")));
    // The key table alone has eleven rows, so twelve items need at least one from another table.
    ASSERT_GE(items.size(), 12u);
    for (const std::string& item : items) {
        EXPECT_NE(page.find("\n.B " + asRoff(item) + "\n"), std::string::npos) << item;
    }
    // The page is made from a date alone, so it names the folder by its variable and not by one
    // user's path.
    EXPECT_NE(page.find("$XDG_CONFIG_HOME/zentivo/Quenby_Cruise_(Tarvo_Edition)"),
              std::string::npos);
    EXPECT_NE(page.find("ignored"), std::string::npos);
}

TEST(ManualPage, IsOfSectionSixWithItsDateAndVersion) {
    std::string page = manualPage("2026-03-04");
    // The title line must open the page. The minus signs of the program's name and version are
    // escaped, those of the date are not.
    EXPECT_EQ(page.rfind(".TH quenby\\-cruise 6 \"2026-03-04\" \"quenby\\-cruise " +
                             asRoff(QUENBY_EXPECTED_VERSION) + "\"",
                         0),
              0u)
        << page.substr(0, 80);
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "ENVIRONMENT", "FILES"}) {
        EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
    }
    // No text line starts with a dot or a quote, which roff would take for a request.
    std::size_t at = 0;
    // The step past the newline lands on the first character of the next line, and the size check
    // ends the loop at the page's last newline. Searching on from that character also finds the
    // end of an empty line.
    while ((at = page.find('\n', at)) != std::string::npos && ++at < page.size()) {
        char first = page[at];
        if (first == '.') {
            std::string request = page.substr(at, page.find_first_of(" \n", at) - at);
            EXPECT_TRUE(request == ".TH" || request == ".SH" || request == ".TP" ||
                        request == ".B" || request == ".I" || request == ".PP")
                << request;
        }
        EXPECT_NE(first, '\'');
    }
}

}  // namespace
}  // namespace quenby
