#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/key_choices.h"
#include "ui/view_layout.h"

namespace quenby {

class Settings;

enum class Language { Swedish, English };

// "sv" and "en", as the setting "language" and QUENBY_LANG spell them.
std::string_view languageCode(Language language);
std::optional<Language> languageFromCode(std::string_view code);

// The volumes the menu offers, in percent.
inline constexpr std::array<int, 5> kVolumeSteps = {0, 25, 50, 75, 100};

// The player's own choices, kept as further named values of the settings
// key (the page keeps them under the same names).
enum class Choice : std::uint8_t {
    Zoom,
    AutoPause,
    Language,
    MusicOn,
    EffectsOn,
    MusicVolume,
    EffectsVolume,
    Muted
};

// How a choice is stored and offered in the menu:
//   Number   32-bit, minimum..maximum; a menu item per value from command
//   OnOff    32-bit 0/1; the item command turns it on (and off, when
//            offCommand is 0, as a check mark that toggles), offCommand off
//   Language string "sv" (0) or "en" (1); command Swedish, offCommand English
//   Volume   32-bit percent, one of kVolumeSteps; an item per step from command
enum class ChoiceType : std::uint8_t { Number, OnOff, Language, Volume };

// One row of the player's settings: its name, type, range, default (given
// for a stored value that is absent or out of range), its menu items and
// what the usage says of it.
struct ChoiceSpec {
    Choice choice;
    std::string_view name;
    ChoiceType type;
    int minimum;
    int maximum;
    int fallback;
    int command;
    int offCommand;
    std::string_view help;
};

inline constexpr std::array<ChoiceSpec, 8> kPlayerChoices = {{
    {Choice::Zoom, "zoom", ChoiceType::Number, 1, 4, 0, command::kZoom1x, 0,
     "the window's zoom, 1 to 4 (none: one that fits the screen)"},
    {Choice::AutoPause, "autoPause", ChoiceType::OnOff, 0, 1, 1, command::kAutoPause, 0,
     "1: the game pauses while the window is away (default 1)"},
    {Choice::Language, "language", ChoiceType::Language, 0, 1, 0, command::kLanguageSwedish,
     command::kLanguageEnglish, "sv or en (default sv)"},
    {Choice::MusicOn, "musicOn", ChoiceType::OnOff, 0, 1, 1, command::kMusicOn, command::kMusicOff,
     "1: the tunes play (default 1)"},
    {Choice::EffectsOn, "effectsOn", ChoiceType::OnOff, 0, 1, 1, command::kSoundOn,
     command::kSoundOff, "1: the sound effects play (default 1)"},
    {Choice::MusicVolume, "musicVolume", ChoiceType::Volume, 0, 100, 100,
     command::kMusicVolumeFirst, 0,
     "the tunes' volume: 0, 25, 50, 75 or 100 percent (default 100)"},
    {Choice::EffectsVolume, "effectsVolume", ChoiceType::Volume, 0, 100, 100,
     command::kEffectsVolumeFirst, 0,
     "the effects' volume: 0, 25, 50, 75 or 100 percent (default 100)"},
    {Choice::Muted, "muted", ChoiceType::OnOff, 0, 1, 0, command::kMute, 0,
     "1: all sound off, M switches (default 0)"},
}};

const ChoiceSpec& choiceSpec(Choice choice);

// A menu command of a choice: which choice, and the value it chooses (for
// a toggling check mark, -1).
struct ChoiceCommand {
    Choice choice;
    int value;
};
std::optional<ChoiceCommand> choiceOfCommand(int commandId);

// The player's choices (kPlayerChoices): read once at start, written when
// they change. A value that is absent or out of range reads as its
// default; a choice that cannot be stored still holds for this run.
// Where the window's frame stood on the desktop when the program last ended
// windowed, stored as "x y" under "windowPlace".
struct WindowPlace {
    static constexpr std::string_view kSettingName = "windowPlace";
    // Farther from the desktop's origin than any screen reaches.
    static constexpr int kLimit = 100000;
    int x = 0;
    int y = 0;

    std::string format() const;
    // None for a text that is not two whole numbers within the limit.
    static std::optional<WindowPlace> parse(std::string_view text);
    bool operator==(const WindowPlace&) const = default;
};

class PlayerSettings {
public:
    static constexpr int kMinZoom = ViewLayout::kMinZoom;
    static constexpr int kMaxZoom = ViewLayout::kMaxZoom;
    // No zoom stored yet: the window chooses one that fits the screen.
    static constexpr int kZoomUnset = 0;

    explicit PlayerSettings(Settings& settings);

    // Reads every choice from the settings key.
    void load();

    int value(Choice choice) const { return values_[std::size_t(choice)]; }
    // A value outside the choice's range (or not one of kVolumeSteps) is
    // refused: false, nothing changes. True when it was stored.
    bool set(Choice choice, int value);

    int zoom() const { return value(Choice::Zoom); }
    bool setZoom(int factor) { return set(Choice::Zoom, factor); }
    // Whether the game pauses by itself while the window is away (default on).
    bool autoPause() const { return value(Choice::AutoPause) == 1; }
    bool setAutoPause(bool on) { return set(Choice::AutoPause, on ? 1 : 0); }
    Language language() const {
        return value(Choice::Language) == 1 ? Language::English : Language::Swedish;
    }
    bool setLanguage(Language language) {
        return set(Choice::Language, language == Language::English ? 1 : 0);
    }
    bool musicOn() const { return value(Choice::MusicOn) == 1; }
    bool setMusicOn(bool on) { return set(Choice::MusicOn, on ? 1 : 0); }
    bool effectsOn() const { return value(Choice::EffectsOn) == 1; }
    bool setEffectsOn(bool on) { return set(Choice::EffectsOn, on ? 1 : 0); }
    int musicVolume() const { return value(Choice::MusicVolume); }
    int effectsVolume() const { return value(Choice::EffectsVolume); }
    bool setMusicVolume(int percent) { return set(Choice::MusicVolume, percent); }
    bool setEffectsVolume(int percent) { return set(Choice::EffectsVolume, percent); }
    // All sound off (M), whatever the other choices say.
    bool muted() const { return value(Choice::Muted) == 1; }
    bool setMuted(bool muted) { return set(Choice::Muted, muted ? 1 : 0); }
    // The player's keys, kept apart from the table as KeyChoices' text
    // under "keys".
    const KeyChoices& keys() const { return keys_; }
    bool setKeys(const KeyChoices& keys);
    const std::optional<WindowPlace>& windowPlace() const { return windowPlace_; }
    bool setWindowPlace(WindowPlace place);

private:
    Settings& settings_;
    std::array<int, kPlayerChoices.size()> values_{};
    KeyChoices keys_;
    std::optional<WindowPlace> windowPlace_;
};

// A menu command of the player's choices but the zoom (which the window
// follows), applied to the choices and to the main loop's sound switches;
// none for any other command, otherwise whether it changed the language.
struct PlayerCommand {
    bool languageChanged = false;
};
std::optional<PlayerCommand> applyPlayerCommand(PlayerSettings& player, int commandId);

// The check mark of every menu item of the player's choices but the zoom:
// the command id and whether it is checked.
std::vector<std::pair<int, bool>> playerMenuChecks(const PlayerSettings& player);

// The language QUENBY_LANG asks for: none when it is unset or empty; a
// value other than "en" or "sv" is reported once on standard error and
// gives none.
std::optional<Language> languageFromEnvironment();

}  // namespace quenby
