/*
 * Turns the state of six keys into held directions, new direction presses and button presses. A
 * poll reads the keys into one byte, lets the tap replace it, and applies the result, so live and
 * replayed input take the same path. The list of recent keys decides which of two opposite
 * directions wins.
 */
#include "engine/keyboard_controller.h"

#include <algorithm>

#include "engine/input_devices.h"
#include "platform/key_state.h"

namespace quenby {

namespace {
// Indexed by Direction, as kDirectionBits is; the two tables and the enum must keep the same
// order.
constexpr std::array<int, KeyboardController::kDirectionCount> kDirectionCodes = {
    vk::kRight, vk::kDown, vk::kLeft, vk::kUp};
}  // namespace

KeyboardController::KeyboardController() : KeyboardController(keyTable(), foregroundFlag()) {}

KeyboardController::KeyboardController(KeyState& keys, const bool& foreground)
    : keys_(keys), foreground_(foreground) {
    reset();
}

// With the previous state cleared, a direction key still held counts as newly pressed at the next
// poll that is applied.
void KeyboardController::reset() {
    Controller::reset();
    recentKeys_.fill(0);
    ranks_.fill(kNoRank);
    prevKeyState_.fill(0);
}

// A key is pushed only after it was removed or the list cleared, so four places hold the four keys
// without duplicates.
void KeyboardController::push(int code) {
    std::copy_backward(recentKeys_.begin(), recentKeys_.end() - 1, recentKeys_.end());
    recentKeys_[0] = code;
}

void KeyboardController::remove(int code) {
    auto at = std::find(recentKeys_.begin(), recentKeys_.end(), code);
    if (at == recentKeys_.end()) return;
    std::copy(at + 1, recentKeys_.end(), at);
    recentKeys_.back() = 0;
}

// The polled bits of the four direction keys, in Direction order.
constexpr std::array<std::uint8_t, KeyboardController::kDirectionCount> kDirectionBits = {
    polled::kRight, polled::kDown, polled::kLeft, polled::kUp};

std::uint8_t KeyboardController::readKeys() {
    if (!foreground_) return polled::kBackground;
    std::uint8_t keys = 0;
    for (int key = 0; key < kDirectionCount; ++key) {
        if (keys_.query(kDirectionCodes[key]) != 0) keys |= kDirectionBits[key];
    }
    if (keys_.query(vk::kSpace) != 0) keys |= polled::kSpace;
    if (keys_.query(vk::kReturn) != 0) keys |= polled::kReturn;
    return keys;
}

void KeyboardController::poll() {
    std::uint8_t keys = readKeys();
    // The tap is asked on background polls too, and its answer may lack the background bit.
    if (tap_) keys = tap_->onPoll(keys);
    apply(keys);
}

void KeyboardController::apply(std::uint8_t keys) {
    if ((keys & polled::kBackground) != 0) return;
    std::array<int, kDirectionCount> now{};
    for (int key = 0; key < kDirectionCount; ++key) now[key] = (keys & kDirectionBits[key]) != 0;
    int space = (keys & polled::kSpace) != 0;
    int enter = (keys & polled::kReturn) != 0;
    // prevKeyState_ is not updated here, so a key pressed during the hold-off and still down
    // afterwards counts as new then.
    if (holdOffPolls > 0) {
        --holdOffPolls;
        return;
    }

    constexpr std::array<int, kDirectionCount> kNewX = {1, 0, -1, 0};
    constexpr std::array<int, kDirectionCount> kNewY = {0, 1, 0, -1};
    newDirX = 0;
    newDirY = 0;
    for (int key = 0; key < kDirectionCount; ++key) {
        int code = kDirectionCodes[key];
        if (now[key] != 0 && prevKeyState_[key] == 0) {
            push(code);
            if (kNewX[key] != 0) newDirX = kNewX[key];
            if (kNewY[key] != 0) newDirY = kNewY[key];
        } else if (now[key] == 0) {
            remove(code);
        }
    }

    // These compare with the previous poll's held flags, so they must come before the update of
    // those flags below.
    firePressed = space != 0 && fireHeld == 0 ? 1 : 0;
    actionPressed = enter != 0 && actionHeld == 0 ? 1 : 0;

    ranks_.fill(kNoRank);
    for (int place = 0; place < 4; ++place) {
        for (int key = 0; key < kDirectionCount; ++key) {
            if (recentKeys_[place] == kDirectionCodes[key]) ranks_[key] = place;
        }
    }

    dirX = 0;
    if (now[kRight] != 0) dirX = 1;
    // Holding Right and then pressing Left gives ranks 1 and 0, so Left wins; releasing Left
    // returns to Right. A key that is up has rank 4, behind any held key.
    if (now[kLeft] != 0 && ranks_[kLeft] < ranks_[kRight]) dirX = -1;
    dirY = 0;
    if (now[kDown] != 0) dirY = 1;
    if (now[kUp] != 0 && ranks_[kUp] < ranks_[kDown]) dirY = -1;

    fireHeld = space != 0 ? 1 : 0;
    actionHeld = enter != 0 ? 1 : 0;
    prevKeyState_ = now;
}

}  // namespace quenby
