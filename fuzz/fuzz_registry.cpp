// Registry key files: the settings key and the identity key hold the input;
// the values are read the ways the program reads them, then written, which
// must leave a file that reads back, whatever was there before.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "fuzz_support.h"
#include "net/computer_id.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "testing/fixed_guid_generator.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

constexpr std::string_view kSettingsKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// A private folder, in memory when the system has one, removed at exit.
class Root {
public:
    Root() {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/quenby-fuzz-registry-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~Root() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& root() {
    static const Root folder;
    return folder.path();
}

void writeKeyFile(std::string_view keyPath, const std::uint8_t* data, std::size_t size) {
    std::filesystem::path file = root() / *registryKeyFile(keyPath);
    std::filesystem::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        require(n > 0);
        done += std::size_t(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeKeyFile(kSettingsKey, data, size);
    writeKeyFile(ComputerId::kKeyPath, data, size);
    FileRegistry registry(root());

    Settings settings(registry);
    require(settings.open(kSettingsKey));
    std::uint32_t time = settings.readInt("time");
    settings.readInt("bonus");
    std::optional<std::string> login;
    if (auto text = settings.readString("lastLogin")) {
        require(text->size() <= Settings::kTextBufferBytes);
        login = std::string(*text);
    }

    // A new value replaces a file that did not read, and keeps the others of
    // one that did.
    require(settings.writeInt("time", time + 1));
    require(settings.readInt("time") == time + 1);
    auto after = settings.readString("lastLogin");
    require(after.has_value() == login.has_value());
    if (login) require(*after == *login);

    // The identity: loaded when it is there, made and stored otherwise.
    ComputerId id;
    FixedGuidGenerator guids({Guid{0x5A}});
    id.ensure(registry, guids);
    auto key = registry.createKey(ComputerId::kKeyPath);
    require(key != nullptr);
    auto stored = key->query(ComputerId::kValueName, 16);
    require(stored.has_value());
    if (guids.calls() > 0) require(stored->data.size() == 16 && stored->data[0] == 0x5A);
    return 0;
}
