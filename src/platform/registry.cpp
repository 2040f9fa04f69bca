#include "platform/registry.h"

#include <fcntl.h>
#include <strings.h>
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

// A file that does not parse completely counts as an empty key.
ValueMap parseKeyFile(std::span<const std::uint8_t> bytes) {
    ValueMap values;
    Reader in(bytes);
    std::span<const std::uint8_t> magic;
    std::uint32_t version = 0, count = 0;
    if (!in.take(4, magic) || !std::equal(magic.begin(), magic.end(), kMagic.begin()) ||
        !in.u32(version) || version != kVersion || !in.u32(count)) {
        return {};
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t nameLength = 0, type = 0, dataLength = 0;
        std::span<const std::uint8_t> name, data;
        if (!in.u32(nameLength) || nameLength > kMaxNameBytes || !in.take(nameLength, name) ||
            !in.u32(type) || !validType(type) || !in.u32(dataLength) ||
            !in.take(dataLength, data)) {
            return {};
        }
        RegistryValue& value = values[std::string(name.begin(), name.end())];
        value.type = RegistryType(type);
        value.data.assign(data.begin(), data.end());
    }
    if (!in.atEnd()) return {};
    return values;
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

// Reads at most limit + 1 bytes, so an oversized file is recognised without
// reading it whole.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file,
                                                  std::size_t limit) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk;
    bool ok = true;
    while (bytes.size() <= limit) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    if (bytes.size() > limit) bytes.clear();
    return bytes;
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

// Where a write of a key file goes before it is renamed into place: the
// file's name, this marker and six random characters.
constexpr std::string_view kWritingMarker = ".writing-";
constexpr std::size_t kRandomChars = 6;

// Writes the file next to its final place and renames it over the old one.
bool replaceFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::string temp = file.string() + std::string(kWritingMarker) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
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

class FileKey : public RegistryKey {
public:
    explicit FileKey(std::filesystem::path file) : file_(std::move(file)) {}

    std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) override {
        ValueMap values = load();
        auto it = values.find(name);
        if (it == values.end() || it->second.data.size() > maxBytes) return std::nullopt;
        return it->second;
    }

    bool set(std::string_view name, RegistryType type,
             std::span<const std::uint8_t> data) override {
        if (name.size() > kMaxNameBytes) return false;
        ValueMap values = load();
        RegistryValue& value = values[std::string(name)];
        value.type = type;
        value.data.assign(data.begin(), data.end());
        std::vector<std::uint8_t> bytes = serialize(values);
        if (bytes.size() > FileRegistry::kMaxFileBytes) return false;
        return replaceFile(file_, bytes);
    }

private:
    ValueMap load() const {
        auto bytes = readFile(file_, FileRegistry::kMaxFileBytes);
        return bytes ? parseKeyFile(*bytes) : ValueMap{};
    }

    std::filesystem::path file_;
};

}  // namespace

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
    if (!relative) return nullptr;
    std::filesystem::path file = root_ / *relative;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return nullptr;
    removeStaleWrites(file);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != ENOENT || !replaceFile(file, serialize({}))) {
        return nullptr;
    }
    return std::make_unique<FileKey>(std::move(file));
}

std::filesystem::path defaultRegistryRoot() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return config;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config";
    return ".config";
}

Registry& systemRegistry() {
    static FileRegistry registry(defaultRegistryRoot());
    return registry;
}

}  // namespace quenby
