#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/key_map.h"

struct _SDL_GameController;

namespace quenby {

class KeyTable;

// The game controllers, read through SDL's game controller interface, as
// the key map's pad inputs say (pad::kKeys): the d-pad and the left stick
// steer as the arrows, A and B throw as Space, and Start is Space where the
// game waits for it (the title and the prompts
// between levels). Controllers may be plugged in and out while the game
// runs. What they hold goes into the key table as the gamepads' own, so the
// keyboard works unchanged beside them, and while the window is not in
// front the keyboard controller leaves both alone alike.
class Gamepads {
public:
    // The stick counts as an arrow beyond half its travel and lets go again
    // below 3/8 of it, so that it does not flutter at the edge.
    static constexpr int kStickPress = pad::kStickPress;
    static constexpr int kStickRelease = pad::kStickRelease;

    // Starts SDL's game controller subsystem, without SDL's own signal
    // handlers, and opens the controllers already there; null when SDL
    // cannot start it (the game then runs on the keyboard alone).
    static std::unique_ptr<Gamepads> open(KeyTable& keys);
    ~Gamepads();

    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // With no controller open, how often pollAt looks for one plugged in.
    static constexpr std::uint32_t kLookForPadsMs = 250;

    // Handles every controller event that is waiting, in order, so that a
    // press and release between two polls still counts as a press.
    void poll();
    // The main loop's poll, at nowMs: the same as poll while a controller
    // is open, and otherwise only every kLookForPadsMs, since each of SDL's
    // polls asks udev about newly plugged devices, a few system calls each.
    void pollAt(std::uint32_t nowMs);
    // Whether Start counts as Space; only a press made while it does
    // counts, and turning it off lets go of such a press.
    void setStartIsSpace(bool on);
    // Whether Start was pressed while it was not Space (while driving: the
    // pause), since the last call.
    bool takeStartPress() { return std::exchange(startPressed_, false); }
    // Told of every press and release of a pad's Start, whatever it counts
    // as (the dialogs take it as their answer).
    void onStartMoved(std::function<void(bool down)> moved) { startMoved_ = std::move(moved); }

    std::size_t connectedCount() const { return pads_.size(); }

private:
    struct Pad {
        _SDL_GameController* controller;
        std::int32_t id;       // SDL's instance id
        std::uint16_t inputs;  // Input bits held
    };

    explicit Gamepads(KeyTable& keys) : keys_(keys) {}
    void add(int deviceIndex);
    void remove(std::int32_t id);
    Pad* find(std::int32_t id);
    // Presses and lets go of the keys whose holders changed.
    void update();

    KeyTable& keys_;
    std::vector<Pad> pads_;
    bool startIsSpace_ = true;
    bool startPressed_ = false;
    std::function<void(bool down)> startMoved_;
    bool looked_ = false;
    std::uint32_t lastPollMs_ = 0;
    // The keys the gamepads hold, as last given to the key table.
    std::array<bool, 5> held_{};
};

}  // namespace quenby
