#include "soak_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "engine/world.h"
#include "gfx/screen_surface.h"

namespace quenby {

namespace {

WorldCount countOf(const World& world) {
    return {world.actors().count(), world.pendingActors().count(), world.keptActors().count()};
}

void keepLargest(WorldCount& most, const WorldCount& now) {
    most.actors = std::max(most.actors, now.actors);
    most.pending = std::max(most.pending, now.pending);
    most.kept = std::max(most.kept, now.kept);
}

}  // namespace

std::uint64_t residentKb() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::uint64_t(::sysconf(_SC_PAGESIZE)) / 1024;
}

SoakSession::SoakSession(std::uint32_t seed) {
    screen().resize(kScreenWidth, kScreenHeight);
    game_ = std::make_unique<Game>(static_cast<GameHost&>(*this),
                                   LoopDevices{clock_, keyboard_, mouse_, screen()});
    game_->seedRandom(seed);
    lastLives_ = game_->lives();
}

SoakSession::~SoakSession() = default;

void SoakSession::tick(SoakMinute& minute) {
    Game& g = *game_;
    autopilot_.steer(g);
    clock_.advance(GameLoop::kDefaultTickMs);
    g.runFrame();
    // The scripted keys write down every query; an hour's worth would be
    // memory of the harness's own.
    keys_.clearQueries();
    // The main loop's part: the start command, then the request.
    if (pendingCommand_ == kStartCommand && g.startAllowed) {
        g.resyncClock();
        g.startRequested = true;
    }
    pendingCommand_ = 0;

    bool playing = g.currentWorld() == &g.playWorld();
    if (playing && !wasPlaying_) ++minute.levelsStarted;
    wasPlaying_ = playing;
    if (g.lives() < lastLives_) ++minute.crashes;
    lastLives_ = g.lives();
    if (g.gameOver && !wasGameOver_) ++minute.gameOvers;
    wasGameOver_ = g.gameOver;

    keepLargest(minute.most[0], countOf(g.introWorld()));
    keepLargest(minute.most[1], countOf(g.playWorld()));
    keepLargest(minute.most[2], countOf(g.adWorld()));
}

void SoakSession::run(int minutes, const std::function<void(const SoakMinute&)>& report) {
    const auto began = std::chrono::steady_clock::now();
    for (int m = 1; m <= minutes; ++m) {
        SoakMinute minute;
        minute.minute = m;
        for (std::uint32_t t = 0; t < kTicksPerMinute; ++t) tick(minute);
        minute.ticks = game_->tickCount();
        minute.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        minute.residentKb = residentKb();
        report(minute);
    }
}

}  // namespace quenby
