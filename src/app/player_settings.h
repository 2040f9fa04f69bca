#pragma once

#include <cstdint>
#include <string_view>

namespace quenby {

class Settings;

// The player's own choices, kept as further named values of the settings
// key: read once at start, written when they change. A value that is absent
// or out of range reads as its default.
class PlayerSettings {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;
    // No zoom stored yet: the window chooses one that fits the screen.
    static constexpr int kZoomUnset = 0;

    explicit PlayerSettings(Settings& settings) : settings_(settings) {}

    // Reads every choice from the settings key.
    void load();

    int zoom() const { return zoom_; }
    // A factor outside 1..4 is refused; true when it was stored.
    bool setZoom(int factor);
    // Whether the game pauses by itself while the window is away (default on).
    bool autoPause() const { return autoPause_; }
    bool setAutoPause(bool on);

private:
    // The stored value when it lies in minimum..maximum, else fallback.
    int readChoice(std::string_view name, int minimum, int maximum, int fallback);

    Settings& settings_;
    int zoom_ = kZoomUnset;
    bool autoPause_ = true;
};

}  // namespace quenby
