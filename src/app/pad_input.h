#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/key_map.h"

namespace quenby {

class KeyTable;

// What the game controllers hold, mapped once for both front ends as the
// key map's pad inputs say (pad::kKeys): the d-pad and the left stick steer
// as the arrows, A and B throw as Space, and Start is Space where the game
// waits for it (the title and the prompts between levels) and otherwise a
// press of its own (the pause while driving). A front end reports each
// pad's raw inputs, by its own id for the pad; what they hold goes into the
// key table as the gamepads' own, so the keyboard works unchanged beside.
class PadInput {
public:
    explicit PadInput(KeyTable& keys) : keys_(keys) {}
    ~PadInput();

    PadInput(const PadInput&) = delete;
    PadInput& operator=(const PadInput&) = delete;

    // A pad's button (one of pad::kPadUp..kButtonStart) went down or up.
    void button(int id, std::uint16_t input, bool down);
    // A pad's left stick moved on one axis (-32768..32767).
    void stick(int id, bool vertical, int value);
    // The whole state of a pad at once (the page reads it at each frame):
    // its buttons as pad bits and the stick's two axes; each change counts
    // as if it came alone, in the order of the bits.
    void setState(int id, std::uint16_t buttons, int stickX, int stickY);
    // The pad was pulled out: what it held lets go.
    void remove(int id);
    void removeAll();
    std::size_t count() const { return pads_.size(); }

    // Whether Start counts as Space; only a press made while it does
    // counts, and turning it off lets go of such a press.
    void setStartIsSpace(bool on);
    // Whether Start was pressed while it was not Space, since the last call.
    bool takeStartPress() { return std::exchange(startPressed_, false); }
    // Told of every press and release of a pad's Start, whatever it counts
    // as (the dialogs take it as their answer).
    void onStartMoved(std::function<void(bool down)> moved) { startMoved_ = std::move(moved); }

private:
    struct Pad {
        int id;
        std::uint16_t inputs;   // the bits held
        std::uint16_t buttons;  // the buttons as last reported
    };
    Pad& pad(int id);
    // Presses and lets go of the keys whose holders changed.
    void update();

    KeyTable& keys_;
    std::vector<Pad> pads_;
    bool startIsSpace_ = true;
    bool startPressed_ = false;
    std::function<void(bool down)> startMoved_;
    // The keys the pads hold, as last given to the key table.
    std::array<bool, pad::kKeys.size()> held_{};
};

}  // namespace quenby
