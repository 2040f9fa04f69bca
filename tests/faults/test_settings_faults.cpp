// The settings file under faults: writers killed at random moments, files
// cut short or overwritten with rubbish, and the program started on them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <thread>

#include "app/settings.h"
#include "fault_paths.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::settingsFile;
using testing::settingsFileBytes;

constexpr std::string_view kLogin = "anna@example.se";

// The settings as the program reads them at start-up.
struct ReadBack {
    std::uint32_t time = 0;
    std::optional<std::string> lastLogin;
};

ReadBack readSettings(const std::filesystem::path& config) {
    FileRegistry registry(config);
    Settings settings(registry);
    ReadBack read;
    if (!settings.open(testing::kSettingsKey)) return read;
    read.time = settings.readInt("time");
    if (auto login = settings.readString("lastLogin")) read.lastLogin = std::string(*login);
    return read;
}

// Left-over temporary files of interrupted writes beside the key file, its
// last good copy and its lock.
int leftOvers(const std::filesystem::path& config) {
    std::filesystem::path file = settingsFile(config);
    const std::filesystem::path kept[] = {file,
                                          file.string() + std::string(FileRegistry::kCopySuffix),
                                          file.string() + std::string(FileRegistry::kLockSuffix)};
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (std::find(std::begin(kept), std::end(kept), entry.path()) == std::end(kept)) ++count;
    }
    return count;
}

// Makes every left-over file look five minutes old.
void ageLeftOvers(const std::filesystem::path& config) {
    std::filesystem::path file = settingsFile(config);
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path() != file) std::filesystem::last_write_time(entry.path(), old);
    }
}

TEST(SettingsKillTest, AKilledWriterLeavesTheOldOrTheNewValue) {
    test::TempFolder config, output;
    testing::writeBytes(settingsFile(config.path()), settingsFileBytes(1000, kLogin));
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    std::uint32_t last = 1000;
    int advanced = 0;
    const int kRuns = 300;
    for (int run = 0; run < kRuns; ++run) {
        ChildProcess writer({QUENBY_SETTINGS_WRITER_PATH},
                            {{"XDG_CONFIG_HOME", config.path().string()}}, output.path());
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(writer.waitForOutput("writing", 10s)) << "run " << run;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        writer.signal(SIGKILL);
        auto end = writer.waitFor(10s);
        ASSERT_TRUE(end) << "run " << run;
        ASSERT_EQ(end->signal, SIGKILL) << "run " << run << ": " << writer.standardError();

        // Exactly the file of one whole write: never torn, never empty, and
        // the value the writer did not touch is still there.
        ReadBack read = readSettings(config.path());
        ASSERT_GE(read.time, last) << "run " << run;
        ASSERT_EQ(testing::readBytes(settingsFile(config.path())),
                  settingsFileBytes(read.time, kLogin))
            << "run " << run;
        if (read.time > last) ++advanced;
        last = read.time;
    }
    // Most runs got to write; the others were killed before or inside their
    // first write.
    EXPECT_GT(advanced, kRuns / 4);
    RecordProperty("writes", int(last - 1000));
    RecordProperty("runs_that_wrote", advanced);
    RecordProperty("left_over_temporary_files", leftOvers(config.path()));
    EXPECT_EQ(readSettings(config.path()).lastLogin, kLogin);

    // What the killed writes left behind goes once it is old, the next time
    // the key is opened.
    ageLeftOvers(config.path());
    EXPECT_TRUE(FileRegistry(config.path()).createKey(testing::kSettingsKey));
    EXPECT_EQ(leftOvers(config.path()), 0);
}

TEST(SettingsKillTest, OnlyOldLeftOversOfWritesAreRemoved) {
    test::TempFolder config;
    const std::filesystem::path file = settingsFile(config.path());
    testing::writeBytes(file, settingsFileBytes(1, kLogin));
    const std::string base = file.filename().string();
    struct Case {
        std::string name;
        bool old;
        bool kept;
    };
    const Case cases[] = {
        {base + ".writing-a1B2c3", true, false},
        {base + ".writing-d4E5f6", false, true},  // a write under way elsewhere
        {base + ".writing-long-name", true, true},
        {base + ".backup", true, true},
        {"Other_Key.writing-a1B2c3", true, true},
    };
    for (const Case& c : cases) {
        testing::writeBytes(file.parent_path() / c.name, {1, 2, 3});
        if (c.old) {
            std::filesystem::last_write_time(
                file.parent_path() / c.name,
                std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
        }
    }
    EXPECT_TRUE(FileRegistry(config.path()).createKey(testing::kSettingsKey));
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(file.parent_path() / c.name), c.kept) << c.name;
    }
    EXPECT_EQ(readSettings(config.path()).lastLogin, kLogin);
}

// Damaged files without a last good copy beside them: the values that are
// whole before the damage are read, the rest is absent, and the next write
// keeps what was read, with the damaged file kept aside.
TEST(SettingsCorruptionTest, ADamagedFileKeepsTheValuesBeforeTheDamage) {
    const std::vector<std::uint8_t> whole = settingsFileBytes(4242, kLogin);
    // "lastLogin" is stored first: header, then 4 + 9 + 4 + 4 + 15 bytes.
    const std::size_t loginEnd = 12 + 36;
    struct Case {
        std::string what;
        std::vector<std::uint8_t> bytes;
        bool loginKept = false;
        bool timeKept = false;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"rubbish", std::vector<std::uint8_t>(64, 0xA5)},
        {"text", {'t', 'i', 'm', 'e', '=', '1', '2', '\n'}},
        {"oversized", std::vector<std::uint8_t>(FileRegistry::kMaxFileBytes + 1, 0)},
    };
    for (std::size_t length = 1; length < whole.size(); ++length) {
        cases.push_back({"cut to " + std::to_string(length),
                         std::vector<std::uint8_t>(whole.begin(), whole.begin() + length),
                         length >= loginEnd});
    }
    auto patched = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = whole;
        bytes[at] = value;
        return bytes;
    };
    cases.push_back({"other magic", patched(0, 'X')});
    cases.push_back({"other version", patched(4, 9)});
    cases.push_back({"more values counted", patched(8, 3), true, true});
    cases.push_back({"name too long", patched(13, 1)});
    std::vector<std::uint8_t> trailing = whole;
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing, true, true});

    for (const Case& c : cases) {
        test::TempFolder config;
        testing::writeBytes(settingsFile(config.path()), c.bytes);
        FileRegistry registry(config.path());
        Settings settings(registry);
        ASSERT_TRUE(settings.open(testing::kSettingsKey)) << c.what;
        EXPECT_EQ(settings.readInt("time"), c.timeKept ? 4242u : 0u) << c.what;
        auto login = settings.readString("lastLogin");
        EXPECT_EQ(login.has_value(), c.loginKept) << c.what;
        if (login) EXPECT_EQ(*login, kLogin) << c.what;
        EXPECT_TRUE(settings.writeInt("time", 77)) << c.what;
        EXPECT_EQ(testing::readBytes(settingsFile(config.path())),
                  settingsFileBytes(77, c.loginKept ? kLogin : ""))
            << c.what;
        EXPECT_EQ(readSettings(config.path()).time, 77u) << c.what;
        EXPECT_EQ(testing::readBytes(settingsFile(config.path()).string() +
                                     std::string(FileRegistry::kDamagedSuffix)),
                  c.bytes)
            << c.what;
    }
}

// The program on a broken file: it shows its title, ends normally and
// leaves a whole file with "time".
TEST(SettingsCorruptionTest, TheProgramStartsOnABrokenFile) {
    const std::vector<std::uint8_t> whole = settingsFileBytes(4242, kLogin);
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"rubbish", std::vector<std::uint8_t>(200, 0x5A)},
        {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : cases) {
        test::TempFolder config, output;
        testing::writeBytes(settingsFile(config.path()), bytes);
        auto env = testing::programEnvironment(config.path());
        env["QUENBY_FIRST_FRAME_EXIT"] = "1";
        ChildProcess program({QUENBY_CRUISE_PATH}, env, output.path());
        auto end = program.waitFor(60s);
        ASSERT_TRUE(end) << what;
        EXPECT_TRUE(end->exited && end->code == 0) << what << ": " << program.standardError();
        EXPECT_NE(program.standardOutput().find("first-frame"), std::string::npos) << what;
        EXPECT_EQ(testing::readBytes(settingsFile(config.path())), settingsFileBytes(0, ""))
            << what;
    }
}

// FIFOs in place of the settings key file and of the machine identity's:
// the program does not wait for a writer in its open, starts as without the
// keys, ends normally and leaves the FIFOs as they are.
TEST(SettingsFifoTest, TheProgramStartsWithFifosInPlaceOfItsKeys) {
    const std::filesystem::path identity = "zen-tivo/ComputerID";
    struct Case {
        const char* what;
        bool settingsFifo;
        bool identityFifo;
    };
    for (const Case& c :
         {Case{"settings", true, false}, Case{"identity", false, true}, Case{"both", true, true}}) {
        test::TempFolder config, output;
        std::vector<std::filesystem::path> fifos;
        if (c.settingsFifo) fifos.push_back(settingsFile(config.path()));
        if (c.identityFifo) fifos.push_back(config.path() / identity);
        for (const auto& fifo : fifos) {
            std::filesystem::create_directories(fifo.parent_path());
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        }
        auto env = testing::programEnvironment(config.path());
        env["QUENBY_FIRST_FRAME_EXIT"] = "1";
        ChildProcess program({QUENBY_CRUISE_PATH}, env, output.path());
        auto end = program.waitFor(30s);
        ASSERT_TRUE(end) << c.what << ": the program hangs";
        EXPECT_TRUE(end->exited && end->code == 0) << c.what << ": " << program.standardError();
        EXPECT_NE(program.standardOutput().find("first-frame"), std::string::npos) << c.what;
        for (const auto& fifo : fifos) EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << c.what;
    }
}

// A relative XDG_CONFIG_HOME is ignored: the keys go to .config in the
// home folder, not below the folder the program was started in.
TEST(SettingsLocationTest, ARelativeConfigFolderIsIgnored) {
    test::TempFolder home, startFolder, output;
    auto env = testing::programEnvironment("relative-config");
    env["HOME"] = home.path().string();
    env["QUENBY_FIRST_FRAME_EXIT"] = "1";
    ChildProcess program({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", startFolder.path().string(),
                          QUENBY_CRUISE_PATH},
                         env, output.path());
    auto end = program.waitFor(60s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << program.standardError();
    EXPECT_TRUE(std::filesystem::is_regular_file(settingsFile(home.path() / ".config")));
    EXPECT_FALSE(std::filesystem::exists(startFolder.path() / "relative-config"));
}

// The real program killed while it shuts down, which is when it writes
// "time": the file is always the old one or the new one (here both hold
// the same time, as no game was played), with "lastLogin" kept.
TEST(SettingsKillTest, TheProgramKilledInItsShutdownKeepsTheFile) {
    test::TempFolder config, output;
    const std::vector<std::uint8_t> expected = settingsFileBytes(5000, kLogin);
    testing::writeBytes(settingsFile(config.path()), expected);
    std::mt19937 random(1221);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int run = 0; run < 12; ++run) {
        auto env = testing::programEnvironment(config.path());
        env["QUENBY_FIRST_FRAME_EXIT"] = "1";
        ChildProcess program({QUENBY_CRUISE_PATH}, env, output.path());
        ASSERT_TRUE(program.waitForOutput("first-frame", 60s))
            << "run " << run << ": " << program.standardError();
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        program.signal(SIGKILL);
        ASSERT_TRUE(program.waitFor(10s)) << "run " << run;
        ASSERT_EQ(testing::readBytes(settingsFile(config.path())), expected) << "run " << run;
    }
}

}  // namespace
}  // namespace quenby
