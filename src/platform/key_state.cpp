/*
 * Tracks for each key code which sources hold it and whether it went down since its last query.
 * press and release change the source bits; query reports both facts and clears the second.
 */
#include "platform/key_state.h"

namespace quenby {

int KeyTable::query(int code) {
    if (!isKeyCode(code)) return 0;
    // Pressed and still held gives 0x8001, then 0x8000 on the next query.
    int result = (holders_[code] != 0 ? kDownBit : 0) | (pressed_[code] ? kPressedBit : 0);
    pressed_[code] = false;
    return result;
}

void KeyTable::press(int code, KeySource source) {
    if (!isKeyCode(code)) return;
    if (holders_[code] == 0) {
        pressed_[code] = true;
        ++presses_;
        lastPressed_ = code;
    }
    holders_[code] |= std::uint8_t(source);
}

void KeyTable::release(int code, KeySource source) {
    if (isKeyCode(code)) holders_[code] &= std::uint8_t(~std::uint8_t(source));
}

void KeyTable::releaseKeyboard() {
    constexpr auto kKeyboard =
        std::uint8_t(std::uint8_t(KeySource::Keyboard) | std::uint8_t(KeySource::SteeringLetter));
    for (std::uint8_t& holders : holders_) holders &= std::uint8_t(~kKeyboard);
}

void KeyTable::releaseAll() {
    // Pending presses stay, so a query still reports them once.
    holders_.fill(0);
}

KeyTable& keyTable() {
    static KeyTable instance;
    return instance;
}

}  // namespace quenby
