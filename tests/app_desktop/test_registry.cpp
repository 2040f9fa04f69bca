/*
 * Tests the mapping from registry key paths to files, the registry that keeps its keys in such
 * files, and the in-memory one other tests use. The file tests work in a temporary folder and
 * reopen the key after a change, so what they read has to come from disk. Queries pass a size
 * limit, and a value longer than it is not returned.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/temp_folder.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

// Zero bytes survive if the string was built with an explicit length, as in
// std::string("\x20\x4E\0\0", 4).
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// A leading SOFTWARE is dropped in either case shown, and a path without it is kept whole. Refused
// are paths with nothing left to name a file, with an empty, "." or ".." part, or with a forward
// slash, so a key cannot lead outside the root.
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
        FileRegistry registry(folder.path());
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->set("lastLogin", RegistryType::String, bytes("me@example.org")));
        EXPECT_TRUE(key->set("time", RegistryType::Dword, bytes("\x10\x27\0\0")));
        EXPECT_TRUE(key->set("ID", RegistryType::Binary, bytes(std::string(16, '\xAB'))));
        // Setting a name again replaces its value: the reopened key must give these bytes, 0x4E20
        // or 20000 with the lowest byte first.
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
    // ID holds 16 bytes, so a limit of 15 gives no result rather than a shortened one.
    EXPECT_FALSE(key->query("ID", 15));  // larger than the reader's buffer
    EXPECT_FALSE(key->query("missing", 1024));
    // Nothing but the key file is left in its folder.
    int files = 0;
    for ([[maybe_unused]] auto& entry :
         std::filesystem::directory_iterator(folder.path() / "zentivo")) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(FileRegistry, ADamagedFileReadsAsAnEmptyKey) {
    test::TempFolder folder;
    FileRegistry registry(folder.path());
    ASSERT_TRUE(registry.createKey(kKey));
    auto file = folder.path() / "zentivo" / "Quenby_Cruise_(Tarvo_Edition)";
    for (const std::string& damage :
         {std::string("QREG\1\0\0\0\1\0\0\0\xFF\xFF\xFF\xFF", 16), std::string("junk"),
          std::string("QREG\1\0\0\0\1\0\0\0\1\0\0\0a\4\0\0\0\0\0\0\x10", 25),
          std::string("QREG\2\0\0\0\0\0\0\0", 12)}) {
        // The temporary stream closes at the end of this statement, so the damage is on disk
        // before the key is opened. Truncating also removes the sound file the previous round
        // left.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        auto key = registry.createKey(kKey);
        ASSERT_TRUE(key);
        // The limit is far above the 25 bytes of the longest damaged file, so a missing result
        // comes from the damage and not from the size.
        EXPECT_FALSE(key->query("a", 1 << 20));
        // Writing replaces the damaged file with a sound one.
        EXPECT_TRUE(key->set("a", RegistryType::Dword, bytes(std::string(4, '\1'))));
        // A limit equal to the value's size is enough.
        EXPECT_TRUE(key->query("a", 4));
    }
}

// The root lies below a regular file, where no folder can be made, so createKey must return
// nothing.
TEST(FileRegistry, AnUnusableRootOpensNoKey) {
    test::TempFolder folder;
    std::ofstream(folder.path() / "plain-file") << "x";
    FileRegistry registry(folder.path() / "plain-file" / "config");
    EXPECT_FALSE(registry.createKey(kKey));
}

// Two handles to one path see the same values, which lets a test inspect what the code under test
// wrote. Setting refuseKeys makes later createKey calls fail, even for a key that already exists.
TEST(MemoryRegistry, SharesValuesAndCanRefuse) {
    MemoryRegistry registry;
    auto first = registry.createKey(kKey);
    auto second = registry.createKey(kKey);
    ASSERT_TRUE(first && second);
    first->set("bonus", RegistryType::Dword, bytes(std::string("\1\0\0\0", 4)));
    EXPECT_TRUE(second->query("bonus", 4));
    ASSERT_TRUE(registry.values(kKey));
    EXPECT_EQ(registry.values(kKey)->size(), 1u);
    registry.refuseKeys = true;
    EXPECT_FALSE(registry.createKey(kKey));
}

}  // namespace
}  // namespace quenby
