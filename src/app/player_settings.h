#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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
// key: read once at start, written when they change. A value that is absent
// or out of range reads as its default; a choice that cannot be stored
// still holds for this run.
//   "zoom"           32-bit, 1..4; none: the window chooses one that fits
//   "autoPause"      32-bit 0/1, default 1
//   "language"       string "sv" or "en", default "sv"
//   "musicOn"        32-bit 0/1, default 1
//   "effectsOn"      32-bit 0/1, default 1
//   "musicVolume"    32-bit percent, one of kVolumeSteps, default 100
//   "effectsVolume"  the same for the effects
//   "muted"          32-bit 0/1, default 0: all sound off (M)
//   "keys"           string, the player's keys (KeyChoices' text)
class PlayerSettings {
public:
    static constexpr int kMinZoom = ViewLayout::kMinZoom;
    static constexpr int kMaxZoom = ViewLayout::kMaxZoom;
    // No zoom stored yet: the window chooses one that fits the screen.
    static constexpr int kZoomUnset = 0;

    explicit PlayerSettings(Settings& settings) : settings_(settings) {}

    // Reads every choice from the settings key.
    void load();

    int zoom() const { return zoom_; }
    // A factor outside 1..4 is refused; true when it was stored.
    bool setZoom(int factor);
    // Whether the game pauses by itself while the window is away (default on).
    bool autoPause() const { return autoPause_; }
    bool setAutoPause(bool on);

    Language language() const { return language_; }
    bool setLanguage(Language language);
    bool musicOn() const { return musicOn_; }
    bool setMusicOn(bool on);
    bool effectsOn() const { return effectsOn_; }
    bool setEffectsOn(bool on);
    int musicVolume() const { return musicVolume_; }
    int effectsVolume() const { return effectsVolume_; }
    // A volume that is not one of kVolumeSteps is refused (false, nothing
    // changes); true when it was stored.
    bool setMusicVolume(int percent);
    bool setEffectsVolume(int percent);
    bool muted() const { return muted_; }
    bool setMuted(bool muted);
    const KeyChoices& keys() const { return keys_; }
    bool setKeys(const KeyChoices& keys);

private:
    // The stored value when it lies in minimum..maximum, else fallback.
    int readChoice(std::string_view name, int minimum, int maximum, int fallback);
    // The stored value when it is one of kVolumeSteps, else 100.
    int readVolume(std::string_view name);

    Settings& settings_;
    int zoom_ = kZoomUnset;
    bool autoPause_ = true;
    Language language_ = Language::Swedish;
    bool musicOn_ = true;
    bool effectsOn_ = true;
    int musicVolume_ = 100;
    int effectsVolume_ = 100;
    bool muted_ = false;
    KeyChoices keys_;
};

// A command of the player's choices in the Inställningar menu (music and
// effects on and off, their volumes, the language), applied to the choices
// and to the main loop's sound switches; none for any other command,
// otherwise whether it changed the language.
struct PlayerCommand {
    bool languageChanged = false;
};
std::optional<PlayerCommand> applyPlayerCommand(PlayerSettings& player, int commandId);

// The check mark of every menu item of the player's choices: the command
// id and whether it is checked.
std::vector<std::pair<int, bool>> playerMenuChecks(const PlayerSettings& player);

// The language QUENBY_LANG asks for: none when it is unset or empty; a
// value other than "en" or "sv" is reported once on standard error and
// gives none.
std::optional<Language> languageFromEnvironment();

}  // namespace quenby
