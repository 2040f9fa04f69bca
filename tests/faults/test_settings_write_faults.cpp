// Settings writes that cannot be made: another process holds the key's lock,
// odd files stand beside the key, the key is too large or unreadable, the
// folder is read-only or full. The program runs on, keeps what is stored,
// creates nothing outside its folder and says why on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/settings.h"
#include "fault_paths.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/lock_holder.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ChildEnd;
using testing::ChildProcess;
using testing::LockHolder;
using testing::settingsFile;
using testing::settingsFileBytes;

constexpr std::string_view kLogin = "anna@example.se";
constexpr std::string_view kUnsaved = "The settings could not be saved: ";
constexpr std::string_view kLost = ". The changes and the play time of this run are lost.";

std::filesystem::path beside(const std::filesystem::path& file, std::string_view suffix) {
    return file.string() + std::string(suffix);
}

// A small tmpfs over a folder, for a settings folder that fills up; only
// the superuser may mount one.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Fills the disk of folder with one file until a write is refused.
void fillDisk(const std::filesystem::path& folder) {
    FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    ASSERT_TRUE(filler);
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        if (std::fflush(filler) != 0) break;
    }
    // Whatever part of a block went out before the refusal stays.
    std::fclose(filler);
}

// The bytes of a whole key file of exactly kMaxFileBytes: "time",
// "lastLogin" and a large "picture", so that the key reads as it is and any
// further value would make it too large.
std::vector<std::uint8_t> fullKeyBytes() {
    test::TempFolder scratch;
    FileRegistry registry(scratch.path());
    auto key = registry.createKey(testing::kSettingsKey);
    const std::vector<std::uint8_t> small = settingsFileBytes(5000, kLogin);
    // Header 12, then "picture": 4 + 7 + 4 + 4 bytes and its data.
    const std::size_t data = FileRegistry::kMaxFileBytes - small.size() - 19;
    testing::writeBytes(settingsFile(scratch.path()), small);
    key->set("picture", RegistryType::Binary, std::vector<std::uint8_t>(data, 7));
    return testing::readBytes(settingsFile(scratch.path()));
}

// Every entry below root, as "path kind" lines.
std::string listing(const std::filesystem::path& root) {
    std::string lines;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        lines += std::filesystem::relative(it->path(), root).string() + " " +
                 std::to_string(int(it->symlink_status().type())) + "\n";
    }
    return lines;
}

// One fault: it is made in the settings folder (config), whose key file
// holds time 5000 and the last login, and names the reason the player is
// given (after "The settings could not be saved: ").
struct Fault {
    const char* what;
    std::function<void(const std::filesystem::path& key, const std::filesystem::path& outside)>
        make;
    std::function<std::string(const std::filesystem::path& key)> reason;
    bool needsMount = false;
};

std::filesystem::path lockOf(const std::filesystem::path& key) {
    return beside(key, FileRegistry::kLockSuffix);
}

std::filesystem::path copyOf(const std::filesystem::path& key) {
    return beside(key, FileRegistry::kCopySuffix);
}

using PathOf = std::filesystem::path (*)(const std::filesystem::path& key);
enum class Odd { Fifo, Folder, DanglingLink };

// Puts an odd file in place of the file beside the key: a FIFO, a folder,
// or a link to a file outside that does not exist.
Fault oddFile(const char* what, PathOf at, Odd odd) {
    auto make = [at, odd](const std::filesystem::path& key, const std::filesystem::path& outside) {
        const std::filesystem::path path = at(key);
        std::filesystem::remove(path);
        switch (odd) {
            case Odd::Fifo:
                ::mkfifo(path.c_str(), 0600);
                break;
            case Odd::Folder:
                std::filesystem::create_directory(path);
                break;
            case Odd::DanglingLink:
                std::filesystem::create_symlink(outside / "made-by-the-program", path);
                break;
        }
    };
    auto reason = [at](const std::filesystem::path& key) {
        return at(key).string() + " is not a regular file";
    };
    return {what, make, reason};
}

std::vector<Fault> faults() {
    return {
        oddFile("a FIFO at the lock", lockOf, Odd::Fifo),
        oddFile("a folder at the lock", lockOf, Odd::Folder),
        oddFile("a dangling link at the lock", lockOf, Odd::DanglingLink),
        oddFile("a FIFO at the last good copy", copyOf, Odd::Fifo),
        oddFile("a folder at the last good copy", copyOf, Odd::Folder),
        {"a key of 1 MiB", [](auto& key, auto&) { testing::writeBytes(key, fullKeyBytes()); },
         [](auto& key) { return key.string() + " would grow past 1 MiB"; }},
        {"a read-only folder", [](auto& key, auto&) { ::chmod(key.parent_path().c_str(), 0555); },
         [](auto& key) { return "no permission to write " + key.parent_path().string(); }},
        {"an unreadable key", [](auto& key, auto&) { ::chmod(key.c_str(), 0200); },
         [](auto& key) { return key.string() + " cannot be read"; }},
        {"a full folder", [](auto& key, auto&) { fillDisk(key.parent_path()); },
         [](auto& key) { return "the disk of " + copyOf(key).string() + " is full"; }, true},
    };
}

// The program, started so that permissions hold for it even when the tests
// run as the superuser.
std::vector<std::string> programCommand() {
    if (::geteuid() != 0) return {QUENBY_CRUISE_PATH};
    return {"setpriv", "--bounding-set=-dac_override,-dac_read_search", QUENBY_CRUISE_PATH};
}

struct Run {
    ChildEnd end;
    std::string errors;
    long long ms = 0;
};

// Starts the program in English (which it stores at once) up to its first
// frame and lets it end, which stores its play time.
std::optional<Run> runProgram(const std::filesystem::path& config) {
    test::TempFolder output;
    auto env = testing::programEnvironment(config);
    env["QUENBY_LANG"] = "en";
    env["QUENBY_FIRST_FRAME_EXIT"] = "1";
    const auto start = Clock::now();
    ChildProcess program(programCommand(), env, output.path());
    auto end = program.waitFor(60s);
    if (!end) return std::nullopt;
    return Run{*end, program.standardError(),
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()};
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each fault: the program starts and ends as without it, says once why
// the settings could not be saved and that they are lost at exit, leaves
// the key file as it was and creates nothing outside its folder.
TEST(SettingsWriteFaultTest, EachFaultIsSaidAndTheStoredValuesStay) {
    test::TempFolder reference;
    auto normal = runProgram(reference.path());
    ASSERT_TRUE(normal && normal->end.exited && normal->end.code == 0);
    EXPECT_EQ(countOf(normal->errors, std::string(kUnsaved)), 0) << normal->errors;

    for (const Fault& fault : faults()) {
        test::TempFolder config, outside;
        const std::filesystem::path key = settingsFile(config.path());
        std::filesystem::create_directories(key.parent_path());
        std::optional<SmallDisk> disk;
        if (fault.needsMount) {
            disk.emplace(key.parent_path(), 64 * 1024);
            if (!disk->mounted()) {
                RecordProperty(fault.what, "not run: no tmpfs can be mounted");
                continue;
            }
        }
        // The folder of a player who played before: the key, its last good
        // copy and its lock.
        testing::writeBytes(key, settingsFileBytes(5000, kLogin));
        testing::writeBytes(copyOf(key), settingsFileBytes(5000, kLogin));
        testing::writeBytes(lockOf(key), {});
        fault.make(key, outside.path());
        const std::vector<std::uint8_t> before = testing::readBytes(key);
        const std::string folderBefore = listing(key.parent_path());

        auto run = runProgram(config.path());
        ASSERT_TRUE(run) << fault.what << ": the program hangs";
        ::chmod(key.parent_path().c_str(), 0700);
        ::chmod(key.c_str(), 0600);
        EXPECT_TRUE(run->end.exited && run->end.code == 0) << fault.what << ": " << run->errors;
        const std::string reason = fault.reason(key);
        EXPECT_EQ(countOf(run->errors, std::string(kUnsaved) + reason + ".\n"), 1)
            << fault.what << ": " << run->errors;
        EXPECT_EQ(countOf(run->errors, std::string(kUnsaved) + reason + std::string(kLost)), 1)
            << fault.what << ": " << run->errors;
        EXPECT_EQ(testing::readBytes(key), before) << fault.what;
        EXPECT_EQ(listing(key.parent_path()), folderBefore) << fault.what;
        EXPECT_EQ(listing(outside.path()), "") << fault.what;
        // Nothing waits for what cannot be had.
        EXPECT_LT(run->ms, normal->ms + 3000) << fault.what;
    }
}

// Another process holds the lock all along: the program does not wait for
// it, neither for its first frame nor at its end.
TEST(SettingsWriteFaultTest, ALockHeldAllAlongCostsNoTime) {
    test::TempFolder reference, config;
    auto normal = runProgram(reference.path());
    ASSERT_TRUE(normal && normal->end.exited && normal->end.code == 0);

    const std::filesystem::path key = settingsFile(config.path());
    testing::writeBytes(key, settingsFileBytes(5000, kLogin));
    const std::filesystem::path lock = lockOf(key);
    LockHolder holder(lock);
    ASSERT_TRUE(holder.held());
    auto run = runProgram(config.path());
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->end.exited && run->end.code == 0) << run->errors;
    const std::string reason = "another program holds the lock " + lock.string();
    EXPECT_EQ(countOf(run->errors, std::string(kUnsaved) + reason + ".\n"), 1) << run->errors;
    EXPECT_EQ(countOf(run->errors, std::string(kUnsaved) + reason + std::string(kLost)), 1)
        << run->errors;
    // Two writes (the language, the play time) and the wait at exit, 0.5 s.
    EXPECT_LT(run->ms, normal->ms + 2000);
    RecordProperty("ms_with_the_lock_held", int(run->ms));
    RecordProperty("ms_without", int(normal->ms));
    holder.release();
    EXPECT_EQ(testing::readBytes(key), settingsFileBytes(5000, kLogin));
}

// The program's settings on a configuration folder, opened.
struct OpenSettings {
    explicit OpenSettings(const std::filesystem::path& config) : registry(config) {
        opened = settings.open(testing::kSettingsKey);
    }
    FileRegistry registry;
    Settings settings{registry};
    bool opened = false;
};

// Settings whose key holds time 5000 and the last login.
class SettingsKeptWritesTest : public ::testing::Test {
protected:
    SettingsKeptWritesTest() { testing::writeBytes(key_, settingsFileBytes(5000, kLogin)); }

    test::TempFolder config_;
    const std::filesystem::path key_ = settingsFile(config_.path());
};

// Writes kept while another process holds the lock: reads give what they
// wrote, writes of one value merge, and the first write after the lock is
// free stores them all.
TEST_F(SettingsKeptWritesTest, AreReadBackMergedAndStoredOnceTheLockIsFree) {
    OpenSettings open(config_.path());
    ASSERT_TRUE(open.opened);
    Settings& settings = open.settings;
    {
        LockHolder holder(lockOf(key_));
        ASSERT_TRUE(holder.held());
        const auto start = Clock::now();
        EXPECT_FALSE(settings.addToInt("time", 30));
        EXPECT_FALSE(settings.addToInt("time", 12));
        EXPECT_FALSE(settings.writeInt("musicOn", 0));
        EXPECT_FALSE(settings.writeString("lastLogin", "bo@example.se"));
        EXPECT_FALSE(settings.writeInt("musicOn", 1));
        EXPECT_FALSE(settings.retryWrites(100ms));
        EXPECT_LT(Clock::now() - start, 2s);
        ASSERT_TRUE(settings.trouble());
        EXPECT_EQ(settings.trouble()->outcome, RegistryWrite::Outcome::Busy);
        EXPECT_TRUE(settings.hasKeptWrites());
        EXPECT_EQ(settings.readInt("time"), 5042u);
        EXPECT_EQ(settings.readStoredInt("musicOn"), 1u);
        EXPECT_EQ(settings.readString("lastLogin"), "bo@example.se");
        EXPECT_EQ(testing::readBytes(key_), settingsFileBytes(5000, kLogin));
    }
    // Another process adds to the time meanwhile.
    ASSERT_TRUE(OpenSettings(config_.path()).settings.addToInt("time", 100));
    EXPECT_TRUE(settings.writeInt("zoom", 2));
    EXPECT_FALSE(settings.trouble());
    EXPECT_FALSE(settings.hasKeptWrites());
    OpenSettings stored(config_.path());
    EXPECT_EQ(stored.settings.readInt("time"), 5142u);
    EXPECT_EQ(stored.settings.readStoredInt("musicOn"), 1u);
    EXPECT_EQ(stored.settings.readStoredInt("zoom"), 2u);
    EXPECT_EQ(stored.settings.readString("lastLogin"), "bo@example.se");
}

// A write refused for good (it would make the key too large) does not hold
// back the others.
TEST_F(SettingsKeptWritesTest, ATooLargeValueDoesNotHoldBackTheOthers) {
    OpenSettings open(config_.path());
    ASSERT_TRUE(open.opened);
    EXPECT_FALSE(open.settings.writeString("note", std::string(FileRegistry::kMaxFileBytes, 'x')));
    ASSERT_TRUE(open.settings.trouble());
    EXPECT_EQ(open.settings.trouble()->outcome, RegistryWrite::Outcome::TooLarge);
    EXPECT_FALSE(open.settings.addToInt("time", 7));
    EXPECT_FALSE(open.settings.retryWrites());
    OpenSettings stored(config_.path());
    EXPECT_EQ(stored.settings.readInt("time"), 5007u);
    EXPECT_EQ(stored.settings.readString("lastLogin"), kLogin);
}

}  // namespace
}  // namespace quenby
