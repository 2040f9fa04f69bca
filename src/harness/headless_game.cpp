#include "harness/headless_game.h"

#include "gfx/screen_surface.h"
#include "platform/embedded_resources.h"

namespace quenby {

HeadlessGame::HeadlessGame(const HeadlessOptions& options) : realTime_(options.realTime) {
    resetProgramState(options.resources ? *options.resources : embeddedResources());
    screen().resize(kScreenWidth, kScreenHeight);
    Clock& gameClock = realTime_ ? systemClock() : static_cast<Clock&>(clock);
    game_ = std::make_unique<Game>(host, LoopDevices{gameClock, keyboard_, mouse_, screen()});
    game_->seedRandom(options.seed);
    // Shrunk after construction, so the game is built against the full-sized screen.
    if (!options.draw) screen().resize(1, 1);
}

HeadlessGame::~HeadlessGame() = default;

void HeadlessGame::tick(int count) {
    Game& g = *game_;
    for (int i = 0; i < count; ++i) {
        if (realTime_) {
            // The real clock: frames sleep until the tick is due.
            std::uint32_t before = g.tickCount();
            while (g.tickCount() == before) g.runFrame();
        } else {
            // The fake clock moves one tick's time before the frame runs, so the frame finds a
            // tick due.
            clock.advance(GameLoop::kDefaultTickMs);
            g.runFrame();
        }
        // The scripted keys note every query; a long run would pile them up.
        keys.clearQueries();
        // With executeCommands false the test stops before takeCommand, which leaves the posted
        // commands in place.
        if (executeCommands && host.takeCommand() == kStartCommand && g.startAllowed) {
            g.resyncClock();
            g.startRequested = true;
        }
    }
}

}  // namespace quenby
