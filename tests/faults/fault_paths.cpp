/*
 * Prepares the settings file and the environment that the fault tests give to the program. The
 * expected file bytes come from letting FileRegistry write a real key in a scratch folder and
 * reading it back, so they follow the registry's own format.
 */
#include "fault_paths.h"

#include <fstream>
#include <iterator>
#include <span>

#include "platform/registry.h"
#include "support/temp_folder.h"

namespace quenby::testing {

std::filesystem::path settingsFile(const std::filesystem::path& config) {
    return config / *registryKeyFile(kSettingsKey);
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> settingsFileBytes(std::uint32_t time, std::string_view lastLogin) {
    test::TempFolder scratch;
    FileRegistry registry(scratch.path());
    auto key = registry.createKey(kSettingsKey);
    if (!key) return {};
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    std::uint8_t value[4] = {std::uint8_t(time), std::uint8_t(time >> 8), std::uint8_t(time >> 16),
                             std::uint8_t(time >> 24)};
    key->set("time", RegistryType::Dword, value);
    // An empty login leaves the value out of the file altogether.
    if (!lastLogin.empty()) {
        key->set(
            "lastLogin", RegistryType::String,
            std::span(reinterpret_cast<const std::uint8_t*>(lastLogin.data()), lastLogin.size()));
    }
    // Read while the key is still open, so this relies on set() having already written the file.
    return readBytes(settingsFile(scratch.path()));
}

std::map<std::string, std::string> programEnvironment(const std::filesystem::path& config,
                                                      const std::string& audioDriver) {
    return {{"XDG_CONFIG_HOME", config.string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"SDL_AUDIODRIVER", audioDriver}};
}

}  // namespace quenby::testing
