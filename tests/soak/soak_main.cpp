// The soak run: the real game plays under the headless runner's autopilot
// for a given number of game minutes at full speed, printing per minute the
// resident memory and the largest actor counts of each world.
//   quenby_soak [--minutes N] [--seed N] [--sound]
// --sound plays through the real sound device (SDL with FluidSynth; set
// SDL_AUDIODRIVER=dummy where there is no sound card).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/embedded_resources.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sound_device.h"
#include "soak_session.h"

int main(int argc, char** argv) {
    int minutes = 60;
    std::uint32_t seed = 1;
    bool sound = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
            minutes = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--sound") == 0) {
            sound = true;
        } else {
            std::fprintf(stderr, "usage: quenby_soak [--minutes N] [--seed N] [--sound]\n");
            return 2;
        }
    }
    using namespace quenby;
    setModuleResources(&embeddedResources());
    if (sound && !openSoundDevice(soundDevice())) return 1;

    std::uint64_t firstMinuteKb = 0, lowestKb = 0, highestKb = 0;
    WorldCount most[3];
    int levels = 0, crashes = 0, gameOvers = 0;
    {
        SoakSession session(seed);
        session.run(minutes, [&](const SoakMinute& m) {
            std::printf(
                "minute %3d  ticks %7u  wall %7.1f s  resident %7llu KB  actors: title %d, "
                "play %d (pending %d), interlude %d  levels %d  crashes %d  game overs %d\n",
                m.minute, m.ticks, m.wallSeconds, (unsigned long long)m.residentKb,
                m.most[0].actors, m.most[1].actors, m.most[1].pending, m.most[2].actors,
                m.levelsStarted, m.crashes, m.gameOvers);
            std::fflush(stdout);
            if (m.minute == 1) {
                firstMinuteKb = lowestKb = highestKb = m.residentKb;
            } else {
                lowestKb = std::min(lowestKb, m.residentKb);
                highestKb = std::max(highestKb, m.residentKb);
            }
            for (int w = 0; w < 3; ++w) {
                most[w].actors = std::max(most[w].actors, m.most[w].actors);
                most[w].pending = std::max(most[w].pending, m.most[w].pending);
                most[w].kept = std::max(most[w].kept, m.most[w].kept);
            }
            levels += m.levelsStarted;
            crashes += m.crashes;
            gameOvers += m.gameOvers;
        });
    }
    soundDevice().release();
    std::printf(
        "summary: %d game minutes, %d levels, %d crashes, %d game overs; resident after the "
        "first minute %llu KB, later between %llu and %llu KB; most actors: title %d, play %d "
        "(pending %d, kept %d), interlude %d\n",
        minutes, levels, crashes, gameOvers, (unsigned long long)firstMinuteKb,
        (unsigned long long)lowestKb, (unsigned long long)highestKb, most[0].actors, most[1].actors,
        most[1].pending, most[1].kept, most[2].actors);
    return 0;
}
