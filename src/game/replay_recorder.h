#pragma once

#include <cstdint>
#include <optional>

#include "engine/keyboard_controller.h"
#include "game/replay_file.h"

namespace quenby {

// Keeps the polled keys of a game as they change, tick by tick from the
// first poll after its start, and passes them on unchanged.
class ReplayRecorder : public InputTap {
public:
    void begin(std::uint32_t seed, const ReplayStart& start);
    std::uint8_t onPoll(std::uint8_t live) override;
    // The replay of the game, which ended in the last tick polled; none
    // when the game lasted longer than a replay may.
    std::optional<Replay> finish(int finalScore);

private:
    Replay replay_;
    std::uint8_t last_ = 0;
    bool overlong_ = false;
};

// Answers each poll with the keys a replay recorded for it, whatever is
// held, once started; before, with no key at all.
class ReplayPlayback : public InputTap {
public:
    explicit ReplayPlayback(Replay replay) : replay_(std::move(replay)) {}

    void start() { started_ = true; }
    std::uint8_t onPoll(std::uint8_t live) override;
    // Ticks polled since the start.
    std::uint32_t tick() const { return tick_; }
    // Every recorded tick has been polled.
    bool exhausted() const { return tick_ >= replay_.ticks; }
    const Replay& replay() const { return replay_; }

private:
    Replay replay_;
    bool started_ = false;
    std::uint32_t tick_ = 0;
    std::size_t next_ = 0;  // the next change to take
    std::uint8_t keys_ = 0;
};

}  // namespace quenby
