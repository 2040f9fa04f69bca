/*
 * Decides what the command line asks for and writes the program's help, once as plain usage text
 * and once as a roff manual page. Both texts are built from the same lists of entries, so an
 * option, a variable or a player's choice added to its list appears in both. Much of the wording
 * comes from the key map, the network defaults and the choice table. The functions here return
 * strings, paths or an answer and print nothing; output is left to the caller.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/key_map.h"
#include "app/player_settings.h"
#include "app/program_info.h"
#include "app/settings.h"
#include "net/computer_id.h"
#include "net/net_settings.h"
#include "platform/registry.h"

#ifndef QUENBY_VERSION
// Used only when the build defines no version; --version then prints the program's name and 0.
#define QUENBY_VERSION "0"
#endif

namespace quenby {

namespace {

// One line of a table in the usage and the manual: what, and what it does.
struct Entry {
    std::string item;
    std::string text;
};

constexpr std::string_view kSummary = "a small arcade game: drive the band to school";

// Built on the first call and kept, so the returned reference stays valid; the other tables are
// made anew on each call.
const std::vector<Entry>& options() {
    static const std::vector<Entry> entries{
        {"-h, --help", "print this usage and exit"},
        {"--version", "print the version and exit"},
    };
    return entries;
}

// What the keys and the pads do, as the key map has them.
std::vector<Entry> keys(const KeyMap& map) {
    std::vector<Entry> entries;
    for (KeyMap::Help& line : map.help()) entries.push_back({line.keys, line.text});
    return entries;
}

std::vector<Entry> variables() {
    // Taken from the network settings themselves, so the help follows when a default changes
    // there.
    NetSettings defaults = NetSettings::defaults();
    std::string server =
        defaults.scoreServer.host + ":" + std::to_string(defaults.scoreServer.port);
    return {
        {"QUENBY_SCORE_SERVER", "score server (default " + server + ")"},
        {"QUENBY_PORTAL_HOST", "portal host (default " + defaults.portalHost + ")"},
        {"QUENBY_REDIRECT_HOST", "redirect host (default " + defaults.redirectHost + ")"},
        {"QUENBY_CONNECT_TIMEOUT_MS",
         "connecting time limit in ms (default " + std::to_string(defaults.connectTimeoutMs) + ")"},
        {"QUENBY_REQUEST_TIMEOUT_MS", "registration time limit in ms (default " +
                                          std::to_string(defaults.requestTimeoutMs) + ")"},
        {"QUENBY_LANG", "language at start: sv or en (then remembered)"},
        {"QUENBY_SOUNDFONT", "General MIDI soundfont (default: the system's)"},
        {"XDG_CONFIG_HOME", "folder of the settings (default ~/.config)"},
        {"XDG_RUNTIME_DIR", "absolute folder of the one-copy lock, login page"},
    };
}

// The player's choices, as the settings file keeps them.
std::vector<Entry> playerChoices() {
    std::vector<Entry> entries;
    for (const ChoiceSpec& spec : kPlayerChoices) {
        entries.push_back({std::string(spec.name), std::string(spec.help)});
    }
    return entries;
}

constexpr std::string_view kArgumentsNote = "Any other argument is ignored.";
constexpr std::string_view kFilesNote =
    "The first holds the player's settings (login, play time, the choices of the\n"
    "menus), the second a random identity of the machine for the score server.";

// Pads each item to the widest one plus two spaces, so the texts line up. In the options table
// "-h, --help" has 10 characters and "--version" 9: the first gets 2 spaces, the second 3. The
// subtraction cannot wrap below zero, since width is the largest size in the same table.
void appendTable(std::string& out, const std::vector<Entry>& entries) {
    std::size_t width = 0;
    for (const Entry& e : entries) width = std::max(width, e.item.size());
    for (const Entry& e : entries) {
        out += "  " + e.item + std::string(width - e.item.size() + 2, ' ') + e.text + "\n";
    }
}

// Roff text: a backslash is written as \e, a leading dot or quote is
// escaped, and a hyphen is a minus sign where it belongs to an option.
std::string roff(std::string_view text) {
    // Built character by character into a new string, so the backslashes added here are not
    // escaped a second time.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Roff takes a line that starts with a dot or a quote as a request; the zero-width \& in front
    // makes it text, so ".x" becomes "\&.x". Only the start of the text is checked, not a line
    // that follows a line feed inside it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

void appendManTable(std::string& out, const std::vector<Entry>& entries) {
    // After .TP the next line is the tag and what follows is its indented body, so an item must be
    // a single line.
    for (const Entry& e : entries) out += ".TP\n.B " + roff(e.item) + "\n" + roff(e.text) + "\n";
}

}  // namespace

StartRequest readCommandLine(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program's name. Whole arguments are compared, so
    // "--help=1" is passed over like any unknown one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return StartRequest::ShowHelp;
        if (std::strcmp(argv[i], "--version") == 0) return StartRequest::ShowVersion;
    }
    return StartRequest::Play;
}

std::string_view programVersion() {
    // The macro must be a string literal, quotes included: the view then stays valid for the whole
    // run.
    return QUENBY_VERSION;
}

std::string versionText() {
    return std::string(kProgramName) + " " + std::string(programVersion()) + "\n";
}

SettingsFiles settingsFiles(const std::filesystem::path& root) {
    SettingsFiles files;
    // A key without a file leaves its path empty, and the help then shows no path for it.
    if (auto file = registryKeyFile(settingsKeyPath(kProgramTitle))) files.settings = root / *file;
    if (auto file = registryKeyFile(ComputerId::kKeyPath)) files.computerId = root / *file;
    return files;
}

std::string usageText(const SettingsFiles& files, const KeyMap& keyMap) {
    std::string out = "Usage: " + std::string(kProgramName) + " [--help | --version]\n\n";
    out += std::string(kProgramTitle) + ", " + std::string(kSummary) + ".\n";
    out += std::string(kArgumentsNote) + "\n\nOptions:\n";
    appendTable(out, options());
    out += "\nKeys:\n";
    // The keys of the map given, whereas the manual page always lists the standard ones.
    appendTable(out, keys(keyMap));
    out += "\nEnvironment:\n";
    appendTable(out, variables());
    out += "\nThe player's choices in the settings file:\n";
    appendTable(out, playerChoices());
    out += "\nSettings are kept in:\n  " + files.settings.string() + "\n  " +
           files.computerId.string() + "\n" + std::string(kFilesNote) + "\n";
    return out;
}

std::string manualPage(std::string_view date) {
    std::string name(kProgramName);
    // The date goes between the quotes unescaped, so it must not hold a quote itself.
    std::string out = ".TH " + roff(name) + " 6 \"" + std::string(date) + "\" \"" +
                      roff(name + " " + std::string(programVersion())) + "\" \"Games\"\n";
    // Tools that index manual pages look for this form: the name, an escaped hyphen, then the
    // summary.
    out += ".SH NAME\n" + roff(name) + " \\- " + roff(kSummary) + "\n";
    // The font changes are roff already; passing this line through roff() would print them as
    // text.
    out += ".SH SYNOPSIS\n.B " + roff(name) + "\n[\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]\n";
    out += ".SH DESCRIPTION\n.B " + roff(kProgramTitle) +
           "\nis a small promotional arcade game. The car, carrying the four members of a band, "
           "drives along a road towards a school. A can thrown at a nerd frees the girl he guards, "
           "who is picked up by driving past her; paper balls knock the teachers over; a crash "
           "costs a life. A level is won when more than 40 percent of its girls were charmed. "
           "The best score of a run can be registered with an online score server.\n.PP\n" +
           roff(kArgumentsNote) + "\n";
    out += ".SH OPTIONS\n";
    appendManTable(out, options());
    out += ".SH KEYS\n";
    appendManTable(out, keys(KeyMap::standard()));
    out += ".SH ENVIRONMENT\n";
    appendManTable(out, variables());
    out += ".SH SETTINGS\nThe player's choices, as named values of the settings file:\n";
    appendManTable(out, playerChoices());
    // The variable's name stands in as the root and is not expanded, so the page reads the same
    // wherever it is generated.
    SettingsFiles files = settingsFiles("$XDG_CONFIG_HOME");
    out += ".SH FILES\n.TP\n.I " + roff(files.settings.string()) +
           "\nthe player's settings\n.TP\n.I " + roff(files.computerId.string()) +
           "\nthe machine's identity\n.PP\n" + roff(kFilesNote) + "\n";
    return out;
}

}  // namespace quenby
