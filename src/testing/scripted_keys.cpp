/*
 * Answers key queries from a per-key table, where a tapped key's answer is cleared by the query
 * that reads it.
 */
#include "testing/scripted_keys.h"

namespace quenby {

int ScriptedKeys::query(int code) {
    // Logged before the range check, so codes outside the table are recorded too.
    queries_.push_back(code);
    if (!isKeyCode(code)) return 0;
    int result = answer_[code];
    if (once_[code]) {
        answer_[code] = 0;
        once_[code] = false;
    }
    return result;
}

void ScriptedKeys::tap(int code) {
    if (!isKeyCode(code)) return;
    answer_[code] = kPressedBit;
    once_[code] = true;
}

void ScriptedKeys::releaseAll() {
    answer_.fill(0);
    once_.fill(false);
}

void ScriptedKeys::set(int code, int value) {
    if (!isKeyCode(code)) return;
    answer_[code] = value;
    once_[code] = false;
}

}  // namespace quenby
