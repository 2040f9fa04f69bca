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

// The real key state, fed with the main window's key events.
class KeyTable : public KeyState {
public:
    int query(int code) override;

    // A press of a key that is already down (an auto-repeat) changes nothing.
    void press(int code);
    void release(int code);
    // Every key up, as when the window loses the focus.
    void releaseAll();

private:
    std::array<bool, kKeyCount> down_{};
    std::array<bool, kKeyCount> pressed_{};
};

// The program's key table, which the main window feeds.
KeyTable& keyTable();

}  // namespace quenby
