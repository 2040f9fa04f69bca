#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_choices.h"
#include "platform/key_state.h"

namespace quenby {

// What the player's keys and pads mean, for both front ends. A front end
// reports raw keys as virtual-key codes (the page by the names of
// keyNames, the desktop from its toolkit's keys) and the pads' raw inputs;
// the key map turns them into the keys the game reads and the commands
// keys give.
class KeyMap {
public:
    // A raw key that holds a game key too (W steers as the up arrow).
    struct Binding {
        int rawKey;
        int gameKey;
    };
    // A raw key whose press is a command instead of a key of the game.
    struct CommandKey {
        int rawKey;
        int commandId;
    };

    // The standard map: the arrows, Space, Return and F1 as themselves,
    // W A S D steering as the arrows, P and Pause pausing by hand, F11 full
    // screen.
    KeyMap();
    static const KeyMap& standard();
    // The map with the player's keys for steering, throwing, pausing and
    // muting in place of the standard W A S D, Space, P and M.
    void applyChoices(const KeyChoices& choices);
    // While set, the next raw key press goes to capture alone (the key
    // dialog asks for a key), and nothing else sees it.
    void setCapture(std::function<void(int rawKey)> capture) { capture_ = std::move(capture); }
    bool capturing() const { return bool(capture_); }

    const std::vector<Binding>& bindings() const { return bindings_; }
    const std::vector<CommandKey>& commandKeys() const { return commandKeys_; }
    void bind(int rawKey, int gameKey) { bindings_.push_back({rawKey, gameKey}); }
    void bindCommand(int rawKey, int commandId) { commandKeys_.push_back({rawKey, commandId}); }

    // A raw key went down or up (an auto-repeat changes nothing): the keys
    // it holds go into keys; the command its press gives, 0 for none.
    int keyEvent(KeyTable& keys, int rawKey, bool down, bool autoRepeat = false) const;

    // One line of the keys' help (--help, the manual page): the keys, as
    // keyName names them, and what they do.
    struct Help {
        std::string keys;
        std::string text;
    };
    // What the map's keys, the fixed keys and the pads do, read from the
    // map itself, so a change of a binding shows in the help.
    std::vector<Help> help() const;

private:
    mutable std::function<void(int)> capture_;
    std::vector<Binding> bindings_;
    std::vector<CommandKey> commandKeys_;
};

// The page's names of keys (KeyboardEvent.code) and their virtual-key
// codes: the keys a front end reports, as JSON for the page's script
// ({"Enter":13,...}).
int virtualKeyNamed(std::string_view name);
// A virtual-key code as the player reads it ("W", "F11", "Pause"); the
// space bar as space (the keys page gives it in the player's language).
std::string keyName(int key, std::string_view space = "Space");
std::string keyNamesJson();

// What a game controller holds, one bit each.
namespace pad {
constexpr std::uint16_t kPadUp = 1 << 0;
constexpr std::uint16_t kPadDown = 1 << 1;
constexpr std::uint16_t kPadLeft = 1 << 2;
constexpr std::uint16_t kPadRight = 1 << 3;
constexpr std::uint16_t kStickUp = 1 << 4;
constexpr std::uint16_t kStickDown = 1 << 5;
constexpr std::uint16_t kStickLeft = 1 << 6;
constexpr std::uint16_t kStickRight = 1 << 7;
constexpr std::uint16_t kButtonA = 1 << 8;
constexpr std::uint16_t kButtonB = 1 << 9;
constexpr std::uint16_t kButtonStart = 1 << 10;

// The stick counts as an arrow beyond half its travel and lets go again
// below 3/8 of it, so that it does not flutter at the edge.
constexpr int kStickPress = 16384;
constexpr int kStickRelease = 12288;

// The keys the pads stand for and the inputs that hold each: the d-pad and
// the left stick steer as the arrows, A, B and Start are Space.
struct KeyInputs {
    int key;
    std::uint16_t inputs;
};
inline constexpr std::array<KeyInputs, 5> kKeys = {{
    {vk::kUp, kPadUp | kStickUp},
    {vk::kDown, kPadDown | kStickDown},
    {vk::kLeft, kPadLeft | kStickLeft},
    {vk::kRight, kPadRight | kStickRight},
    {vk::kSpace, kButtonA | kButtonB | kButtonStart},
}};

// The button that is Space where the game waits for it (the title, the
// prompts) and pauses and goes on while driving.
constexpr std::uint16_t kPauseButton = kButtonStart;

// The stick's bits on one axis after a move to value (-32768..32767): the
// side it points to beyond kStickPress is held, and stays held until it
// comes back within kStickRelease.
std::uint16_t stickInputs(std::uint16_t held, int value, std::uint16_t negative,
                          std::uint16_t positive);
}  // namespace pad

}  // namespace quenby
