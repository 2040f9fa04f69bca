#include "platform/key_state.h"

namespace quenby {

int KeyTable::query(int code) {
    if (!isKeyCode(code)) return 0;
    int result = (down_[code] ? kDownBit : 0) | (pressed_[code] ? kPressedBit : 0);
    pressed_[code] = false;
    return result;
}

void KeyTable::press(int code) {
    if (!isKeyCode(code) || down_[code]) return;
    down_[code] = true;
    pressed_[code] = true;
}

void KeyTable::release(int code) {
    if (isKeyCode(code)) down_[code] = false;
}

void KeyTable::releaseAll() {
    down_.fill(false);
}

KeyTable& keyTable() {
    static KeyTable instance;
    return instance;
}

}  // namespace quenby
