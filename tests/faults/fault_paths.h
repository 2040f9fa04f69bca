#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quenby::testing {

inline constexpr std::string_view kSettingsKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// The program's key file under a configuration folder.
std::filesystem::path settingsFile(const std::filesystem::path& config);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// The exact bytes of a key file holding these values, as the registry
// writes them: "time" as a 32-bit value, "lastLogin" as a string.
std::vector<std::uint8_t> settingsFileBytes(std::uint32_t time, std::string_view lastLogin);

// The environment of the program under test: its configuration folder,
// the offscreen platform, and the given audio driver.
std::map<std::string, std::string> programEnvironment(const std::filesystem::path& config,
                                                      const std::string& audioDriver = "dummy");

}  // namespace quenby::testing
