/*
 * Plays a recorded game without a window and sums up its last picture as one number.
 * playReplayHeadless builds a new HeadlessGame, lets playReplay drive it through callbacks, and
 * hashes the shared screen surface once the run has ended.
 */
#include "harness/replay_check.h"

#include <chrono>

#include "gfx/screen_surface.h"

namespace quenby {

std::uint64_t screenHash() {
    const Surface& picture = screen();
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            std::uint32_t pixel = picture.pixel(x, y);
            // Shifting takes the pixel's bytes lowest first, so the hash does not depend on the
            // machine's byte order.
            for (int i = 0; i < 4; ++i)
                hash = (hash ^ ((pixel >> (8 * i)) & 0xFF)) * 1099511628211ull;
        }
    }
    return hash;
}

ReplayOutcome playReplayHeadless(const Replay& replay, HeadlessOptions options, double maxSeconds,
                                 const std::function<void(Game&)>& eachTick) {
    // Taken before the game is built, so loading counts towards maxSeconds too.
    auto started = std::chrono::steady_clock::now();
    HeadlessGame headless(options);
    auto inTime = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() <=
               maxSeconds;
    };
    ReplayOutcome outcome = playReplay(
        headless.game(), [&] { headless.tick(); }, replay, inTime, eachTick);
    outcome.frameHash = screenHash();
    return outcome;
}

}  // namespace quenby
