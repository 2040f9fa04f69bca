// The desktop program: one window, one main loop. Arguments are ignored.
#include <dlfcn.h>

#include <QApplication>
#include <future>

#include "app/application.h"
#include "app/settings.h"
#include "platform/embedded_resources.h"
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

}  // namespace

int main(int argc, char** argv) {
    std::future<void> fonts = std::async(readFontConfiguration);
    // The sound device and the soundfont load while the toolkit starts.
    quenby::SoundOpener sound;
    // The menu bar is always the window's own; without this the toolkit
    // first asks the session bus for a global menu, which costs start-up
    // milliseconds (and a dbus-launch where there is no session bus).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication toolkit(argc, argv);
    toolkit.setQuitOnLastWindowClosed(false);
    quenby::setModuleResources(&quenby::embeddedResources());
    quenby::Application application(quenby::theSystem(), quenby::settings());
    application.useSoundOpener(sound);
    return application.run();
}
