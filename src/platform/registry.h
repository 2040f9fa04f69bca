#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// What a change makes of the value stored under a name (none when absent).
using RegistryChange = std::function<RegistryValue(const std::optional<RegistryValue>& stored)>;

// What became of a change: stored, or why it was not.
struct RegistryWrite {
    enum class Outcome {
        Stored,
        Busy,        // another process holds the key's lock
        NotAFile,    // what lies at a path beside the key is not a regular file
        Unreadable,  // the key file is there but cannot be read
        TooLarge,    // the key would grow past what is read back
        Failed,      // a system call failed with error
    };
    Outcome outcome = Outcome::Stored;
    int error = 0;               // errno, for Failed and Unreadable
    std::filesystem::path file;  // the file or folder the outcome names

    explicit operator bool() const { return outcome == Outcome::Stored; }
};

// One open key: named, typed values.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The value stored under name; none when it is absent, holds more than
    // maxBytes bytes, or the key could not be read.
    virtual std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) = 0;
    // Replaces the value under name by what change makes of it, in one step
    // that no other writer of the key comes between; says why when it could
    // not be stored. A key whose contents could not be read is left as it is.
    virtual RegistryWrite update(std::string_view name, const RegistryChange& change) = 0;

    // Stores (or replaces) a value.
    RegistryWrite set(std::string_view name, RegistryType type, std::span<const std::uint8_t> data);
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

// The real registry: one small file per key below an absolute root folder
// (a relative or empty root opens no key). Every change rewrites the file
// through a temporary file that is renamed into place, so a crash never
// leaves a torn key, and changes of several processes take turns on a lock
// file beside it: a change waits for another process's turn at most the
// registry's patience, and is refused as Busy after it. The lock is only
// ever a regular file in the key's folder (a link or anything else there is
// refused, never followed). Each change also leaves a last good copy beside the file;
// a damaged file is read from that copy, else as the values that are whole
// before the damage, and is kept aside before it is replaced. A file that
// cannot be read (no permission, not a regular file) reads as an empty key
// and is never written.
class FileRegistry : public Registry {
public:
    // Short enough that a change made on the main thread never costs the
    // window a frame, long enough for another process's write to end.
    static constexpr std::chrono::milliseconds kLockPatience{10};

    explicit FileRegistry(std::filesystem::path root,
                          std::chrono::milliseconds lockPatience = kLockPatience)
        : root_(std::move(root)), lockPatience_(lockPatience) {}

    std::unique_ptr<RegistryKey> createKey(std::string_view path) override;
    const std::filesystem::path& root() const { return root_; }

    // The largest key file that is read; a bigger one counts as damaged.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // What lies beside a key file: its last good copy, its lock, and the
    // damaged file a rewrite replaced.
    static constexpr std::string_view kCopySuffix = ".last-good";
    static constexpr std::string_view kLockSuffix = ".lock";
    static constexpr std::string_view kDamagedSuffix = ".damaged";

private:
    std::filesystem::path root_;
    std::chrono::milliseconds lockPatience_;
};

// The folder under which the program's keys live: $XDG_CONFIG_HOME when it
// is an absolute path, else .config in $HOME when that is absolute, else in
// the home folder of the user's password entry; empty when there is none.
std::filesystem::path defaultRegistryRoot();
// The same rule for any XDG base folder: the variable when it is an
// absolute path, else inHome (such as .local/share) in the home folder.
std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& inHome);

// Writes a whole file as the keys are written: beside it, synced, then
// renamed over it, so that a failed write leaves the old file as it was.
RegistryWrite replaceFileWhole(const std::filesystem::path& file,
                               std::span<const std::uint8_t> bytes);

// The program's registry, rooted at defaultRegistryRoot() as it was at the
// first call.
Registry& systemRegistry();

}  // namespace quenby
