/*
 * Bundles the system's shared services by reference with freshly read settings; the transport is
 * only pointed at, so it must outlive the context.
 */
#include "net/net_context.h"

namespace quenby {

NetContext systemNetContext(HttpTransport* transport) {
    return NetContext{NetSettings::fromEnvironment(),
                      systemRegistry(),
                      systemGuidGenerator(),
                      computerId(),
                      systemInfo(),
                      systemCalendarClock(),
                      systemUrlOpener(),
                      transport};
}

}  // namespace quenby
