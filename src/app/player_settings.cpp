/*
 * Turns the rows of kPlayerChoices into stored settings, menu commands and check marks. load()
 * fills values_ from the settings key, and set() checks, holds and writes a changed choice; the
 * language is a number in values_ but is stored as its code. choiceOfCommand() maps a command id
 * to a choice and a value, which applyPlayerCommand() passes on to set(), and playerMenuChecks()
 * goes the other way, from values to checked items. The keys and the window's place are kept
 * beside the table, each as a text of its own.
 */
#include "app/player_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"

namespace quenby {

namespace {

bool isVolumeStep(int percent) {
    return std::find(kVolumeSteps.begin(), kVolumeSteps.end(), percent) != kVolumeSteps.end();
}

bool allowed(const ChoiceSpec& spec, int value) {
    if (value < spec.minimum || value > spec.maximum) return false;
    // A volume must also be one of the steps: 60 lies within 0..100 but is refused.
    return spec.type != ChoiceType::Volume || isVolumeStep(value);
}

// How many menu items the choice has from its first command on.
int itemCount(const ChoiceSpec& spec) {
    switch (spec.type) {
        case ChoiceType::Number:
            return spec.maximum - spec.minimum + 1;
        case ChoiceType::Volume:
            return int(kVolumeSteps.size());
        case ChoiceType::OnOff:
        case ChoiceType::Language:
            return 1;
    }
    return 0;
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

const ChoiceSpec& choiceSpec(Choice choice) {
    // Indexes by the enum's value, so the rows of the table must stand in the order of Choice.
    return kPlayerChoices[std::size_t(choice)];
}

std::optional<ChoiceCommand> choiceOfCommand(int commandId) {
    for (const ChoiceSpec& spec : kPlayerChoices) {
        // An offCommand of 0 means the row has none; without the first test, command id 0 would
        // match such a row.
        if (spec.offCommand && commandId == spec.offCommand) {
            return ChoiceCommand{spec.choice, spec.type == ChoiceType::Language ? 1 : 0};
        }
        // Number and Volume rows own a run of consecutive ids from command on, so no other command
        // may have an id within it. The fourth item of musicVolume has index 3 and gives 75.
        const int index = commandId - spec.command;
        if (index < 0 || index >= itemCount(spec)) continue;
        switch (spec.type) {
            case ChoiceType::Number:
                return ChoiceCommand{spec.choice, spec.minimum + index};
            case ChoiceType::Volume:
                return ChoiceCommand{spec.choice, kVolumeSteps[std::size_t(index)]};
            case ChoiceType::OnOff:
                // A row without offCommand has one item for both states; -1 leaves it to
                // applyPlayerCommand() to work out the new value.
                return ChoiceCommand{spec.choice, spec.offCommand ? 1 : -1};
            case ChoiceType::Language:
                return ChoiceCommand{spec.choice, 0};
        }
    }
    return std::nullopt;
}

PlayerSettings::PlayerSettings(Settings& settings) : settings_(settings) {
    // The defaults hold until load() is called.
    for (const ChoiceSpec& spec : kPlayerChoices) values_[std::size_t(spec.choice)] = spec.fallback;
}

void PlayerSettings::load() {
    for (const ChoiceSpec& spec : kPlayerChoices) {
        int& value = values_[std::size_t(spec.choice)];
        // Reset first, so a repeated load() does not keep an old value where the stored one is
        // absent or refused.
        value = spec.fallback;
        if (spec.type == ChoiceType::Language) {
            auto code = settings_.readString(spec.name);
            auto language = code ? languageFromCode(*code) : std::nullopt;
            if (language) value = *language == Language::English ? 1 : 0;
            continue;
        }
        std::optional<std::uint32_t> stored = settings_.readStoredInt(spec.name);
        // Compared while still unsigned, so a huge stored number is turned away before the cast
        // could make it negative.
        if (stored && *stored <= std::uint32_t(spec.maximum) && allowed(spec, int(*stored))) {
            value = int(*stored);
        }
    }
    auto keys = settings_.readString(KeyChoices::kSettingName);
    keys_ = KeyChoices::parse(keys.value_or(""));
    auto place = settings_.readString(WindowPlace::kSettingName);
    windowPlace_ = place ? WindowPlace::parse(*place) : std::nullopt;
}

bool PlayerSettings::setWindowPlace(WindowPlace place) {
    if (std::abs(place.x) > WindowPlace::kLimit || std::abs(place.y) > WindowPlace::kLimit) {
        return false;
    }
    windowPlace_ = place;
    return settings_.writeString(WindowPlace::kSettingName, place.format());
}

std::string WindowPlace::format() const {
    return std::to_string(x) + " " + std::to_string(y);
}

std::optional<WindowPlace> WindowPlace::parse(std::string_view text) {
    WindowPlace place;
    const char* end = text.data() + text.size();
    auto first = std::from_chars(text.data(), end, place.x);
    // The end is checked before *first.ptr is read, since a string_view need not be terminated.
    // from_chars skips no blanks, so "12 -5" is read, while "12" alone or two spaces between the
    // numbers gives none.
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') return std::nullopt;
    auto second = std::from_chars(first.ptr + 1, end, place.y);
    if (second.ec != std::errc() || second.ptr != end) return std::nullopt;
    if (std::abs(place.x) > kLimit || std::abs(place.y) > kLimit) return std::nullopt;
    return place;
}

bool PlayerSettings::setKeys(const KeyChoices& keys) {
    keys_ = keys;
    return settings_.writeString(KeyChoices::kSettingName, keys.format());
}

bool PlayerSettings::set(Choice choice, int value) {
    const ChoiceSpec& spec = choiceSpec(choice);
    if (!allowed(spec, value)) return false;
    // Held before it is written, so the choice applies for this run even when storing fails. A
    // false from here on means not stored, while the one above means refused.
    values_[std::size_t(choice)] = value;
    if (spec.type == ChoiceType::Language) {
        return settings_.writeString(spec.name,
                                     languageCode(value ? Language::English : Language::Swedish));
    }
    return settings_.writeInt(spec.name, std::uint32_t(value));
}

std::optional<PlayerCommand> applyPlayerCommand(PlayerSettings& player, int commandId) {
    auto chosen = choiceOfCommand(commandId);
    // A zoom command gives none, just as an unknown id does, so the caller has to handle it by
    // itself.
    if (!chosen || chosen->choice == Choice::Zoom) return std::nullopt;
    int value = chosen->value;
    // The toggle: with autoPause at 1, its command chooses 0.
    if (value < 0) value = player.value(chosen->choice) ? 0 : 1;
    // The result is not passed on, as a choice that could not be stored is still in force.
    player.set(chosen->choice, value);
    return PlayerCommand{chosen->choice == Choice::Language};
}

std::vector<std::pair<int, bool>> playerMenuChecks(const PlayerSettings& player) {
    std::vector<std::pair<int, bool>> checks;
    for (const ChoiceSpec& spec : kPlayerChoices) {
        if (spec.choice == Choice::Zoom) continue;
        int value = player.value(spec.choice);
        switch (spec.type) {
            case ChoiceType::OnOff:
            case ChoiceType::Language: {
                // The row's first item is On for a switch (value 1) but Swedish for the language
                // (value 0); a second item, where there is one, gets the opposite mark.
                const bool first = spec.type == ChoiceType::OnOff ? value == 1 : value == 0;
                checks.emplace_back(spec.command, first);
                if (spec.offCommand) checks.emplace_back(spec.offCommand, !first);
                break;
            }
            case ChoiceType::Number:
            case ChoiceType::Volume:
                for (int i = 0; i < itemCount(spec); ++i) {
                    const int item = spec.type == ChoiceType::Volume ? kVolumeSteps[std::size_t(i)]
                                                                     : spec.minimum + i;
                    // With effectsVolume at 50, the item command + 2 is checked and the other four
                    // are not.
                    checks.emplace_back(spec.command + i, item == value);
                }
                break;
        }
    }
    return checks;
}

std::optional<Language> languageFromEnvironment() {
    const char* value = std::getenv("QUENBY_LANG");
    if (!value || !*value) return std::nullopt;
    auto language = languageFromCode(value);
    // Static, so later calls stay silent while still giving none.
    static bool told = false;
    if (!language && !told) {
        told = true;
        // The value is cut to 20 bytes to keep the message short.
        std::fprintf(stderr, "quenby: QUENBY_LANG must be \"en\" or \"sv\"; \"%.20s\" is ignored\n",
                     value);
    }
    return language;
}

}  // namespace quenby
