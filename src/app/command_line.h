#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/key_map.h"

namespace quenby {

// What the command line asks for. The program plays whatever it is given,
// except --help (or -h) and --version; the first of those wins.
enum class StartRequest { Play, ShowHelp, ShowVersion };

StartRequest readCommandLine(int argc, const char* const* argv);

// The program's name as installed, and its version.
inline constexpr std::string_view kProgramName = "quenby-cruise";
std::string_view programVersion();

// "quenby-cruise VERSION" and a line.
std::string versionText();

// Where the player's settings and the machine identity are kept: the
// registry's files below root.
struct SettingsFiles {
    std::filesystem::path settings;
    std::filesystem::path computerId;
};
SettingsFiles settingsFiles(const std::filesystem::path& root);

// The usage: the options, the keys of the map (the standard one by
// default), the environment variables with their compiled-in defaults and
// the settings files given.
std::string usageText(const SettingsFiles& files, const KeyMap& keyMap = KeyMap::standard());

// The same as a manual page of section 6 in roff, dated date (YYYY-MM-DD).
std::string manualPage(std::string_view date);

}  // namespace quenby
