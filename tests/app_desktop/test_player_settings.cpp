/*
 * Checks how zoom and auto-pause choices pass between PlayerSettings, Settings and a registry held
 * in memory. Each test opens Settings on the key, wraps it in a PlayerSettings and calls load()
 * before looking at a choice. The parameterised cases put raw values in the registry first, while
 * the other tests go through the setters, once with a working key and once with keys refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/player_settings.h"
#include "app/settings.h"
#include "platform/registry.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// Writes the value's four bytes lowest first, so 5 is stored as 05 00 00 00. It bypasses
// PlayerSettings, whose setter refuses a zoom of 5, so load() can be given such values.
void storeDword(MemoryRegistry& registry, const char* name, std::uint32_t value) {
    auto key = registry.createKey(kKey);
    std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                             std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    key->set(name, RegistryType::Dword, bytes);
}

// An empty optional means the value is not written at all, which differs from storing 0. The name
// ends up in the test's name, so it must be unique and hold just letters, digits and underscores.
struct StoredChoice {
    const char* name;
    std::optional<std::uint32_t> zoom;
    std::optional<std::uint32_t> autoPause;
    int expectedZoom;
    bool expectedAutoPause;
};

class PlayerSettingsReads : public ::testing::TestWithParam<StoredChoice> {};

TEST_P(PlayerSettingsReads, OutOfRangeOrAbsentValuesTakeTheDefault) {
    const StoredChoice& c = GetParam();
    MemoryRegistry registry;
    if (c.zoom) storeDword(registry, "zoom", *c.zoom);
    if (c.autoPause) storeDword(registry, "autoPause", *c.autoPause);
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    PlayerSettings player(settings);
    player.load();
    EXPECT_EQ(player.zoom(), c.expectedZoom);
    EXPECT_EQ(player.autoPause(), c.expectedAutoPause);
}

// Zooms 0 to 4 are accepted; 5 and 0xFFFFFFFF fall back to 0.
INSTANTIATE_TEST_SUITE_P(
    Values, PlayerSettingsReads,
    ::testing::Values(StoredChoice{"nothing_stored", std::nullopt, std::nullopt, 0, true},
                      StoredChoice{"zoom_3_pause_off", 3u, 0u, 3, false},
                      StoredChoice{"zoom_1_pause_on", 1u, 1u, 1, true},
                      StoredChoice{"zoom_4", 4u, std::nullopt, 4, true},
                      StoredChoice{"zoom_0", 0u, std::nullopt, 0, true},
                      StoredChoice{"zoom_5", 5u, std::nullopt, 0, true},
                      StoredChoice{"zoom_huge", 0xFFFFFFFFu, 7u, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerSettings, ChoicesAreWrittenAndReadBackByTheNextRun) {
    MemoryRegistry registry;
    {
        Settings settings(registry);
        ASSERT_TRUE(settings.open(kKey));
        PlayerSettings player(settings);
        player.load();
        EXPECT_TRUE(player.setZoom(2));
        // A refused zoom must leave the earlier 2 in place.
        EXPECT_FALSE(player.setZoom(5));
        EXPECT_EQ(player.zoom(), 2);
        EXPECT_TRUE(player.setAutoPause(false));
    }
    EXPECT_EQ(registry.values(kKey)->at("zoom").type, RegistryType::Dword);
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    PlayerSettings player(settings);
    player.load();
    EXPECT_EQ(player.zoom(), 2);
    EXPECT_FALSE(player.autoPause());
}

// False from a setter here means the choice was not stored, yet it still takes effect.
TEST(PlayerSettings, WithoutAKeyTheChoicesStillHoldForThisRun) {
    MemoryRegistry registry;
    registry.refuseKeys = true;
    Settings settings(registry);
    EXPECT_FALSE(settings.open(kKey));
    PlayerSettings player(settings);
    player.load();
    EXPECT_FALSE(player.setZoom(3));
    EXPECT_EQ(player.zoom(), 3);
    EXPECT_FALSE(player.setAutoPause(false));
    EXPECT_FALSE(player.autoPause());
}

}  // namespace
}  // namespace quenby
