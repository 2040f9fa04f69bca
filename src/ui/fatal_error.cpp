/*
 * Passes a last message to the installed handler and then exits, which happens only if the handler
 * returns.
 */
#include "ui/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace quenby {

namespace {

void printMessage(std::string_view text, std::string_view caption) {
    // The views need not end in a zero byte, so their lengths are passed as precisions.
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                 text.data());
}

FatalMessageHandler installedHandler = printMessage;

}  // namespace

void setFatalMessageHandler(FatalMessageHandler handler) {
    // Null brings back the default, so there is a handler to call at any time.
    installedHandler = handler ? handler : printMessage;
}

void endWithFatalMessage(std::string_view text, std::string_view caption) {
    installedHandler(text, caption);
    std::exit(0);
}

}  // namespace quenby
