#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quenby {

namespace {

// Key file layout, all numbers little-endian 32-bit:
//   "QREG" version count, then per value: name length, name, type,
//   data length, data.
constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'R', 'E', 'G'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxNameBytes = 255;

using ValueMap = std::map<std::string, RegistryValue, std::less<>>;

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u32(std::uint32_t& v) {
        if (bytes_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool take(std::size_t n, std::span<const std::uint8_t>& out) {
        if (bytes_.size() - pos_ < n) return false;
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

bool validType(std::uint32_t type) {
    return type == std::uint32_t(RegistryType::String) ||
           type == std::uint32_t(RegistryType::Binary) ||
           type == std::uint32_t(RegistryType::Dword);
}

struct ParsedKey {
    ValueMap values;
    // The file is exactly what a write leaves: header, the counted values,
    // nothing after them.
    bool whole = false;
};

// Reads the values one after the other until the bytes end or one does not
// parse, so that damage further on (a wrong length, bytes added at the end)
// keeps every value before it. A foreign header yields nothing.
ParsedKey parseKeyFile(std::span<const std::uint8_t> bytes) {
    ParsedKey parsed;
    Reader in(bytes);
    std::span<const std::uint8_t> magic;
    std::uint32_t version = 0, count = 0;
    if (!in.take(4, magic) || !std::equal(magic.begin(), magic.end(), kMagic.begin()) ||
        !in.u32(version) || version != kVersion || !in.u32(count)) {
        return parsed;
    }
    std::uint32_t read = 0;
    while (!in.atEnd()) {
        std::uint32_t nameLength = 0, type = 0, dataLength = 0;
        std::span<const std::uint8_t> name, data;
        if (!in.u32(nameLength) || nameLength > kMaxNameBytes || !in.take(nameLength, name) ||
            !in.u32(type) || !validType(type) || !in.u32(dataLength) ||
            !in.take(dataLength, data)) {
            return parsed;
        }
        RegistryValue& value = parsed.values[std::string(name.begin(), name.end())];
        value.type = RegistryType(type);
        value.data.assign(data.begin(), data.end());
        ++read;
    }
    parsed.whole = read == count && parsed.values.size() == count;
    return parsed;
}

std::vector<std::uint8_t> serialize(const ValueMap& values) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    putU32(out, kVersion);
    putU32(out, std::uint32_t(values.size()));
    for (const auto& [name, value] : values) {
        putU32(out, std::uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        putU32(out, std::uint32_t(value.type));
        putU32(out, std::uint32_t(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    return out;
}

std::filesystem::path besideFile(const std::filesystem::path& file, std::string_view suffix) {
    return file.string() + std::string(suffix);
}

struct FileBytes {
    enum class Outcome { Read, Absent, Unreadable } outcome = Outcome::Unreadable;
    int error = 0;  // errno of an unreadable file; 0 for one that is not a regular file
    std::vector<std::uint8_t> bytes;
};

// Reads at most limit + 1 bytes, so an oversized file is recognised without
// reading it whole. Only a regular file is read: the open does not wait (a
// FIFO would block it until a writer came), and anything else is refused.
FileBytes readFile(const std::filesystem::path& file, std::size_t limit) {
    FileBytes result;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) result.outcome = FileBytes::Outcome::Absent;
        result.error = errno;
        return result;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::array<std::uint8_t, 4096> chunk;
    while (ok && result.bytes.size() <= limit) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            ok = false;
            break;
        }
        if (n == 0) break;
        result.bytes.insert(result.bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
    if (!ok) {
        result.bytes.clear();
        return result;
    }
    result.outcome = FileBytes::Outcome::Read;
    return result;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

RegistryWrite failure(RegistryWrite::Outcome outcome, std::filesystem::path file, int error = 0) {
    return RegistryWrite{outcome, error, std::move(file)};
}

// Where a write of a key file goes before it is renamed into place: the
// file's name, this marker and six random characters.
constexpr std::string_view kWritingMarker = ".writing-";
constexpr std::size_t kRandomChars = 6;

enum class Durability { Synced, Unsynced };

// Writes the file next to its final place and renames it over the old one.
// A synced file is on the disk before it takes the old one's place. Only a
// regular file (or none) is replaced: a rename would put the new file in
// place of a FIFO, or fail on a folder, at every later write.
RegistryWrite replaceFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                          Durability durability = Durability::Synced) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return failure(RegistryWrite::Outcome::NotAFile, file);
    }
    std::string temp = file.string() + std::string(kWritingMarker) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failure(RegistryWrite::Outcome::Failed, file.parent_path(), errno);
    int error = 0;
    if (!writeAll(fd, bytes) || (durability == Durability::Synced && ::fsync(fd) != 0)) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
    if (error == 0) return {};
    ::unlink(temp.c_str());
    return failure(RegistryWrite::Outcome::Failed, file, error);
}

// Removes what writes of the key file that were killed half way left
// behind. A file younger than a minute may belong to a write still under
// way in another process and is kept.
void removeStaleWrites(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + std::string(kWritingMarker);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code error;
    std::filesystem::directory_iterator entry(file.parent_path(), error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix)) continue;
        std::error_code ignored;
        auto written = entry->last_write_time(ignored);
        if (ignored || !entry->is_regular_file(ignored) ||
            now - written < std::chrono::minutes(1)) {
            continue;
        }
        std::filesystem::remove(entry->path(), ignored);
    }
}

// An exclusive lock on the lock file beside a key file, held while the
// object lives, so that the read and the write of one change are not split
// by another process's change. It waits for a holder at most patience. The
// lock is opened without following a link, and only a regular file is
// used: a link could make it create a file anywhere, and a FIFO or a
// folder could never be locked.
class KeyLock {
public:
    KeyLock(const std::filesystem::path& file, std::chrono::milliseconds patience) {
        const std::filesystem::path lock = besideFile(file, FileRegistry::kLockSuffix);
        fd_ = ::open(lock.c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            const int error = errno;
            // ELOOP: a link; EISDIR: a folder; ENXIO: a socket or a device.
            outcome_ = error == ELOOP || error == EISDIR || error == ENXIO
                           ? failure(RegistryWrite::Outcome::NotAFile, lock)
                           : failure(RegistryWrite::Outcome::Failed, lock, error);
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            outcome_ = failure(RegistryWrite::Outcome::NotAFile, lock);
        } else if (!take(patience)) {
            outcome_ = errno == EWOULDBLOCK ? failure(RegistryWrite::Outcome::Busy, lock)
                                            : failure(RegistryWrite::Outcome::Failed, lock, errno);
        }
        if (!outcome_) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~KeyLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held.
    const RegistryWrite& outcome() const { return outcome_; }

private:
    bool take(std::chrono::milliseconds patience) {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= giveUp) {
                return false;
            }
            ::usleep(500);
        }
        return true;
    }

    int fd_ = -1;
    RegistryWrite outcome_;
};

// The values of a key file as they are best known.
struct KeyContents {
    enum class State {
        Whole,      // the file, or no file yet
        Recovered,  // the file is damaged; its last good copy is whole
        Salvaged,   // neither is whole: what parsed of both
        Unreadable  // the file is there but could not be read
    } state = State::Unreadable;
    int error = 0;  // why an unreadable file could not be read
    ValueMap values;
};

KeyContents loadKey(const std::filesystem::path& file) {
    KeyContents contents;
    FileBytes bytes = readFile(file, FileRegistry::kMaxFileBytes);
    if (bytes.outcome == FileBytes::Outcome::Unreadable) {
        contents.error = bytes.error;
        return contents;
    }
    contents.state = KeyContents::State::Whole;
    if (bytes.outcome == FileBytes::Outcome::Absent) return contents;
    ParsedKey parsed = parseKeyFile(bytes.bytes);
    contents.values = std::move(parsed.values);
    if (parsed.whole) return contents;

    FileBytes copyBytes =
        readFile(besideFile(file, FileRegistry::kCopySuffix), FileRegistry::kMaxFileBytes);
    ParsedKey copy = parseKeyFile(copyBytes.bytes);
    if (copy.whole && copyBytes.outcome == FileBytes::Outcome::Read) {
        contents.state = KeyContents::State::Recovered;
        contents.values = std::move(copy.values);
        return contents;
    }
    contents.state = KeyContents::State::Salvaged;
    for (auto& [name, value] : copy.values) contents.values.try_emplace(name, std::move(value));
    return contents;
}

// Keeps a damaged key file under another name before it is replaced, so
// that nothing of it is lost even where its values could not all be read.
void keepDamagedFile(const std::filesystem::path& file) {
    const std::filesystem::path damaged = besideFile(file, FileRegistry::kDamagedSuffix);
    ::unlink(damaged.c_str());
    [[maybe_unused]] int linked = ::link(file.c_str(), damaged.c_str());
}

class FileKey : public RegistryKey {
public:
    FileKey(std::filesystem::path file, std::chrono::milliseconds lockPatience)
        : file_(std::move(file)), lockPatience_(lockPatience) {}

    std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) override {
        KeyContents contents = loadKey(file_);
        auto it = contents.values.find(name);
        if (it == contents.values.end() || it->second.data.size() > maxBytes) return std::nullopt;
        return it->second;
    }

    RegistryWrite update(std::string_view name, const RegistryChange& change) override {
        if (name.size() > kMaxNameBytes) return failure(RegistryWrite::Outcome::TooLarge, file_);
        KeyLock lock(file_, lockPatience_);
        if (!lock.held()) return lock.outcome();
        KeyContents contents = loadKey(file_);
        if (contents.state == KeyContents::State::Unreadable) {
            return failure(RegistryWrite::Outcome::Unreadable, file_, contents.error);
        }
        auto it = contents.values.find(name);
        RegistryValue changed =
            change(it == contents.values.end() ? std::nullopt : std::optional(it->second));
        contents.values[std::string(name)] = std::move(changed);
        std::vector<std::uint8_t> bytes = serialize(contents.values);
        if (bytes.size() > FileRegistry::kMaxFileBytes) {
            return failure(RegistryWrite::Outcome::TooLarge, file_);
        }
        if (contents.state == KeyContents::State::Salvaged) keepDamagedFile(file_);
        // The copy first, so that the file is never newer than its copy. The
        // copy is not synced: one that a power cut leaves torn does not parse
        // and is not used, and the file itself is synced.
        RegistryWrite copied =
            replaceFile(besideFile(file_, FileRegistry::kCopySuffix), bytes, Durability::Unsynced);
        if (!copied) return copied;
        return replaceFile(file_, bytes);
    }

private:
    std::filesystem::path file_;
    std::chrono::milliseconds lockPatience_;
};

}  // namespace

RegistryWrite RegistryKey::set(std::string_view name, RegistryType type,
                               std::span<const std::uint8_t> data) {
    return update(name, [&](const std::optional<RegistryValue>&) {
        return RegistryValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
    });
}

std::optional<std::filesystem::path> registryKeyFile(std::string_view keyPath) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t cut = keyPath.find('\\');
        std::string_view part = keyPath.substr(0, cut);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        parts.push_back(part);
        if (cut == std::string_view::npos) break;
        keyPath.remove_prefix(cut + 1);
    }
    auto isSoftware = [](std::string_view s) {
        return s.size() == 8 && strncasecmp(s.data(), "SOFTWARE", 8) == 0;
    };
    std::size_t first = isSoftware(parts.front()) ? 1 : 0;
    if (first == parts.size()) return std::nullopt;
    std::filesystem::path file;
    for (std::size_t i = first; i < parts.size(); ++i) file /= std::string(parts[i]);
    return file;
}

std::unique_ptr<RegistryKey> FileRegistry::createKey(std::string_view path) {
    auto relative = registryKeyFile(path);
    if (!relative || !root_.is_absolute()) return nullptr;
    std::filesystem::path file = root_ / *relative;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return nullptr;
    removeStaleWrites(file);
    removeStaleWrites(besideFile(file, kCopySuffix));
    // Whatever is there, even what is no key file or cannot be read, is left
    // for the reads and changes to judge; a missing file is created under
    // the lock, so that it never replaces one another process has just
    // written.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno == ENOENT) {
        // Where the file cannot be made now (another process holds the lock,
        // the folder is read-only), the key still opens: it reads as empty,
        // and its first change makes the file or says why it cannot.
        KeyLock lock(file, lockPatience_);
        if (lock.held() && ::access(file.c_str(), F_OK) != 0) replaceFile(file, serialize({}));
    }
    return std::make_unique<FileKey>(std::move(file), lockPatience_);
}

RegistryWrite replaceFileWhole(const std::filesystem::path& file,
                               std::span<const std::uint8_t> bytes) {
    return replaceFile(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::filesystem::path defaultRegistryRoot() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& inHome) {
    const char* set = std::getenv(variable);
    if (set && std::filesystem::path(set).is_absolute()) return set;
    const char* home = std::getenv("HOME");
    if (home && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / inHome;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && std::filesystem::path(found->pw_dir).is_absolute()) {
        return std::filesystem::path(found->pw_dir) / inHome;
    }
    return {};
}

Registry& systemRegistry() {
    static FileRegistry registry(defaultRegistryRoot());
    return registry;
}

}  // namespace quenby
