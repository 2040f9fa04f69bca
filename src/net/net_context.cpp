/*
 * Builds the shared context on the first call, reading the environment just then, and returns that
 * same object, with any transport installed since, to later callers.
 */
#include "net/net_context.h"

namespace quenby {

NetContext& systemNetContext() {
    static NetContext instance{NetSettings::fromEnvironment(),
                               systemRegistry(),
                               systemGuidGenerator(),
                               computerId(),
                               systemInfo(),
                               systemCalendarClock(),
                               systemUrlOpener(),
                               nullptr};
    return instance;
}

}  // namespace quenby
