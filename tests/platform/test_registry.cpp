/*
 * Checks how registry keys and values are kept as files, with a memory-backed registry as a
 * smaller case at the end. Most tests write through one FileRegistry, then open another on the
 * same temporary folder, so that what they compare has come from disk. The damage tests go below
 * that interface: store writes known values, fileBytes takes the raw file, lengthFieldOffsets
 * finds the bytes to alter, putBytes writes them back and readBack shows which values survive.
 * They therefore depend on the binary layout as well as on the registry's methods.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// A leading SOFTWARE is dropped in either case, while another first part stays: software\a gives
// a, and a\b gives a/b. A key is refused when nothing is left after SOFTWARE, or when a part is
// empty, is a dot or two dots, or holds a slash. These refusals keep a key from naming a file
// outside the root.
TEST(RegistryPaths, KeyPathsBecomeFilesBelowTheRoot) {
    struct Case {
        const char* key;
        const char* file;  // "" when refused
    };
    for (const Case& c :
         {Case{kKey, "zentivo/Quenby_Cruise_(Tarvo_Edition)"},
          Case{"SOFTWARE\\zen-tivo\\ComputerID", "zen-tivo/ComputerID"}, Case{"software\\a", "a"},
          Case{"a\\b", "a/b"}, Case{"SOFTWARE", ""}, Case{"", ""}, Case{"SOFTWARE\\..\\x", ""},
          Case{"SOFTWARE\\a\\\\b", ""}, Case{"SOFTWARE\\a/b", ""}, Case{"SOFTWARE\\.", ""}}) {
        auto file = registryKeyFile(c.key);
        // Tests the first character, so the empty string selects the refusal branch.
        if (*c.file) {
            ASSERT_TRUE(file) << c.key;
            EXPECT_EQ(file->string(), c.file) << c.key;
        } else {
            EXPECT_FALSE(file) << c.key;
        }
    }
}

TEST(FileRegistry, ValuesSurviveAndKeepTheirTypes) {
    test::TempFolder folder;
    {
        // The inner scope destroys this registry and its key before the second one opens, so the
        // values below cannot come from its memory.
        FileRegistry registry(folder.path());
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->set("lastLogin", RegistryType::String, bytes("me@example.org")));
        EXPECT_TRUE(key->set("time", RegistryType::Dword, bytes("\x10\x27\0\0")));
        EXPECT_TRUE(key->set("ID", RegistryType::Binary, bytes(std::string(16, '\xAB'))));
        // Setting a name again replaces its value: the bytes 20 4E 00 00, which are 20000 in
        // little-endian order, are what the second registry must return.
        EXPECT_TRUE(key->set("time", RegistryType::Dword, bytes(std::string("\x20\x4E\0\0", 4))));
    }
    FileRegistry again(folder.path());
    auto key = again.createKey(kKey);
    ASSERT_TRUE(key);
    auto login = key->query("lastLogin", 1024);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->type, RegistryType::String);
    EXPECT_EQ(login->data, bytes("me@example.org"));
    auto time = key->query("time", 1024);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->type, RegistryType::Dword);
    EXPECT_EQ(time->data, bytes(std::string("\x20\x4E\0\0", 4)));
    EXPECT_EQ(key->query("ID", 1024)->type, RegistryType::Binary);
    // ID holds 16 bytes, so a limit of 15 yields no value at all instead of a shortened one.
    EXPECT_FALSE(key->query("ID", 15));  // larger than the reader's buffer
    EXPECT_FALSE(key->query("missing", 1024));
    // Beside the key file only its last good copy and its lock are left.
    std::set<std::string> files;
    for (auto& entry : std::filesystem::directory_iterator(folder.path() / "zentivo")) {
        files.insert(entry.path().filename().string());
    }
    // Comparing the whole set also catches a temporary file left behind by a write.
    EXPECT_EQ(files, (std::set<std::string>{"Quenby_Cruise_(Tarvo_Edition)",
                                            "Quenby_Cruise_(Tarvo_Edition).last-good",
                                            "Quenby_Cruise_(Tarvo_Edition).lock"}));
}

// The path that kKey maps to, relative to the root. It has to change together with kKey, since the
// damage tests reach the file directly through it.
const std::filesystem::path kFile = "zentivo/Quenby_Cruise_(Tarvo_Edition)";

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and a registry
// opened next sees all the bytes.
void putBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& data) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

using Values = std::map<std::string, std::vector<std::uint8_t>>;

// The map sorts by name, giving bonus, lastLogin, time; the damage cases rely on that order when
// they speak of the first or second value. The explicit length 4 keeps the zero bytes, at which a
// plain literal would end. The time bytes 88 13 00 00 are 5000.
const Values kThreeValues = {{"bonus", bytes(std::string("\1\0\0\0", 4))},
                             {"lastLogin", bytes("anna@example.se")},
                             {"time", bytes(std::string("\x88\x13\0\0", 4))}};

void store(RegistryKey& key, const Values& values) {
    for (const auto& [name, data] : values) {
        RegistryType type = name == "lastLogin" ? RegistryType::String : RegistryType::Dword;
        // A failed ASSERT leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(key.set(name, type, data)) << name;
    }
}

// The values of the key, as a fresh open reads them.
Values readBack(const std::filesystem::path& root, const Values& names) {
    // Only the names in the second argument matter, not their data. A value that cannot be read is
    // left out of the result, so comparing maps shows exactly which of the names survived. A key
    // that does not open gives an empty map.
    FileRegistry registry(root);
    auto key = registry.createKey(kKey);
    Values found;
    if (!key) return found;
    for (const auto& [name, data] : names) {
        if (auto value = key->query(name, 1024)) found[name] = value->data;
    }
    return found;
}

// Where the length fields of a key file lie: the count, then each value's
// name length and data length.
std::vector<std::size_t> lengthFieldOffsets(const std::vector<std::uint8_t>& file) {
    // Reads four bytes, lowest first, without a bounds check, so the walk needs an undamaged file.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 |
               std::uint32_t(file[at + 2]) << 16 | std::uint32_t(file[at + 3]) << 24;
    };
    // The count sits at 8 and the first value starts at 12.
    std::vector<std::size_t> offsets = {8};
    for (std::size_t at = 12; at < file.size();) {
        std::uint32_t nameLength = u32(at);
        offsets.push_back(at);
        // Steps over the name length, the name and a further four-byte field. For kThreeValues in
        // name order, bonus has its name length at 12 and its data length at 12 + 4 + 5 + 4 = 25;
        // its 4 data bytes end at 33, where lastLogin begins. The full result is 8, 12, 25, 33,
        // 50, 69, 81.
        std::size_t dataLengthAt = at + 4 + nameLength + 4;
        offsets.push_back(dataLengthAt);
        at = dataLengthAt + 4 + u32(dataLengthAt);
    }
    return offsets;
}

// Every single flipped bit of every length byte, and a byte added at the
// end: each value stays readable, from the last good copy beside the file,
// and the next write keeps them all.
TEST(FileRegistry, ADamagedLengthOrATrailingByteKeepsEveryValue) {
    test::TempFolder folder;
    {
        FileRegistry registry(folder.path());
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        store(*key, kThreeValues);
    }
    const std::filesystem::path file = folder.path() / kFile;
    const std::vector<std::uint8_t> whole = fileBytes(file);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damages;
    std::vector<std::uint8_t> trailing = whole;
    trailing.push_back(0);
    damages.push_back({"a trailing byte", trailing});
    for (std::size_t field : lengthFieldOffsets(whole)) {
        for (std::size_t byte = field; byte < field + 4; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<std::uint8_t> flipped = whole;
                // XOR with a single set bit changes that bit alone, so a length can become
                // slightly wrong or enormous.
                flipped[byte] ^= std::uint8_t(1 << bit);
                damages.push_back(
                    {"bit " + std::to_string(bit) + " of byte " + std::to_string(byte), flipped});
            }
        }
    }
    // One trailing byte plus seven fields of 32 bits makes 225 cases. The check fails if the
    // layout walk finds more or fewer fields than three values have.
    ASSERT_EQ(damages.size(), 1 + 7 * 4 * 8u);
    for (const auto& [what, damaged] : damages) {
        putBytes(file, damaged);
        // Reads before anything is written, so recovery must work on opening alone; the write that
        // follows then has to carry the recovered values along with zoom.
        EXPECT_EQ(readBack(folder.path(), kThreeValues), kThreeValues) << what;
        FileRegistry registry(folder.path());
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set("zoom", RegistryType::Dword, bytes(std::string("\2\0\0\0", 4))));
        Values four = kThreeValues;
        four["zoom"] = bytes(std::string("\2\0\0\0", 4));
        EXPECT_EQ(readBack(folder.path(), four), four) << what;
        // Back to the three values, as whole file and copy.
        putBytes(file, whole);
        // The copy is reset too, so that no round can recover a value that an earlier round left
        // there.
        putBytes(file.string() + ".last-good", whole);
    }
}

// A damaged file without a last good copy (the copy went, or the file is
// older than copies): the values that are whole before the damage are
// kept, and the damaged file is kept aside when a write replaces it.
TEST(FileRegistry, WithoutACopyTheValuesBeforeTheDamageAreKept) {
    test::TempFolder scratch;
    std::vector<std::uint8_t> whole;
    {
        FileRegistry registry(scratch.path());
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        store(*key, kThreeValues);
        // Read while the registry is still open, so set must have put the values in the file by
        // the time it returns.
        whole = fileBytes(scratch.path() / kFile);
    }
    const std::vector<std::size_t> lengths = lengthFieldOffsets(whole);
    // XOR changes only the chosen bits: the count 3 with 0x01 becomes 2, the second name length 9
    // with 0x10 becomes 25, and the last data length 4 with 0x40 becomes 68, past the end of the
    // file.
    auto patched = [&](std::size_t at, std::uint8_t flip) {
        std::vector<std::uint8_t> damaged = whole;
        damaged[at] ^= flip;
        return damaged;
    };
    std::vector<std::uint8_t> trailing = whole;
    trailing.insert(trailing.end(), {0xA5, 0x5A});
    struct Case {
        std::string what;
        std::vector<std::uint8_t> bytes;
        Values kept;
    };
    const Values firstOnly = {*kThreeValues.begin()};
    // Index 3 of lengths is the second value's name length and index 6 the third value's data
    // length. The cut case keeps 33 + 6 = 39 bytes, which ends two bytes into the name lastLogin.
    // A wrong count or added bytes cost no value, because the values themselves are whole.
    const Case cases[] = {
        {"bytes added at the end", trailing, kThreeValues},
        {"count one more", patched(8, 0x04), kThreeValues},
        {"count one less", patched(8, 0x01), kThreeValues},
        {"second name length", patched(lengths[3], 0x10), firstOnly},
        {"last data length",
         patched(lengths[6], 0x40),
         {*kThreeValues.begin(), *std::next(kThreeValues.begin())}},
        {"cut in the second value", {whole.begin(), whole.begin() + lengths[3] + 6}, firstOnly},
        {"not a key file", bytes("time=5000\n"), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case means there is no last good copy to recover from.
        test::TempFolder folder;
        const std::filesystem::path file = folder.path() / kFile;
        // No key has been created here yet, so the directory for the file has to be made by hand.
        std::filesystem::create_directories(file.parent_path());
        putBytes(file, c.bytes);
        EXPECT_EQ(readBack(folder.path(), kThreeValues), c.kept) << c.what;
        {
            FileRegistry registry(folder.path());
            auto key = registry.createKey(kKey);
            ASSERT_TRUE(key);
            ASSERT_TRUE(key->set("zoom", RegistryType::Dword, bytes(std::string("\2\0\0\0", 4))));
        }
        Values expected = c.kept;
        expected["zoom"] = bytes(std::string("\2\0\0\0", 4));
        // Asks for all four names, so a value that should have been lost would show up as an extra
        // entry.
        Values names = kThreeValues;
        names["zoom"] = {};
        EXPECT_EQ(readBack(folder.path(), names), expected) << c.what;
        // The file set aside must match the damaged input byte for byte, so neither the earlier
        // read nor the write may have altered it first.
        EXPECT_EQ(fileBytes(file.string() + ".damaged"), c.bytes) << c.what;
    }
}

// A FIFO, a directory or a file without read permission where the key file
// should be: opening does not wait for a writer, every value reads as
// absent, and nothing is written over it.
TEST(FileRegistry, WhatCannotBeReadIsNeverWritten) {
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& file);
    };
    std::vector<Case> cases = {
        {"fifo", [](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); }},
        {"directory",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
    };
    // Permissions do not keep the superuser from reading.
    if (::geteuid() != 0) {
        cases.push_back({"unreadable", [](const std::filesystem::path& file) {
                             putBytes(file, bytes("QREG\1\0\0\0\0\0\0\0"));
                             ::chmod(file.c_str(), 0200);
                         }});
    }
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::filesystem::path file = folder.path() / kFile;
        FileRegistry registry(folder.path());
        // The key opens on a sound file first; then the file turns into
        // something that cannot be read, as while the program runs.
        auto before = registry.createKey(kKey);
        ASSERT_TRUE(before);
        store(*before, kThreeValues);
        // The name must be free first, because mkfifo fails on an existing path.
        std::filesystem::remove(file);
        c.make(file);
        const auto kind = std::filesystem::status(file).type();

        // Opening a FIFO for reading can block until a writer appears. Doing it on a second thread
        // turns such a block into a reported failure instead of a test run that hangs.
        std::promise<bool> opened;
        std::future<bool> done = opened.get_future();
        std::thread opener([&] {
            auto key = registry.createKey(kKey);
            // Both the newly opened key and the one opened while the file was sound must refuse to
            // write; otherwise a stale handle could replace what is there now.
            bool ok = key && !key->query("time", 4) && !key->query("lastLogin", 1024) &&
                      !key->set("time", RegistryType::Dword, bytes(std::string(4, '\0'))) &&
                      !before->set("bonus", RegistryType::Dword, bytes(std::string(4, '\0')));
            opened.set_value(ok);
        });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the open waits";
            // A writer lets the blocked open go on.
            int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        // The thread uses locals of this loop by reference, so it must end before they go out of
        // scope.
        opener.join();
        EXPECT_TRUE(done.get()) << c.what;
        EXPECT_EQ(std::filesystem::status(file).type(), kind) << c.what;
        ::chmod(file.c_str(), 0600);
    }
}

TEST(FileRegistry, AnUnusableRootOpensNoKey) {
    test::TempFolder folder;
    // A plain file stands where a directory is needed, so the config folder below it cannot be
    // created, whatever the user's permissions.
    std::ofstream(folder.path() / "plain-file") << "x";
    FileRegistry registry(folder.path() / "plain-file" / "config");
    EXPECT_FALSE(registry.createKey(kKey));
}

TEST(FileRegistry, ARelativeRootOpensNoKey) {
    EXPECT_FALSE(FileRegistry("config").createKey(kKey));
    EXPECT_FALSE(FileRegistry("").createKey(kKey));
}

using test::ScopedEnvironment;

TEST(RegistryRoot, FollowsTheXdgRuleAndFallsBackToThePasswordEntry) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir);
    // Copied into a string at once, because a later getpwuid call may overwrite the entry.
    const std::string ownHome = std::string(entry->pw_dir) + "/.config";
    struct Case {
        const char* xdgConfigHome;  // null: unset
        const char* home;
        std::string root;
    };
    // A value counts only when it is an absolute path; relative, empty and unset ones are passed
    // over alike. The order is XDG_CONFIG_HOME, then HOME with /.config added, then the home
    // directory of the password entry.
    const Case cases[] = {
        {"/x/config", "/home/q", "/x/config"},
        {"relative/config", "/home/q", "/home/q/.config"},
        {"./config", "/home/q", "/home/q/.config"},
        {"", "/home/q", "/home/q/.config"},
        {nullptr, "/home/q", "/home/q/.config"},
        {nullptr, nullptr, ownHome},
        {"relative", nullptr, ownHome},
        {nullptr, "", ownHome},
        {nullptr, "relative/home", ownHome},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env{{"XDG_CONFIG_HOME", c.xdgConfigHome}, {"HOME", c.home}};
        EXPECT_EQ(defaultRegistryRoot().string(), c.root)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", "
            << (c.home ? c.home : "(unset)");
    }
}

TEST(MemoryRegistry, SharesValuesAndCanRefuse) {
    MemoryRegistry registry;
    auto first = registry.createKey(kKey);
    auto second = registry.createKey(kKey);
    ASSERT_TRUE(first && second);
    // Set through one handle and read through the other, which shows that both stand for the same
    // key.
    first->set("bonus", RegistryType::Dword, bytes(std::string("\1\0\0\0", 4)));
    EXPECT_TRUE(second->query("bonus", 4));
    ASSERT_TRUE(registry.values(kKey));
    EXPECT_EQ(registry.values(kKey)->size(), 1u);
    registry.refuseKeys = true;
    EXPECT_FALSE(registry.createKey(kKey));
}

}  // namespace
}  // namespace quenby
