#pragma once

#include <array>
#include <vector>

#include "platform/key_state.h"

namespace quenby {

// A test double: the test sets what each key answers and reads back which
// keys were queried.
class ScriptedKeys : public KeyState {
public:
    int query(int code) override;

    void hold(int code) { set(code, kDownBit); }
    void release(int code) { set(code, 0); }
    // The key answers "pressed since the last query" once, then 0.
    void tap(int code);
    void releaseAll();

    const std::vector<int>& queries() const { return queries_; }
    void clearQueries() { queries_.clear(); }

private:
    void set(int code, int value);

    std::array<int, kKeyCount> answer_{};
    std::array<bool, kKeyCount> once_{};
    std::vector<int> queries_;
};

}  // namespace quenby
