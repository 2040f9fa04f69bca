// The desktop program: one window, one main loop. Arguments are ignored.
#include <QApplication>

#include "app/application.h"
#include "app/settings.h"
#include "platform/embedded_resources.h"
#include "platform/sdl/sound_opener.h"
#include "ui/system.h"

int main(int argc, char** argv) {
    // The sound device and the soundfont load while the toolkit starts.
    quenby::SoundOpener sound;
    QApplication toolkit(argc, argv);
    toolkit.setQuitOnLastWindowClosed(false);
    quenby::setModuleResources(&quenby::embeddedResources());
    quenby::Application application(quenby::theSystem(), quenby::settings());
    application.useSoundOpener(sound);
    return application.run();
}
