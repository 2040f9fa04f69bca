// The desktop program: one window, one main loop, one running program per
// user and display. --help and --version print and end; every other
// argument is ignored.
#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/console.h"
#include "app/settings.h"
#include "audio/midi_file.h"
#include "desktop/application.h"
#include "desktop/single_instance.h"
#include "desktop/toolkit_start.h"
#include "platform/embedded_resources.h"
#include "platform/registry.h"
#include "platform/sdl/audio_engine.h"
#include "platform/sdl/sound_opener.h"
#include "ui/system.h"

namespace {

// Fontconfig reads its configuration, some 7 ms of parsing, while the
// toolkit starts up; the toolkit's font database, which would do it when
// the window's first text is measured, then finds it done. Fontconfig is
// thread-safe; it is found at run time, since only the toolkit links it.
void readFontConfiguration() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    if (auto init = reinterpret_cast<int (*)()>(::dlsym(library, "FcInit"))) init();
}

// Where no session bus runs (neither an address nor the usual socket in the
// runtime folder), the bus library would start one for SDL's audio start-up
// by running dbus-launch: a fork of this process while the toolkit starts
// (every page it then writes is copied), and a bus daemon that outlives the
// program. Nothing of ours needs a bus, so none is started.
void startNoSessionBus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Prints text whole; false when standard output refused it.
bool print(const std::string& text) {
    return quenby::writeWhole(stdout, text);
}

// A relative runtime folder would put the instance lock and socket below
// the working folder, so that starts from two folders would not meet: it
// is refused before the toolkit reads it (which then uses its own fallback,
// a folder of the user's in /tmp), as a relative XDG_CONFIG_HOME is.
void refuseRelativeRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime || runtime[0] == '/') return;
    quenby::printErrorLine("quenby: XDG_RUNTIME_DIR must be an absolute path; \"" +
                           std::string(runtime).substr(0, 60) + "\" is ignored");
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

int main(int argc, char** argv) {
    // Every thread allocates from the one arena. The start-up threads
    // (fonts, sound, the game's assets) would each make an arena of their
    // own, and what they free there stays mapped after they end: about 2 MB
    // of the peak resident set.
    ::mallopt(M_ARENA_MAX, 1);
    // A write to a pipe whose reader has gone (standard error of a closed
    // terminal or log) fails with EPIPE instead of ending the program, so
    // that a quit still saves the play time.
    ::signal(SIGPIPE, SIG_IGN);
    switch (quenby::readCommandLine(argc, argv)) {
        case quenby::StartRequest::ShowHelp:
            return print(quenby::usageText(quenby::settingsFiles(quenby::defaultRegistryRoot())))
                       ? 0
                       : 1;
        case quenby::StartRequest::ShowVersion:
            return print(quenby::versionText()) ? 0 : 1;
        case quenby::StartRequest::Play:
            break;
    }
    // On a Wayland desktop that names no platform, run natively, with X11
    // as the fallback.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY")) {
        ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
    }
    refuseRelativeRuntimeFolder();
    startNoSessionBus();
    std::future<void> fonts = std::async(readFontConfiguration);
    // SDL audio starts while the toolkit does; the soundfont loads after
    // the first frame, only the presets the tunes choose.
    quenby::SoundOpener sound([] {
        return quenby::makeSynthesizer(quenby::tuneProgramsIn(quenby::embeddedResources()));
    });
    // The menu bar is always the window's own; without this the toolkit
    // first asks the session bus for a global menu, which costs start-up
    // milliseconds (and a dbus-launch where there is no session bus).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The desktop groups the window with the launcher of this id.
    QGuiApplication::setDesktopFileName(QUENBY_APP_ID);
    quenby::holdToolkitMessagesWhileStarting();
    QApplication toolkit(argc, argv);
    quenby::toolkitStarted();
    toolkit.setQuitOnLastWindowClosed(false);

    std::optional<quenby::SingleInstance> instance;
    if (auto base = quenby::SingleInstance::basePath(QGuiApplication::platformName())) {
        switch (instance.emplace(*base).claim()) {
            case quenby::SingleInstance::Role::Second:
                std::printf("Quenby Cruise is already running; its window was raised.\n");
                return 0;
            case quenby::SingleInstance::Role::Unanswered:
                quenby::printErrorLine(
                    "Quenby Cruise is already running but does not answer; "
                    "its window could not be raised.");
                return 1;
            case quenby::SingleInstance::Role::First:
            case quenby::SingleInstance::Role::Alone:
                break;
        }
    }

    quenby::setModuleResources(&quenby::embeddedResources());
    // The player's settings on the system registry, for the whole run (an
    // exit() the toolkit makes leaves them in place for the last save).
    quenby::Settings settings(quenby::systemRegistry());
    quenby::Application application(quenby::theSystem(), settings);
    application.useSoundOpener(sound);
    if (instance) instance->onRaiseRequest([&application] { application.raiseWindow(); });
    return application.run();
}
