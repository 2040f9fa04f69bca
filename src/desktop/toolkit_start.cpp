/*
 * Holds back the toolkit's log messages while it starts. holdToolkitMessagesWhileStarting installs
 * holdMessage, which queues ordinary messages and turns a fatal one into a display error and an
 * exit. toolkitStarted puts the earlier handler back and replays the queue in order, so the two
 * calls belong before and after the toolkit's start.
 */
#include "desktop/toolkit_start.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace quenby {

namespace {

// The context's strings are the toolkit's literals and outlive the start.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler toolkitHandler = nullptr;
std::vector<HeldMessage>& heldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "unset";
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages().push_back(
            {type, context.file, context.line, context.function, context.category, text});
        return;
    }
    std::fprintf(stderr,
                 "%.*s: no display to show the window on (DISPLAY %s, WAYLAND_DISPLAY %s); "
                 "start the game from a desktop session.\n",
                 int(kProgramName.size()), kProgramName.data(), environmentValue("DISPLAY").c_str(),
                 environmentValue("WAYLAND_DISPLAY").c_str());
    std::fflush(stderr);
    // Returning from a fatal message would let Qt abort the program; _Exit ends it here without
    // running static destructors or exit handlers.
    std::_Exit(kNoDisplayExit);
}

}  // namespace

void holdToolkitMessagesWhileStarting() {
    toolkitHandler = qInstallMessageHandler(holdMessage);
}

void toolkitStarted() {
    // Must come before the loop: qt_message_output calls the installed handler, and holdMessage
    // would append to the vector being walked.
    qInstallMessageHandler(toolkitHandler);
    for (const HeldMessage& message : heldMessages()) {
        QMessageLogContext context(message.file, message.line, message.function, message.category);
        qt_message_output(message.type, context, message.text);
    }
    heldMessages().clear();
}

}  // namespace quenby
