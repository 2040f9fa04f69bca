// A small program for the kill and lock tests. Without arguments it writes
// the setting "time" of the program's key over and over (each time the value
// read plus one) until it is killed; with "add N" it adds 1 to "time" N
// times, as the program adds its play time at exit, and ends. The key lives
// under $XDG_CONFIG_HOME, as the program's does. Unlike the program, it
// waits up to 5 s for a turn on the key's lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program_info.h"
#include "app/settings.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
    quenby::FileRegistry registry(quenby::defaultRegistryRoot(), std::chrono::seconds(5));
    quenby::Settings settings(registry);
    if (!settings.open(quenby::settingsKeyPath(quenby::kProgramTitle))) {
        std::fprintf(stderr, "settings writer: cannot open the key\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "add") == 0) {
        for (long i = std::atol(argv[2]); i > 0; --i) {
            if (!settings.addToInt("time", 1)) {
                std::fprintf(stderr, "settings writer: an addition failed\n");
                return 1;
            }
        }
        return 0;
    }
    // The test times its kill from this line, not from the start of the
    // process, whose length varies from build to build.
    std::printf("writing\n");
    std::fflush(stdout);
    for (;;) {
        if (!settings.writeInt("time", settings.readInt("time") + 1)) {
            std::fprintf(stderr, "settings writer: a write failed\n");
            return 1;
        }
    }
}
