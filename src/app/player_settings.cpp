#include "app/player_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/settings.h"

namespace quenby {

namespace {

constexpr std::string_view kZoomName = "zoom";
constexpr std::string_view kAutoPauseName = "autoPause";
constexpr std::string_view kLanguageName = "language";
constexpr std::string_view kMusicOnName = "musicOn";
constexpr std::string_view kEffectsOnName = "effectsOn";
constexpr std::string_view kMusicVolumeName = "musicVolume";
constexpr std::string_view kEffectsVolumeName = "effectsVolume";
constexpr std::string_view kMutedName = "muted";

bool isVolumeStep(int percent) {
    return std::find(kVolumeSteps.begin(), kVolumeSteps.end(), percent) != kVolumeSteps.end();
}

}  // namespace

std::string_view languageCode(Language language) {
    return language == Language::English ? "en" : "sv";
}

std::optional<Language> languageFromCode(std::string_view code) {
    if (code == "sv") return Language::Swedish;
    if (code == "en") return Language::English;
    return std::nullopt;
}

void PlayerSettings::load() {
    zoom_ = readChoice(kZoomName, kMinZoom, kMaxZoom, kZoomUnset);
    autoPause_ = readChoice(kAutoPauseName, 0, 1, 1) == 1;
    auto code = settings_.readString(kLanguageName);
    language_ = code ? languageFromCode(*code).value_or(Language::Swedish) : Language::Swedish;
    musicOn_ = readChoice(kMusicOnName, 0, 1, 1) == 1;
    effectsOn_ = readChoice(kEffectsOnName, 0, 1, 1) == 1;
    musicVolume_ = readVolume(kMusicVolumeName);
    effectsVolume_ = readVolume(kEffectsVolumeName);
    muted_ = readChoice(kMutedName, 0, 1, 0) == 1;
    auto keys = settings_.readString(KeyChoices::kSettingName);
    keys_ = KeyChoices::parse(keys.value_or(""));
}

bool PlayerSettings::setKeys(const KeyChoices& keys) {
    keys_ = keys;
    return settings_.writeString(KeyChoices::kSettingName, keys.format());
}

int PlayerSettings::readChoice(std::string_view name, int minimum, int maximum, int fallback) {
    std::optional<std::uint32_t> stored = settings_.readStoredInt(name);
    if (!stored || *stored < std::uint32_t(minimum) || *stored > std::uint32_t(maximum)) {
        return fallback;
    }
    return int(*stored);
}

int PlayerSettings::readVolume(std::string_view name) {
    int percent = readChoice(name, 0, 100, 100);
    return isVolumeStep(percent) ? percent : 100;
}

bool PlayerSettings::setZoom(int factor) {
    if (factor < kMinZoom || factor > kMaxZoom) return false;
    zoom_ = factor;
    return settings_.writeInt(kZoomName, std::uint32_t(factor));
}

bool PlayerSettings::setAutoPause(bool on) {
    autoPause_ = on;
    return settings_.writeInt(kAutoPauseName, on ? 1 : 0);
}

bool PlayerSettings::setLanguage(Language language) {
    language_ = language;
    return settings_.writeString(kLanguageName, languageCode(language));
}

bool PlayerSettings::setMusicOn(bool on) {
    musicOn_ = on;
    return settings_.writeInt(kMusicOnName, on ? 1 : 0);
}

bool PlayerSettings::setEffectsOn(bool on) {
    effectsOn_ = on;
    return settings_.writeInt(kEffectsOnName, on ? 1 : 0);
}

bool PlayerSettings::setMusicVolume(int percent) {
    if (!isVolumeStep(percent)) return false;
    musicVolume_ = percent;
    return settings_.writeInt(kMusicVolumeName, std::uint32_t(percent));
}

bool PlayerSettings::setEffectsVolume(int percent) {
    if (!isVolumeStep(percent)) return false;
    effectsVolume_ = percent;
    return settings_.writeInt(kEffectsVolumeName, std::uint32_t(percent));
}

bool PlayerSettings::setMuted(bool muted) {
    muted_ = muted;
    return settings_.writeInt(kMutedName, muted ? 1 : 0);
}

std::optional<PlayerCommand> applyPlayerCommand(PlayerSettings& player, int commandId) {
    using namespace command;
    const int steps = int(kVolumeSteps.size());
    switch (commandId) {
        case kMusicOn:
        case kMusicOff:
            musicEnabled = commandId == kMusicOn;
            player.setMusicOn(musicEnabled);
            return PlayerCommand{};
        case kSoundOn:
        case kSoundOff:
            soundEffectsEnabled = commandId == kSoundOn;
            player.setEffectsOn(soundEffectsEnabled);
            return PlayerCommand{};
        case kMute:
            player.setMuted(!player.muted());
            return PlayerCommand{};
        case kLanguageSwedish:
        case kLanguageEnglish:
            player.setLanguage(commandId == kLanguageEnglish ? Language::English
                                                             : Language::Swedish);
            return PlayerCommand{true};
        default:
            break;
    }
    if (commandId >= kMusicVolumeFirst && commandId < kMusicVolumeFirst + steps) {
        player.setMusicVolume(kVolumeSteps[std::size_t(commandId - kMusicVolumeFirst)]);
        return PlayerCommand{};
    }
    if (commandId >= kEffectsVolumeFirst && commandId < kEffectsVolumeFirst + steps) {
        player.setEffectsVolume(kVolumeSteps[std::size_t(commandId - kEffectsVolumeFirst)]);
        return PlayerCommand{};
    }
    return std::nullopt;
}

std::vector<std::pair<int, bool>> playerMenuChecks(const PlayerSettings& player) {
    using namespace command;
    std::vector<std::pair<int, bool>> checks = {
        {kMusicOn, musicEnabled},
        {kMusicOff, !musicEnabled},
        {kSoundOn, soundEffectsEnabled},
        {kSoundOff, !soundEffectsEnabled},
        {kMute, player.muted()},
        {kLanguageSwedish, player.language() == Language::Swedish},
        {kLanguageEnglish, player.language() == Language::English},
    };
    for (std::size_t i = 0; i < kVolumeSteps.size(); ++i) {
        checks.emplace_back(kMusicVolumeFirst + int(i), kVolumeSteps[i] == player.musicVolume());
        checks.emplace_back(kEffectsVolumeFirst + int(i),
                            kVolumeSteps[i] == player.effectsVolume());
    }
    return checks;
}

std::optional<Language> languageFromEnvironment() {
    const char* value = std::getenv("QUENBY_LANG");
    if (!value || !*value) return std::nullopt;
    auto language = languageFromCode(value);
    static bool told = false;
    if (!language && !told) {
        told = true;
        std::fprintf(stderr, "quenby: QUENBY_LANG must be \"en\" or \"sv\"; \"%.20s\" is ignored\n",
                     value);
    }
    return language;
}

}  // namespace quenby
