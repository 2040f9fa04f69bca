#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "app/player_settings.h"
#include "app/settings.h"
#include "platform/registry.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

void storeDword(MemoryRegistry& registry, const char* name, std::uint32_t value) {
    auto key = registry.createKey(kKey);
    std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                             std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    key->set(name, RegistryType::Dword, bytes);
}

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

INSTANTIATE_TEST_SUITE_P(Values, PlayerSettingsReads,
                         ::testing::Values(StoredChoice{"nothing_stored", std::nullopt,
                                                        std::nullopt, 0, true},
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

// The language and the sound choices.
class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(settings_.open(kKey)); }

    void store(const char* name, RegistryType type, std::string bytes) {
        registry_.createKey(kKey)->set(
            name, type, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }

    MemoryRegistry registry_;
    Settings settings_{registry_};
};

TEST_F(PlayerSettingsTest, AFirstStartIsSwedishWithMusicAndEffectsOnAtFullVolume) {
    PlayerSettings player(settings_);
    player.load();
    EXPECT_EQ(player.language(), Language::Swedish);
    EXPECT_TRUE(player.musicOn());
    EXPECT_TRUE(player.effectsOn());
    EXPECT_EQ(player.musicVolume(), 100);
    EXPECT_EQ(player.effectsVolume(), 100);
}

TEST_F(PlayerSettingsTest, ChoicesAreWrittenAtOnceAndReadByTheNextRun) {
    PlayerSettings player(settings_);
    player.load();
    EXPECT_TRUE(player.setLanguage(Language::English));
    EXPECT_TRUE(player.setMusicOn(false));
    EXPECT_TRUE(player.setEffectsOn(false));
    EXPECT_TRUE(player.setMusicVolume(0));
    EXPECT_TRUE(player.setEffectsVolume(25));

    const auto& values = *registry_.values(kKey);
    EXPECT_EQ(values.at("language").type, RegistryType::String);
    EXPECT_EQ(std::string(values.at("language").data.begin(), values.at("language").data.end()),
              "en");
    EXPECT_EQ(values.at("musicVolume").type, RegistryType::Dword);

    Settings nextRun(registry_);
    ASSERT_TRUE(nextRun.open(kKey));
    PlayerSettings next(nextRun);
    next.load();
    EXPECT_EQ(next.language(), Language::English);
    EXPECT_FALSE(next.musicOn());
    EXPECT_FALSE(next.effectsOn());
    EXPECT_EQ(next.musicVolume(), 0);  // a stored 0 is not taken for a missing value
    EXPECT_EQ(next.effectsVolume(), 25);
}

struct BadValue {
    const char* label;
    const char* name;
    RegistryType type;
    std::string bytes;
};

class PlayerSettingsBadValues : public PlayerSettingsTest,
                                public ::testing::WithParamInterface<BadValue> {};

TEST_P(PlayerSettingsBadValues, GiveTheDefault) {
    const BadValue& bad = GetParam();
    store(bad.name, bad.type, bad.bytes);
    PlayerSettings player(settings_);
    player.load();
    EXPECT_EQ(player.language(), Language::Swedish);
    EXPECT_TRUE(player.musicOn());
    EXPECT_TRUE(player.effectsOn());
    EXPECT_EQ(player.musicVolume(), 100);
    EXPECT_EQ(player.effectsVolume(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, PlayerSettingsBadValues,
    ::testing::Values(
        BadValue{"finnish", "language", RegistryType::String, "fi"},
        BadValue{"empty_language", "language", RegistryType::String, ""},
        BadValue{"language_in_capitals", "language", RegistryType::String, "EN"},
        BadValue{"music_switch_of_two", "musicOn", RegistryType::Dword, std::string("\2\0\0\0", 4)},
        BadValue{"effects_switch_all_ones", "effectsOn", RegistryType::Dword, "\xFF\xFF\xFF\xFF"},
        BadValue{"volume_between_steps", "musicVolume", RegistryType::Dword,
                 std::string("\x28\0\0\0", 4)},
        BadValue{"volume_above_100", "effectsVolume", RegistryType::Dword,
                 std::string("\x65\0\0\0", 4)},
        BadValue{"negative_volume", "musicVolume", RegistryType::Dword, "\xE7\xFF\xFF\xFF"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlayerSettingsTest, AVolumeBetweenTheStepsIsRefused) {
    PlayerSettings player(settings_);
    player.load();
    for (int percent : {-25, 30, 101}) {
        EXPECT_FALSE(player.setMusicVolume(percent)) << percent;
        EXPECT_FALSE(player.setEffectsVolume(percent)) << percent;
    }
    EXPECT_EQ(player.musicVolume(), 100);
    EXPECT_EQ(player.effectsVolume(), 100);
    EXPECT_FALSE(registry_.values(kKey)->contains("musicVolume"));
}

struct PlaceText {
    const char* name;
    const char* text;
    std::optional<WindowPlace> place;
};

class WindowPlaceTexts : public ::testing::TestWithParam<PlaceText> {};

TEST_P(WindowPlaceTexts, AreTwoWholeNumbersWithinTheLimit) {
    std::optional<WindowPlace> place = WindowPlace::parse(GetParam().text);
    EXPECT_EQ(place.has_value(), GetParam().place.has_value());
    if (place && GetParam().place) EXPECT_EQ(*place, *GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowPlaceTexts,
    ::testing::Values(PlaceText{"plain", "699 380", WindowPlace{699, 380}},
                      PlaceText{"left_of_the_first_screen", "-1920 40", WindowPlace{-1920, 40}},
                      PlaceText{"at_the_limit", "100000 -100000", WindowPlace{100000, -100000}},
                      PlaceText{"past_the_limit", "100001 0", std::nullopt},
                      PlaceText{"one_number", "699", std::nullopt},
                      PlaceText{"three_numbers", "1 2 3", std::nullopt},
                      PlaceText{"a_word", "12 abc", std::nullopt},
                      PlaceText{"two_spaces", "1  2", std::nullopt},
                      PlaceText{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSettingsTest, TheWindowPlaceIsStoredAndReadByTheNextRun) {
    PlayerSettings player(settings_);
    player.load();
    EXPECT_FALSE(player.windowPlace());
    EXPECT_TRUE(player.setWindowPlace({-300, 25}));
    EXPECT_FALSE(player.setWindowPlace({200000, 0}));
    PlayerSettings next(settings_);
    next.load();
    ASSERT_TRUE(next.windowPlace());
    EXPECT_EQ(*next.windowPlace(), (WindowPlace{-300, 25}));
    EXPECT_EQ(std::string(*settings_.readString("windowPlace")), "-300 25");
}

TEST(PlayerSettingsWithoutKey, ChoicesHoldForTheRunThoughTheyCannotBeStored) {
    MemoryRegistry registry;
    Settings settings(registry);  // never opened
    PlayerSettings player(settings);
    player.load();
    EXPECT_FALSE(player.setLanguage(Language::English));
    EXPECT_FALSE(player.setMusicVolume(50));
    EXPECT_EQ(player.language(), Language::English);
    EXPECT_EQ(player.musicVolume(), 50);
}

TEST(LanguageFromEnvironment, TakesEnOrSvAndIgnoresTheRest) {
    struct Case {
        const char* value;
        std::optional<Language> expected;
    };
    for (Case c :
         {Case{"en", Language::English}, Case{"sv", Language::Swedish}, Case{"", std::nullopt},
          Case{"de", std::nullopt}, Case{"english", std::nullopt}, Case{nullptr, std::nullopt}}) {
        if (c.value) {
            ::setenv("QUENBY_LANG", c.value, 1);
        } else {
            ::unsetenv("QUENBY_LANG");
        }
        EXPECT_EQ(languageFromEnvironment(), c.expected) << (c.value ? c.value : "unset");
    }
    ::unsetenv("QUENBY_LANG");
}

}  // namespace
}  // namespace quenby

namespace quenby {
namespace {

// Each menu item of the player's choices, by its resource id, and what it
// chooses (-1: the check mark toggles).
struct MenuChoice {
    const char* name;
    int commandId;
    Choice choice;
    int value;
};

class ChoiceCommands : public ::testing::TestWithParam<MenuChoice> {};

TEST_P(ChoiceCommands, TheMenuItemChoosesItsValue) {
    auto chosen = choiceOfCommand(GetParam().commandId);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->choice, GetParam().choice);
    EXPECT_EQ(chosen->value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Items, ChoiceCommands,
                         ::testing::Values(MenuChoice{"Zoom1", 40162, Choice::Zoom, 1},
                                           MenuChoice{"Zoom4", 40165, Choice::Zoom, 4},
                                           MenuChoice{"AutoPause", 40166, Choice::AutoPause, -1},
                                           MenuChoice{"Swedish", 40101, Choice::Language, 0},
                                           MenuChoice{"English", 40102, Choice::Language, 1},
                                           MenuChoice{"MusicOn", 40032, Choice::MusicOn, 1},
                                           MenuChoice{"MusicOff", 40033, Choice::MusicOn, 0},
                                           MenuChoice{"EffectsOn", 40034, Choice::EffectsOn, 1},
                                           MenuChoice{"EffectsOff", 40035, Choice::EffectsOn, 0},
                                           MenuChoice{"MusicSilent", 40110, Choice::MusicVolume, 0},
                                           MenuChoice{"MusicHalf", 40112, Choice::MusicVolume, 50},
                                           MenuChoice{"EffectsFull", 40124, Choice::EffectsVolume,
                                                      100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChoiceCommands, OtherCommandsChooseNothing) {
    for (int commandId : {40001, 40031, 40100, 40103, 40115, 40125, 40161, 40167, 40168}) {
        EXPECT_FALSE(choiceOfCommand(commandId)) << commandId;
    }
}

TEST(PlayerMenuChecks, TheAutomaticPauseAndTheChoicesShowTheirValuesButTheZoom) {
    MemoryRegistry registry;
    Settings settings(registry);
    ASSERT_TRUE(settings.open(kKey));
    PlayerSettings player(settings);
    player.load();
    std::map<int, bool> checks;
    for (const auto& [commandId, checked] : playerMenuChecks(player)) checks[commandId] = checked;
    EXPECT_TRUE(checks.at(40166));
    EXPECT_TRUE(checks.at(40101));
    EXPECT_FALSE(checks.at(40102));
    EXPECT_TRUE(checks.at(40114));
    EXPECT_FALSE(checks.at(40110));
    EXPECT_EQ(checks.count(40162), 0u);
    ASSERT_TRUE(applyPlayerCommand(player, 40166));
    EXPECT_FALSE(player.autoPause());
    EXPECT_EQ(settings.readStoredInt("autoPause"), 0u);
    ASSERT_TRUE(applyPlayerCommand(player, 40166));
    EXPECT_TRUE(player.autoPause());
    // The zoom is the window's to follow.
    EXPECT_FALSE(applyPlayerCommand(player, 40163));
}

}  // namespace
}  // namespace quenby
