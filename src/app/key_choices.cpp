/*
 * Holds one key code for each action, in an array indexed by the action. choose changes a single
 * key after ruling out fixed, unsuitable and taken ones. parse gathers the keys a settings text
 * asks for, tries them through choose in the order of the actions and falls back on standard keys;
 * format writes the text that parse reads.
 */
#include "app/key_choices.h"

#include <algorithm>
#include <charconv>

#include "platform/key_state.h"

namespace quenby {

namespace {

// This table and the two after it follow the order of the Action enum and must change together
// with it.
constexpr std::array<int, KeyChoices::kActionCount> kStandard = {'W',        'S', 'A', 'D',
                                                                 vk::kSpace, 'P', 'M'};
constexpr std::array<std::string_view, KeyChoices::kActionCount> kNames = {
    "up", "down", "left", "right", "throw", "pause", "mute"};
constexpr std::array<std::string_view, KeyChoices::kActionCount> kLabels = {
    "[keys_up]",    "[keys_down]",  "[keys_left]", "[keys_right]",
    "[keys_throw]", "[keys_pause]", "[keys_mute]"};

constexpr int kEscape = 0x1B, kPauseKey = 0x13, kF11 = vk::kF1 + 10;

}  // namespace

KeyChoices::KeyChoices() : keys_(kStandard) {}

bool KeyChoices::fixed(int key) {
    return key == vk::kUp || key == vk::kDown || key == vk::kLeft || key == vk::kRight ||
           key == vk::kReturn || key == kEscape || key == vk::kF1 || key == kF11 ||
           key == kPauseKey;
}

bool KeyChoices::choosable(int key) {
    // Zero is refused because parse uses it for an action that has no key yet. The fixed keys go
    // first, as F11 lies inside the function key range below.
    if (!KeyState::isKeyCode(key) || key == 0 || fixed(key)) return false;
    bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    bool function = key > vk::kF1 && key <= vk::kF1 + 23;
    bool other = key == vk::kSpace || key == 0x09 || key == 0x08 || key == 0x10 || key == 0x11 ||
                 key == 0x12;
    return letterOrDigit || function || other;
}

std::optional<KeyChoices::Action> KeyChoices::actionOf(int key) const {
    auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found == keys_.end()) return std::nullopt;
    return Action(found - keys_.begin());
}

KeyChoices::Answer KeyChoices::choose(Action action, int key) {
    // The order decides the reason given: choosable refuses a fixed key too, but the answer should
    // be Fixed.
    if (fixed(key)) return {Refusal::Fixed};
    if (!choosable(key)) return {Refusal::NotAKey};
    if (auto holder = actionOf(key); holder && *holder != action) {
        return {Refusal::Taken, *holder};
    }
    keys_[std::size_t(action)] = key;
    return {};
}

std::string KeyChoices::format() const {
    std::string text;
    for (int i = 0; i < kActionCount; ++i) {
        if (i > 0) text += ' ';
        text += std::string(kNames[std::size_t(i)]) + '=' + std::to_string(keys_[std::size_t(i)]);
    }
    return text;
}

KeyChoices KeyChoices::parse(std::string_view text) {
    std::array<int, kActionCount> wanted = kStandard;
    while (!text.empty()) {
        std::size_t end = std::min(text.find(' '), text.size());
        std::string_view item = text.substr(0, end);
        // Skips the space as well; the last item has none, hence the min. Two spaces in a row give
        // an empty item, which is passed over below.
        text.remove_prefix(std::min(end + 1, text.size()));
        std::size_t equals = item.find('=');
        auto name = std::find(kNames.begin(), kNames.end(), item.substr(0, equals));
        if (equals == std::string_view::npos || name == kNames.end()) continue;
        std::string_view digits = item.substr(equals + 1);
        int key = 0;
        auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
        // An unreadable number leaves the wish as it was. Of two readable ones for the same name,
        // the later counts.
        if (error != std::errc() || last != digits.data() + digits.size()) continue;
        wanted[std::size_t(name - kNames.begin())] = key;
    }
    // Each action takes its wanted key when that is choosable and no
    // action before it took it; otherwise its standard key, when free.
    KeyChoices choices;
    // Emptied so that standard keys do not block the wishes: "up=83 down=87" swaps W and S, which
    // works only because Down does not hold S when Up asks for it.
    choices.keys_.fill(0);
    for (int i = 0; i < kActionCount; ++i) {
        if (choices.choose(Action(i), wanted[std::size_t(i)]).refusal != Refusal::None) {
            // Written past choose, so a key may be held twice until the check below.
            choices.keys_[std::size_t(i)] = kStandard[std::size_t(i)];
        }
    }
    // A standard key given back may have been taken by an earlier action:
    // then every action keeps its standard key.
    for (int i = 0; i < kActionCount; ++i) {
        // actionOf finds the first holder. With "up=83 down=27" Up takes S, Down is refused Escape
        // and gets S back; for Down the holder is then Up, and the standard keys are returned.
        auto holder = choices.actionOf(choices.keys_[std::size_t(i)]);
        if (holder && int(*holder) != i) return KeyChoices();
    }
    return choices;
}

std::string_view KeyChoices::actionName(Action action) {
    return kNames[std::size_t(action)];
}

std::string_view KeyChoices::labelKey(Action action) {
    return kLabels[std::size_t(action)];
}

}  // namespace quenby
