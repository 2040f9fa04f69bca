/*
 * Plays the game tick by tick under the autopilot and hands the caller one record per simulated
 * minute. A tick steers first, then advances the game, then compares its state with that of the
 * tick before to count level starts, crashes and game overs, and raises the actor peaks of the
 * three worlds. The remembered state carries over from minute to minute, so a level that crosses a
 * boundary counts once, in the minute it began.
 */
#include "soak_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "engine/world.h"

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

// The second field of statm is the resident set in pages: 5000 pages of 4096 bytes give 20000 KB.
// An unreadable file gives 0.
std::uint64_t residentKb() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::uint64_t(::sysconf(_SC_PAGESIZE)) / 1024;
}

SoakSession::SoakSession(std::uint32_t seed) : headless_(HeadlessOptions{.seed = seed}) {
    // Music and sounds on, the bonus page already seen.
    headless_.host.bonus = true;
    lastLives_ = game().lives();
}

SoakSession::~SoakSession() = default;

void SoakSession::tick(SoakMinute& minute) {
    Game& g = game();
    autopilot_.steer(g);
    headless_.tick();

    bool playing = g.currentWorld() == &g.playWorld();
    if (playing && !wasPlaying_) ++minute.levelsStarted;
    wasPlaying_ = playing;
    // Only a drop counts; a rise in lives just moves the mark.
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
        minute.ticks = game().tickCount();
        minute.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        minute.residentKb = residentKb();
        report(minute);
    }
}

}  // namespace quenby
