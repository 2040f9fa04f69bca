// A small program for the kill tests: it writes the setting "time" of the
// program's key over and over (each time the value read plus one) until it
// is killed. The key lives under $XDG_CONFIG_HOME, as the program's does.
#include <cstdio>

#include "app/application.h"
#include "app/settings.h"

int main() {
    quenby::Settings& settings = quenby::settings();
    if (!settings.open(quenby::settingsKeyPath(quenby::Application::kTitle))) {
        std::fprintf(stderr, "settings writer: cannot open the key\n");
        return 1;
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
