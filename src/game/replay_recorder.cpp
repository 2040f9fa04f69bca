/*
 * Turns a game's key polls into a list of changes stamped with tick numbers, and answers polls
 * from such a list. Both sides count one tick per poll, which keeps them in step.
 */
#include "game/replay_recorder.h"

namespace quenby {

void ReplayRecorder::begin(std::uint32_t seed, const ReplayStart& start) {
    replay_ = Replay{};
    replay_.gameVersion = std::string(currentGameVersion());
    replay_.seed = seed;
    replay_.start = start;
    last_ = 0;
    overlong_ = false;
}

std::uint8_t ReplayRecorder::onPoll(std::uint8_t live) {
    // A game longer than a replay may be stops being recorded; it plays on.
    if (replay_.ticks >= replay_limits::kMaxTicks) {
        overlong_ = true;
        return live;
    }
    // Ticks count from 0 and last_ starts at 0: polls 0, 0, 4, 4 leave the single change {2, 4}.
    if (live != last_) replay_.changes.push_back({replay_.ticks, live});
    last_ = live;
    ++replay_.ticks;
    return live;
}

std::optional<Replay> ReplayRecorder::finish(int finalScore) {
    replay_.finalScore = finalScore;
    std::optional<Replay> done;
    if (!overlong_ && replay_.ticks > 0) done = std::move(replay_);
    // The move leaves replay_ with unspecified content, so it is emptied.
    replay_ = Replay{};
    return done;
}

std::uint8_t ReplayPlayback::onPoll(std::uint8_t) {
    if (!started_) return 0;
    const auto& changes = replay_.changes;
    while (next_ < changes.size() && changes[next_].tick <= tick_) keys_ = changes[next_++].keys;
    ++tick_;
    return keys_;
}

}  // namespace quenby
