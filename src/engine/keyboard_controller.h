#pragma once

#include <array>
#include <cstdint>

#include "engine/controller.h"

namespace quenby {

class KeyState;

// The keys one poll read, as bits: whether each of the six keys the game
// reads answered nonzero, and whether the poll read none because the main
// window was in the background. A game is recorded and replayed as these.
namespace polled {
constexpr std::uint8_t kRight = 0x01;
constexpr std::uint8_t kDown = 0x02;
constexpr std::uint8_t kLeft = 0x04;
constexpr std::uint8_t kUp = 0x08;
constexpr std::uint8_t kSpace = 0x10;
constexpr std::uint8_t kReturn = 0x20;
constexpr std::uint8_t kBackground = 0x40;
constexpr std::uint8_t kAll = 0x7F;
}  // namespace polled

// Sees what each poll read and may answer something else: a recorder keeps
// it, a replay answers what was recorded.
class InputTap {
public:
    virtual ~InputTap() = default;
    virtual std::uint8_t onPoll(std::uint8_t live) = 0;
};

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
    // What the polls read goes through tap from now on; null: straight.
    void setTap(InputTap* tap) { tap_ = tap; }
    InputTap* tap() const { return tap_; }

    // The direction keys that are down, most recently pressed first, as
    // virtual-key codes; 0 marks an empty place.
    const std::array<int, 4>& recentKeys() const { return recentKeys_; }
    int rank(Direction key) const { return ranks_[key]; }

private:
    std::uint8_t readKeys();
    void apply(std::uint8_t keys);
    void push(int code);
    void remove(int code);

    KeyState& keys_;
    const bool& foreground_;
    InputTap* tap_ = nullptr;
    std::array<int, 4> recentKeys_{};
    std::array<int, kDirectionCount> ranks_{};
    std::array<int, kDirectionCount> prevKeyState_{};
};

}  // namespace quenby
