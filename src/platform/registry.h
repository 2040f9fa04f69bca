#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// The kinds of value a registry key holds, numbered as the classic registry
// numbers them.
enum class RegistryType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<std::uint8_t> data;
};

// One open key: named, typed values.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The value stored under name; none when it is absent or holds more than
    // maxBytes bytes.
    virtual std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) = 0;
    // Stores (or replaces) a value; false when it could not be stored.
    virtual bool set(std::string_view name, RegistryType type,
                     std::span<const std::uint8_t> data) = 0;
};

// Keys of the local machine, named by backslash-separated paths such as
// "SOFTWARE\zentivo\Quenby_Cruise_(Tarvo_Edition)".
class Registry {
public:
    virtual ~Registry() = default;

    // Opens the key, creating it when it does not exist; null when it can be
    // neither opened nor created.
    virtual std::unique_ptr<RegistryKey> createKey(std::string_view path) = 0;
};

// The relative file that holds a key: the path's components below a leading
// "SOFTWARE" become folders, the last one the file. None for paths that
// would leave the store (empty, ".", ".." or "/" in a component).
std::optional<std::filesystem::path> registryKeyFile(std::string_view keyPath);

// The real registry: one small file per key below a root folder. Every
// change rewrites the file through a temporary file that is renamed into
// place, so a crash never leaves a torn key.
class FileRegistry : public Registry {
public:
    explicit FileRegistry(std::filesystem::path root) : root_(std::move(root)) {}

    std::unique_ptr<RegistryKey> createKey(std::string_view path) override;
    const std::filesystem::path& root() const { return root_; }

    // The largest key file that is read; a bigger one counts as empty.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

private:
    std::filesystem::path root_;
};

// The folder under which the program's keys live: $XDG_CONFIG_HOME, else
// $HOME/.config, else a relative ".config".
std::filesystem::path defaultRegistryRoot();

// The program's registry, rooted at defaultRegistryRoot() as it was at the
// first call.
Registry& systemRegistry();

}  // namespace quenby
