/*
 * Merges the raw inputs of several controllers into the keys of kKeys. A report changes one Pad's
 * bits, then update() compares what all pads hold together with held_ and passes only the
 * differences to keys_. A Pad has two masks: buttons is the raw report that setState() compares
 * against, while inputs is what counts towards keys, with the stick's bits and without a Start
 * that is not Space.
 */
#include "app/pad_input.h"

#include "platform/key_state.h"

namespace quenby {

using namespace pad;

// Lets go of the keys still held, so keys_ must outlive this object.
PadInput::~PadInput() {
    removeAll();
}

PadInput::Pad& PadInput::pad(int id) {
    for (Pad& pad : pads_) {
        if (pad.id == id) return pad;
    }
    return pads_.emplace_back(Pad{id, 0, 0});
}

void PadInput::button(int id, std::uint16_t input, bool down) {
    Pad& pad = this->pad(id);
    if (down) {
        pad.buttons |= input;
    } else {
        pad.buttons &= std::uint16_t(~input);
    }
    bool startAlone = input == kPauseButton && !startIsSpace_;
    if (down && startAlone) startPressed_ = true;
    if (input == kPauseButton && startMoved_) startMoved_(down);
    if (down && !startAlone) {
        pad.inputs |= input;
    } else if (!down) {
        pad.inputs &= std::uint16_t(~input);
    }
    update();
}

void PadInput::stick(int id, bool vertical, int value) {
    Pad& pad = this->pad(id);
    std::uint16_t negative = vertical ? kStickUp : kStickLeft;
    std::uint16_t positive = vertical ? kStickDown : kStickRight;
    std::uint16_t bits = stickInputs(pad.inputs, value, negative, positive);
    pad.inputs = std::uint16_t((pad.inputs & ~(negative | positive)) | bits);
    update();
}

void PadInput::setState(int id, std::uint16_t buttons, int stickX, int stickY) {
    std::uint16_t before = pad(id).buttons;
    // The cast to 16 bits turns the bit after 1 << 15 into 0, which ends the loop.
    for (std::uint16_t bit = 1; bit; bit = std::uint16_t(bit << 1)) {
        if ((before ^ buttons) & bit) button(id, bit, (buttons & bit) != 0);
    }
    stick(id, false, stickX);
    stick(id, true, stickY);
}

void PadInput::remove(int id) {
    for (auto pad = pads_.begin(); pad != pads_.end(); ++pad) {
        if (pad->id != id) continue;
        pads_.erase(pad);
        break;
    }
    update();
}

void PadInput::removeAll() {
    pads_.clear();
    update();
}

void PadInput::setStartIsSpace(bool on) {
    if (on == startIsSpace_) return;
    startIsSpace_ = on;
    if (on) return;
    // Only inputs is cleared: buttons keeps the bit, so setState() does not take a Start still
    // held for a new press.
    for (Pad& pad : pads_) pad.inputs &= std::uint16_t(~kPauseButton);
    update();
}

void PadInput::update() {
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        bool held = false;
        // With d-pad up and stick up both held, letting go of one leaves the key down.
        for (const Pad& pad : pads_) held = held || (pad.inputs & kKeys[k].inputs) != 0;
        if (held == held_[k]) continue;
        held_[k] = held;
        if (held) {
            keys_.press(kKeys[k].key, KeySource::Gamepad);
        } else {
            keys_.release(kKeys[k].key, KeySource::Gamepad);
        }
    }
}

}  // namespace quenby
