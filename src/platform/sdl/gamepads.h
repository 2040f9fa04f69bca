#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/pad_input.h"

struct _SDL_GameController;

namespace quenby {

// The game controllers, read through SDL's game controller interface: their
// buttons and left stick go to the program's pad input (PadInput), which
// maps them. Controllers may be plugged in and out while the game runs.
class Gamepads {
public:
    // Starts SDL's game controller subsystem, without SDL's own signal
    // handlers, and opens the controllers already there; null when SDL
    // cannot start it (the game then runs on the keyboard alone).
    static std::unique_ptr<Gamepads> open(PadInput& input);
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

    std::size_t connectedCount() const { return pads_.size(); }

private:
    struct Pad {
        _SDL_GameController* controller;
        std::int32_t id;  // SDL's instance id
    };

    explicit Gamepads(PadInput& input) : input_(input) {}
    void add(int deviceIndex);
    void remove(std::int32_t id);
    bool has(std::int32_t id) const;

    PadInput& input_;
    std::vector<Pad> pads_;
    bool looked_ = false;
    std::uint32_t lastPollMs_ = 0;
};

}  // namespace quenby
