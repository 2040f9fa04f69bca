#pragma once

#include <array>

#include "engine/controller.h"

namespace quenby {

class KeyState;

// Reads the arrows, Space (fire) and Return (action) from the asynchronous
// key state, only while the main window is in the foreground.
class KeyboardController : public Controller {
public:
    // Direction keys in the order they are handled.
    enum Direction { kRight, kDown, kLeft, kUp, kDirectionCount };
    static constexpr int kNoRank = 4;

    // The program's key table and foreground flag.
    KeyboardController();
    KeyboardController(KeyState& keys, const bool& foreground);

    void poll() override;
    void reset();

    // The direction keys that are down, most recently pressed first, as
    // virtual-key codes; 0 marks an empty place.
    const std::array<int, 4>& recentKeys() const { return recentKeys_; }
    int rank(Direction key) const { return ranks_[key]; }

private:
    void push(int code);
    void remove(int code);

    KeyState& keys_;
    const bool& foreground_;
    std::array<int, 4> recentKeys_{};
    std::array<int, kDirectionCount> ranks_{};
    std::array<int, kDirectionCount> prevKeyState_{};
};

}  // namespace quenby
