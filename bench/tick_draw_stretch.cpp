// The mean time of one play tick with its draw on the first level's
// scrolling stretch, under the autopilot with a fixed seed: the same game,
// the same ticks, natively (this program prints milliseconds) and in the
// browser (the page benchmark calls stretch_tick_and_draw_ms), so that the
// two figures of one run compare.
#include <cstdio>
#include <cstdlib>

#include "game_drive.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

double stretchTickAndDrawMs(std::uint32_t seed, int ticks) {
    quenby::bench::Drive drive(seed);
    drive.toStretch();
    double seconds = 0;
    for (int i = 0; i < ticks; ++i) seconds += drive.tick();
    return 1000.0 * seconds / ticks;
}

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE double stretch_tick_and_draw_ms(int seed, int ticks) {
    return stretchTickAndDrawMs(std::uint32_t(seed), ticks);
}
#else
// quenby_bench_stretch [SEED [TICKS]]
int main(int argc, char** argv) {
    const std::uint32_t seed = argc > 1 ? std::uint32_t(std::strtoul(argv[1], nullptr, 10)) : 3;
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 1200;
    if (ticks <= 0) {
        std::fprintf(stderr, "TICKS must be a positive number\n");
        return 2;
    }
    std::printf("%.5f\n", stretchTickAndDrawMs(seed, ticks));
    return 0;
}
#endif
