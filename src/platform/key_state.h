#pragma once

#include <array>
#include <cstdint>

namespace quenby {

// Virtual-key codes of the keys the program reads.
namespace vk {
constexpr int kReturn = 0x0D;
constexpr int kSpace = 0x20;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kF1 = 0x70;
}  // namespace vk

// The asynchronous state of the keyboard, one virtual key at a time.
class KeyState {
public:
    static constexpr int kKeyCount = 256;
    static constexpr int kDownBit = 0x8000;     // the key is down now
    static constexpr int kPressedBit = 0x0001;  // it went down since the last query

    virtual ~KeyState() = default;

    // Nonzero when the key is down, or was pressed since the previous query of
    // the same key; codes outside 0..255 give 0.
    virtual int query(int code) = 0;

    // Whether code is one of the 256 virtual-key codes.
    static bool isKeyCode(int code) { return code >= 0 && code < kKeyCount; }
};

// What holds a key down: the key itself, a letter that steers like that
// arrow (W, A, S, D), or a gamepad. A key is down while any of them holds it.
enum class KeySource : std::uint8_t { Keyboard = 1, SteeringLetter = 2, Gamepad = 4 };

// The real key state, fed with the main window's key events and the
// gamepads.
class KeyTable : public KeyState {
public:
    int query(int code) override;

    // A press of a key that is already down (an auto-repeat, or the same
    // key held by another source) changes nothing.
    void press(int code, KeySource source = KeySource::Keyboard);
    void release(int code, KeySource source = KeySource::Keyboard);
    // Every key the keyboard holds goes up, as when the window loses the
    // focus; what a gamepad holds stays down, as the pad still holds it.
    void releaseKeyboard();
    // Every key up, whatever holds it.
    void releaseAll();
    // How many keys went down so far, and the last one, whatever reads the
    // keys: a press seen without taking it from the game.
    std::uint32_t presses() const { return presses_; }
    int lastPressed() const { return lastPressed_; }

private:
    std::uint32_t presses_ = 0;
    int lastPressed_ = 0;
    std::array<std::uint8_t, kKeyCount> holders_{};  // KeySource bits
    std::array<bool, kKeyCount> pressed_{};
};

// The program's key table, which the main window feeds.
KeyTable& keyTable();

}  // namespace quenby
