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
            for (int i = 0; i < 4; ++i)
                hash = (hash ^ ((pixel >> (8 * i)) & 0xFF)) * 1099511628211ull;
        }
    }
    return hash;
}

ReplayOutcome playReplayHeadless(const Replay& replay, HeadlessOptions options, double maxSeconds,
                                 const std::function<void(Game&)>& eachTick) {
    auto started = std::chrono::steady_clock::now();
    HeadlessGame headless(options);
    Game& game = headless.game();
    headless.tick();  // the title is on screen
    game.watchReplay(replay);
    ReplayOutcome outcome;
    const ReplayPlayback* playback = game.playback();
    while (playback && !playback->exhausted()) {
        headless.tick();
        if (eachTick && playback->tick() > 0) eachTick(game);
        if (playback->tick() > 0 && game.gameOver) {
            outcome.gameOver = true;
            break;
        }
        if ((playback->tick() & 255) == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >
                maxSeconds) {
            outcome.timedOut = true;
            break;
        }
    }
    if (playback) outcome.ticks = playback->tick();
    outcome.score = game.score();
    outcome.frameHash = screenHash();
    return outcome;
}

}  // namespace quenby
