// The real game as the headless runner plays it, each figure beside a limit
// or a peer measured in the same run: the construction of the game (every
// asset loaded, the tiles composed) against its 50 ms target and against a
// plain copy of the archive it reads; games of three levels from the title
// screen under the autopilot, with and without drawing, in ticks per second
// against real time (25 ticks per second); and one play tick with its draw
// on a busy stretch of track against the 0.5 ms target, the 40 ms tick and a
// bare copy of the screen. Prints Google Benchmark's table, then a summary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/car.h"
#include "game/game.h"
#include "game_drive.h"
#include "gfx/screen_surface.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"
#include "platform/embedded_resources.h"
#include "run_times.h"
#include "runner/play_session.h"

namespace quenby::bench {
namespace {

constexpr double kConstructionTarget = 0.050;
constexpr double kTickAndDrawTarget = 0.0005;
constexpr double kTickSeconds = GameLoop::kDefaultTickMs / 1000.0;
constexpr std::uint32_t kSeed = 3;
constexpr int kGameLevels = 3;
constexpr int kArchiveResource = 247;
// The stretch of the first level timed tick by tick: from the moment the
// view starts to scroll, most of the level's 60 columns.
constexpr int kStretchTicks = 1200;

// The whole harness is built each time; the game's construction is nearly
// all of it.
void BM_GameConstruction(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        auto headless = std::make_unique<HeadlessGame>();
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(headless.get());
    }
    state.counters["of_target"] =
        benchmark::Counter(double(state.iterations()) * kConstructionTarget,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peer: the archive's bytes copied once, the least any loader must do.
void BM_ArchiveCopy(benchmark::State& state) {
    auto archive = moduleResources().find(ResourceType::RawData, kArchiveResource);
    if (!archive) {
        state.SkipWithError("the archive is not embedded");
        return;
    }
    std::vector<std::uint8_t> copy(archive->size());
    for (auto _ : state) {
        std::memcpy(copy.data(), archive->data(), archive->size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(archive->size());
}

// Figures of the last full game played, for the summary.
struct GameFigures {
    std::uint32_t ticks = 0;
    double seconds = 0, pilotSeconds = 0;
    int levels = 0;
};
std::map<bool, GameFigures>& gameFigures() {
    static std::map<bool, GameFigures> figures;
    return figures;
}

template <bool kDraw>
void BM_FullGame(benchmark::State& state) {
    GameFigures figures;
    for (auto _ : state) {
        PlayOptions options;
        options.seed = kSeed;
        options.levelEnds = kGameLevels;
        options.quiet = true;
        options.draw = kDraw;
        auto start = Clock::now();
        PlaySession session(options);
        PlaySummary summary = session.run();
        figures = {summary.ticks, secondsSince(start), summary.pilotSeconds, summary.levelsBuilt};
        state.SetIterationTime(figures.seconds);
    }
    gameFigures()[kDraw] = figures;
    state.counters["ticks"] = figures.ticks;
    state.counters["ticks_per_s"] = double(figures.ticks) / figures.seconds;
    state.counters["game_ticks_per_s"] =
        double(figures.ticks) / (figures.seconds - figures.pilotSeconds);
}

// Per-tick times of the busy stretch and the play world's actors, for the
// summary.
std::vector<double>& stretchTicks() {
    static std::vector<double> ticks;
    return ticks;
}
std::vector<int>& stretchActors() {
    static std::vector<int> actors;
    return actors;
}

void BM_BusyTickAndDraw(benchmark::State& state) {
    std::unique_ptr<Drive> drive;
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            drive = std::make_unique<Drive>(kSeed);
            drive->toStretch();
            left = kStretchTicks;
            stretchTicks().clear();
            stretchActors().clear();
        }
        double seconds = drive->tick();
        stretchTicks().push_back(seconds);
        stretchActors().push_back(drive->game().playWorld().actors().count());
        state.SetIterationTime(seconds);
        --left;
    }
    state.counters["of_target"] =
        benchmark::Counter(double(state.iterations()) * kTickAndDrawTarget,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peer: a bare copy of the 420 x 300 screen, what any draw must beat
// to be worth less than one.
void BM_ScreenCopy(benchmark::State& state) {
    screen().resize(kScreenWidth, kScreenHeight);
    std::vector<std::uint32_t> copy(size_t(kScreenWidth) * kScreenHeight);
    for (auto _ : state) {
        std::memcpy(copy.data(), screen().pixels.data(), copy.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void printSummary(const RunTimes& r) {
    double build = r.seconds("game/construction"), archive = r.seconds("game/archive_copy");
    std::printf(
        "\nGame construction %.1f ms: %.0f %% of the 50 ms target, %.0f times a copy "
        "of the archive (%.2f ms)\n",
        build * 1e3, build / kConstructionTarget * 100, build / archive, archive * 1e3);

    std::printf("\nGames of %d level ends from the title screen (seed %u), autopilot driving\n",
                kGameLevels, kSeed);
    for (bool draw : {true, false}) {
        auto found = gameFigures().find(draw);
        if (found == gameFigures().end()) continue;
        const GameFigures& g = found->second;
        double game = g.seconds - g.pilotSeconds;
        std::printf(
            "  %-15s %6u ticks (%d levels built) in %.2f s: %7.0f ticks/s, %5.0f x real "
            "time; less the autopilot's time %.2f s: %7.0f ticks/s, %5.0f x real time\n",
            draw ? "with drawing" : "without drawing", g.ticks, g.levels, g.seconds,
            g.ticks / g.seconds, g.ticks / g.seconds * kTickSeconds, game, g.ticks / game,
            g.ticks / game * kTickSeconds);
        std::printf("  %-15s the autopilot: %.0f us a tick, %.0f %% of the wall time\n", "",
                    g.pilotSeconds / g.ticks * 1e6, g.pilotSeconds / g.seconds * 100);
    }

    std::vector<double> ticks = stretchTicks();
    double mean = r.seconds("play/busy_tick_and_draw"), copy = r.seconds("play/screen_copy");
    if (!ticks.empty()) {
        std::sort(ticks.begin(), ticks.end());
        const std::vector<int>& actors = stretchActors();
        double meanActors = 0;
        for (int n : actors) meanActors += n;
        meanActors /= double(actors.size());
        double p99 = ticks[ticks.size() * 99 / 100], worst = ticks.back();
        std::printf(
            "\nPlay tick + draw, %zu ticks of level 1 from the start of scrolling "
            "(%.0f actors in the play world on average, %d at most)\n",
            ticks.size(), meanActors, *std::max_element(actors.begin(), actors.end()));
        std::printf(
            "  mean %6.1f us: %.0f %% of the 0.5 ms target, %.1f screen copies of %.1f us\n",
            mean * 1e6, mean / kTickAndDrawTarget * 100, mean / copy, copy * 1e6);
        std::printf(
            "  99th percentile %6.1f us, worst %6.1f us; at 25 ticks per second the game "
            "needs %.2f %% of one core (of the 40 ms tick)\n",
            p99 * 1e6, worst * 1e6, mean / kTickSeconds * 100);
    }
}

}  // namespace
}  // namespace quenby::bench

BENCHMARK(quenby::bench::BM_GameConstruction)
    ->Name("game/construction")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(quenby::bench::BM_ArchiveCopy)->Name("game/archive_copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(quenby::bench::BM_FullGame<true>)
    ->Name("game/full_game/drawing")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(quenby::bench::BM_FullGame<false>)
    ->Name("game/full_game/no_drawing")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(quenby::bench::BM_BusyTickAndDraw)
    ->Name("play/busy_tick_and_draw")
    ->UseManualTime()
    ->Iterations(quenby::bench::kStretchTicks)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(quenby::bench::BM_ScreenCopy)->Name("play/screen_copy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    quenby::setModuleResources(&quenby::embeddedResources());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quenby::bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    quenby::bench::printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
