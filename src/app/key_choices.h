#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quenby {

// The keys the player chooses (Inställningar › Tangenter): one key each for
// steering, throwing, pausing and muting, as virtual-key codes. The arrows,
// Return, Escape, F1 and F11 keep their meaning and cannot be chosen; a
// key another action holds is refused. Kept in the settings as readable
// text ("up=87 down=83 ...").
class KeyChoices {
public:
    enum class Action { Up, Down, Left, Right, Throw, Pause, Mute };
    static constexpr int kActionCount = 7;

    // W S A D, Space, P, M.
    KeyChoices();

    int key(Action action) const { return keys_[std::size_t(action)]; }
    // Why a key cannot be given to an action.
    enum class Refusal { None, Fixed, NotAKey, Taken };
    struct Answer {
        Refusal refusal = Refusal::None;
        // For Taken: the action that holds the key.
        Action holder = Action::Up;
    };
    // Gives the key to the action unless it is refused; the key the action
    // held already is no refusal.
    Answer choose(Action action, int key);
    // The action a key is chosen for.
    std::optional<Action> actionOf(int key) const;

    std::string format() const;
    // The choices the text holds; every action it names badly (or not at
    // all), or that would take another's key, keeps its standard key.
    static KeyChoices parse(std::string_view text);

    // Whether the key can be chosen at all (letters, digits, Space, F2 to
    // F10, F12, Tab, Shift, Control, Alt and the other keys the toolkit
    // names), or is one of the fixed keys.
    static bool choosable(int key);
    static bool fixed(int key);
    // The setting's name and the name of each action in the text.
    static constexpr std::string_view kSettingName = "keys";
    static std::string_view actionName(Action action);
    // The string-table key of the action's label ("[keys_up]").
    static std::string_view labelKey(Action action);

    bool operator==(const KeyChoices&) const = default;

private:
    std::array<int, kActionCount> keys_;
};

}  // namespace quenby
