/*
 * Turns raw key codes into presses in the game's key table or into command ids. applyChoices
 * builds two lists from the player's choices, one of keys that stand for game keys and one of keys
 * that give commands; keyEvent looks through both, after a waiting capture has had its turn. The
 * help is put together from the same lists, so it follows the choices. The rest names keys for
 * display, translates between key names and codes, and turns a stick's position into inputs.
 */
#include "app/key_map.h"

#include "app/app_state.h"

namespace quenby {

namespace {

constexpr int kPause = 0x13;
constexpr int kF11 = vk::kF1 + 10;
constexpr int kEscape = 0x1B;

struct KeyName {
    std::string_view name;
    int code;
};
// The names are those of KeyboardEvent.code in browsers. Several share a code, as both Shift keys
// do, so a code does not lead back to a single name.
constexpr KeyName kNamedKeys[] = {
    {"Enter", vk::kReturn},
    {"NumpadEnter", vk::kReturn},
    {"Space", vk::kSpace},
    {"ArrowLeft", vk::kLeft},
    {"ArrowUp", vk::kUp},
    {"ArrowRight", vk::kRight},
    {"ArrowDown", vk::kDown},
    {"Escape", 0x1B},
    {"Tab", 0x09},
    {"Backspace", 0x08},
    {"ShiftLeft", 0x10},
    {"ShiftRight", 0x10},
    {"ControlLeft", 0x11},
    {"ControlRight", 0x11},
    {"AltLeft", 0x12},
    {"AltRight", 0x12},
    {"Pause", kPause},
};

// What the command keys do, in the order the help lists them.
struct CommandHelp {
    int commandId;
    std::string_view text;
};
constexpr CommandHelp kCommandHelp[] = {
    {command::kPauseByHand, "pause the game and go on"},
    {command::kPauseMenu, "the pause menu: resume, new game, settings, quit"},
    {command::kMute, "all sound off and on"},
    {command::kFullScreen, "full screen on and off"},
};

// The pads' inputs as the help names them.
struct InputName {
    std::uint16_t inputs;
    std::string_view name;
};
constexpr InputName kPadInputNames[] = {
    {pad::kPadUp | pad::kPadDown | pad::kPadLeft | pad::kPadRight, "d-pad"},
    {pad::kStickUp | pad::kStickDown | pad::kStickLeft | pad::kStickRight, "left stick"},
    {pad::kButtonA, "A"},
    {pad::kButtonB, "B"},
    {pad::kButtonStart, "Start"},
};

// An entry with several bits is a group, named as soon as one of them is set. "Gamepad " comes
// only once: "Gamepad d-pad, left stick". No inputs give an empty text.
std::string padNames(std::uint16_t inputs) {
    std::string names;
    for (const InputName& input : kPadInputNames) {
        if (!(inputs & input.inputs)) continue;
        names += names.empty() ? "Gamepad " : ", ";
        names += input.name;
    }
    return names;
}

std::uint16_t padInputsOf(int key) {
    std::uint16_t inputs = 0;
    for (const pad::KeyInputs& entry : pad::kKeys) {
        // Goes on after a hit, so that the inputs of all entries for the key are gathered.
        if (entry.key == key) inputs |= entry.inputs;
    }
    return inputs;
}

bool isArrow(int key) {
    return key == vk::kUp || key == vk::kDown || key == vk::kLeft || key == vk::kRight;
}

}  // namespace

KeyMap::KeyMap() {
    applyChoices(KeyChoices());
}

void KeyMap::applyChoices(const KeyChoices& choices) {
    using Action = KeyChoices::Action;
    // Replaces the whole list, so nothing of earlier choices remains. The order Up, Left, Down,
    // Right lets the help show the standard letters as W A S D.
    bindings_ = {{choices.key(Action::Up), vk::kUp},
                 {choices.key(Action::Left), vk::kLeft},
                 {choices.key(Action::Down), vk::kDown},
                 {choices.key(Action::Right), vk::kRight}};
    // Space needs no binding to itself: keyEvent already presses a key under its own code, and the
    // help would name Space twice.
    if (choices.key(Action::Throw) != vk::kSpace) bind(choices.key(Action::Throw), vk::kSpace);
    // KeyChoices refuses Pause, F11 and Escape and gives no key to two actions, so a key stands
    // here only once.
    commandKeys_ = {{choices.key(Action::Pause), command::kPauseByHand},
                    {kPause, command::kPauseByHand},
                    {kF11, command::kFullScreen},
                    {choices.key(Action::Mute), command::kMute},
                    {kEscape, command::kPauseMenu}};
}

const KeyMap& KeyMap::standard() {
    // Built at the first call and shared by all later ones.
    static const KeyMap map;
    return map;
}

int KeyMap::keyEvent(KeyTable& keys, int rawKey, bool down, bool autoRepeat) const {
    // Without repeats, a mute key held down gives its command once instead of switching the sound
    // over and over.
    if (autoRepeat || !rawKey) return 0;
    // Only a press goes to the capture. A release passes on, so that a steering key held since
    // before does not stay down in the table.
    if (capture_ && down) {
        // Moved out first: the capture may set the next one.
        auto capture = std::move(capture_);
        // Moving does not promise to leave capture_ empty; without this line the next press might
        // be captured too.
        capture_ = nullptr;
        capture(rawKey);
        return 0;
    }
    for (const CommandKey& key : commandKeys_) {
        // A command key's release is swallowed as well, so the key table sees neither half of the
        // stroke.
        if (key.rawKey == rawKey) return down ? key.commandId : 0;
    }
    if (down) {
        keys.press(rawKey);
    } else {
        keys.release(rawKey);
    }
    // A bound key is pressed twice: W goes in as itself above and here as Up. The source keeps
    // this press apart from one of the arrow key itself.
    for (const Binding& binding : bindings_) {
        if (binding.rawKey != rawKey) continue;
        if (down) {
            keys.press(binding.gameKey, KeySource::SteeringLetter);
        } else {
            keys.release(binding.gameKey, KeySource::SteeringLetter);
        }
    }
    return 0;
}

std::vector<KeyMap::Help> KeyMap::help() const {
    std::string letters;
    std::string throws = keyName(vk::kSpace);
    for (const Binding& binding : bindings_) {
        if (isArrow(binding.gameKey))
            letters += (letters.empty() ? "" : " ") + keyName(binding.rawKey);
        if (binding.gameKey == vk::kSpace) throws += ", " + keyName(binding.rawKey);
    }
    std::vector<Help> lines{
        {throws + ", " + keyName(vk::kReturn),
         "start a game from the title screen, answer a prompt"},
        {letters.empty() ? "Arrow keys" : "Arrow keys, " + letters, "steer the car"},
        {throws, "throw a can and a paper ball"},
        {keyName(vk::kF1), "start a new game (asks first during a game)"},
    };
    // Gathers all keys of a command in one line; the standard choices give "P, Pause" for the
    // pause.
    for (const CommandHelp& command : kCommandHelp) {
        std::string keys;
        for (const CommandKey& key : commandKeys_) {
            if (key.commandId == command.commandId)
                keys += (keys.empty() ? "" : ", ") + keyName(key.rawKey);
        }
        if (!keys.empty()) lines.push_back({keys, std::string(command.text)});
    }
    std::uint16_t steering = padInputsOf(vk::kUp) | padInputsOf(vk::kDown) |
                             padInputsOf(vk::kLeft) | padInputsOf(vk::kRight);
    lines.push_back({padNames(steering), "steer the car"});
    // The pause button is masked out because it has a line of its own below.
    lines.push_back({padNames(padInputsOf(vk::kSpace) & ~pad::kPauseButton), "throw"});
    lines.push_back({padNames(pad::kPauseButton),
                     "start a game, go on at a prompt, pause and go on while driving"});
    return lines;
}

std::string keyName(int key, std::string_view space) {
    // The codes of letters and digits are their ASCII characters.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    if (key == vk::kSpace) return std::string(space);
    if (key >= vk::kF1 && key <= vk::kF1 + 23) return "F" + std::to_string(key - vk::kF1 + 1);
    switch (key) {
        case 0x08:
            return "Backspace";
        case 0x09:
            return "Tab";
        case vk::kReturn:
            return "Return";
        case 0x10:
            return "Shift";
        case 0x11:
            return "Ctrl";
        case 0x12:
            return "Alt";
        case kPause:
            return "Pause";
        case kEscape:
            return "Escape";
        default:
            // A code without a name still gets a text of its own, such as "#200".
            return "#" + std::to_string(key);
    }
}

// Gives 0 for an unknown name, which keyEvent ignores as a raw key.
int virtualKeyNamed(std::string_view name) {
    for (const KeyName& key : kNamedKeys) {
        if (key.name == name) return key.code;
    }
    // F1..F24, KeyA..KeyZ, Digit0..Digit9.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return 0;
            number = number * 10 + (c - '0');
        }
        return number >= 1 && number <= 24 ? vk::kF1 + number - 1 : 0;
    }
    if (name.size() == 4 && name.substr(0, 3) == "Key" && name[3] >= 'A' && name[3] <= 'Z') {
        return name[3];
    }
    if (name.size() == 6 && name.substr(0, 5) == "Digit" && name[5] >= '0' && name[5] <= '9') {
        return name[5];
    }
    return 0;
}

std::string keyNamesJson() {
    std::string json = "{";
    auto add = [&json](std::string_view name, int code) {
        // The text starts as "{", so a size of 1 means that no entry has been written and no comma
        // is due.
        if (json.size() > 1) json += ',';
        json += '"';
        json += name;
        json += "\":" + std::to_string(code);
    };
    // Follows the rules of virtualKeyNamed, so a kind of name added there has to be added here
    // too. All names are ASCII letters and digits and need no escaping.
    for (const KeyName& key : kNamedKeys) add(key.name, key.code);
    for (int number = 1; number <= 24; ++number) {
        add("F" + std::to_string(number), vk::kF1 + number - 1);
    }
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string("Key") + c, c);
    for (char c = '0'; c <= '9'; ++c) add(std::string("Digit") + c, c);
    return json + "}";
}

namespace pad {

// Pressing takes a larger deflection than holding, so a stick trembling near the limit does not
// flicker. Were the limits 100 and 60, a value of 100 would press, 70 would keep an input already
// held but not start one, and 60 would let go.
std::uint16_t stickInputs(std::uint16_t held, int value, std::uint16_t negative,
                          std::uint16_t positive) {
    held &= std::uint16_t(negative | positive);
    // The press limits come first, so a stick thrown across to the other side changes direction in
    // one call, whatever was held.
    if (value <= -kStickPress) return negative;
    if (value >= kStickPress) return positive;
    if ((held & negative) && value < -kStickRelease) return negative;
    if ((held & positive) && value > kStickRelease) return positive;
    return 0;
}

}  // namespace pad

}  // namespace quenby
