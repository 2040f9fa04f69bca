/*
 * Checks how settings are named, stored and read back through a registry, either in memory or in
 * files under a folder. A Settings object must be opened on a key path first; when that fails,
 * reads give defaults and writes report failure. Tests on stored bytes look past Settings into the
 * registry itself. The file-backed tests build new objects on one folder or share one registry, to
 * show that play time adds up across runs and between copies.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "platform/registry.h"
#include "support/temp_folder.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

// The spaces of the title are underscores here, while the parentheses stay as they are. The other
// tests open this same path.
constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

TEST(SettingsKey, TitleSpacesBecomeUnderscores) {
    EXPECT_EQ(settingsKeyPath("Quenby Cruise (Tarvo Edition)"), kKey);
    EXPECT_LT(settingsKeyPath("Quenby Cruise (Tarvo Edition)").size(), 100u);
}

TEST(Settings, StringsAreStoredWithoutATerminator) {
    MemoryRegistry registry;
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    EXPECT_TRUE(settings.writeString("lastLogin", "me@example.org"));
    const RegistryValue& stored = registry.values(kKey)->at("lastLogin");
    EXPECT_EQ(stored.type, RegistryType::String);
    // The whole byte range is compared, so a stored terminator would show: the text has 14 bytes,
    // and a trailing zero would make 15.
    EXPECT_EQ(std::string(stored.data.begin(), stored.data.end()), "me@example.org");
    EXPECT_EQ(settings.readString("lastLogin"), "me@example.org");
}

// One stored value and what both readers should make of it. An asString of nullopt means the read
// gives no string at all, which is not the same as an empty one.
struct ReadCase {
    const char* name;
    RegistryType type;
    std::string data;
    std::uint32_t asInt;
    std::optional<std::string> asString;
};

class SettingsReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReads, TakeTheStoredBytesWhateverTheType) {
    MemoryRegistry registry;
    auto key = registry.createKey(kKey);
    const ReadCase& c = GetParam();
    // The bytes are set with their own type and exact length, so data with zero bytes inside
    // arrives whole.
    key->set("v", c.type, {reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()});
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    // The number is built from at most the first four bytes, lowest first, and missing bytes count
    // as zero: "abcd" gives 0x64636261, "ab" gives 0x6261 and no bytes give 0.
    EXPECT_EQ(settings.readInt("v"), c.asInt);
    auto text = settings.readString("v");
    // The text is copied into an optional string so that an absent value and an empty one stay
    // distinct in the comparison.
    EXPECT_EQ(text ? std::optional<std::string>(std::string(*text)) : std::nullopt, c.asString);
}

// 5000 is 0x1388, stored as 88 13 00 00; read as text it ends at the first zero, leaving two
// bytes. The last two cases mark the limit for strings: 1024 bytes are still returned, 1025 give
// none, while the number is read in both.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsReads,
    ::testing::Values(ReadCase{"dword_as_string", RegistryType::Dword, "abcd", 0x64636261u, "abcd"},
                      ReadCase{"dword_with_zero_bytes", RegistryType::Dword,
                               std::string("\x88\x13\0\0", 4), 5000u, "\x88\x13"},
                      ReadCase{"long_string_as_int", RegistryType::String, "abcdef", 0x64636261u,
                               "abcdef"},
                      ReadCase{"short_string_as_int", RegistryType::String, "ab", 0x6261u, "ab"},
                      ReadCase{"empty", RegistryType::String, "", 0u, ""},
                      ReadCase{"exactly_1024", RegistryType::String, std::string(1024, 'q'),
                               0x71717171u, std::string(1024, 'q')},
                      ReadCase{"over_1024", RegistryType::String, std::string(1025, 'q'),
                               0x71717171u, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, WithoutAKeyEveryReadIsAbsentAndWritesFail) {
    MemoryRegistry registry;
    // Makes the registry refuse to give out a key, so open fails and the calls below run on
    // settings that have none.
    registry.refuseKeys = true;
    Settings settings(registry);
    EXPECT_FALSE(settings.open(kKey));
    EXPECT_EQ(settings.readInt("time"), 0u);
    EXPECT_FALSE(settings.readString("lastLogin"));
    EXPECT_FALSE(settings.writeInt("time", 5));
    EXPECT_FALSE(settings.writeString("lastLogin", "x"));
    EXPECT_FALSE(settings.addToInt("time", 5));
}

TEST(Settings, TimeAddsUpAcrossRuns) {
    test::TempFolder folder;
    // The totals run 1500, 3500 and then past the 32-bit range: 4294966295 + 3500 wraps to 2499.
    const std::uint32_t runs[] = {1500, 2000, 0xFFFFFFFFu - 1000};
    std::uint32_t expected = 0;
    for (std::uint32_t played : runs) {
        // Registry and settings are built anew for each run, so the stored time can only come from
        // the folder.
        FileRegistry registry(folder.path());
        Settings settings(registry);
        ASSERT_TRUE(settings.open(kKey));
        std::uint32_t stored = settings.readInt("time");
        EXPECT_EQ(stored, expected);
        EXPECT_TRUE(settings.writeInt("time", played + stored));
        expected += played;  // wraps like the stored sum
    }
    FileRegistry registry(folder.path());
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    // The loop checks the total before each write, so the last sum needs this separate read.
    EXPECT_EQ(settings.readInt("time"), 2499u);
}

// Two copies of the program open the settings at once and end one after
// the other, having played 5000 and 7000 ms: both times are counted, and
// the other values stay.
TEST(Settings, AdditionsOfTwoOpenSettingsAreBothKept) {
    test::TempFolder folder;
    FileRegistry registry(folder.path());
    Settings first(registry), second(registry);
    ASSERT_TRUE(first.open(kKey));
    ASSERT_TRUE(second.open(kKey));
    EXPECT_TRUE(first.writeString("lastLogin", "anna@example.se"));
    EXPECT_TRUE(first.addToInt("time", 5000));
    // The second settings were opened before the first added its 5000, so the addition must start
    // from the value stored now. Starting from what was there at opening would leave 7000 instead
    // of 12000.
    EXPECT_TRUE(second.addToInt("time", 7000));
    Settings later(registry);
    ASSERT_TRUE(later.open(kKey));
    EXPECT_EQ(later.readInt("time"), 12000u);
    EXPECT_EQ(later.readString("lastLogin"), "anna@example.se");
    // The sum wraps as readInt's value does and is stored as 4 bytes.
    EXPECT_TRUE(later.addToInt("time", 0xFFFFFFFFu - 11999u + 5u));
    // The amount added is 2^32 - 12000 + 5, so with the stored 12000 the sum passes 2^32 and
    // leaves 5.
    EXPECT_EQ(later.readInt("time"), 5u);
    EXPECT_EQ(registry.createKey(kKey)->query("time", 4)->type, RegistryType::Dword);
}

TEST(Settings, AnUnwritableConfigFolderLeavesDefaults) {
    test::TempFolder folder;
    // A regular file takes the place where the registry needs a folder. Nothing can be created
    // below it, even by a user whom permission bits would not stop.
    std::FILE* blocker = std::fopen((folder.path() / "blocker").c_str(), "w");
    ASSERT_TRUE(blocker);
    std::fclose(blocker);
    FileRegistry registry(folder.path() / "blocker");
    Settings settings(registry);
    EXPECT_FALSE(settings.open(kKey));
    EXPECT_EQ(settings.readInt("time"), 0u);
    EXPECT_FALSE(settings.readString("lastLogin"));
    EXPECT_FALSE(settings.writeInt("time", 1));
}

}  // namespace
}  // namespace quenby
