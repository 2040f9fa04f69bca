// The desktop program: one window, one main loop. Arguments are ignored.
#include <QApplication>

#include "app/application.h"
#include "app/settings.h"
#include "platform/embedded_resources.h"
#include "ui/system.h"

int main(int argc, char** argv) {
    QApplication toolkit(argc, argv);
    toolkit.setQuitOnLastWindowClosed(false);
    quenby::setModuleResources(&quenby::embeddedResources());
    quenby::Application application(quenby::theSystem(), quenby::settings());
    return application.run();
}
