#pragma once

#include "net/computer_id.h"
#include "net/net_settings.h"
#include "platform/guid.h"
#include "platform/http_transport.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/url_opener.h"

namespace quenby {

// The machine-facing parts the online services run on, gathered so that the
// program passes the real ones and tests pass doubles.
struct NetContext {
    NetSettings settings;
    Registry& registry;
    GuidGenerator& guids;
    ComputerId& computerId;
    SystemInfo& system;
    CalendarClock& calendar;
    UrlOpener& urls;
    // Null: no HTTP library, every request fails with result -1.
    HttpTransport* transport = nullptr;
};

// A context on the system's parts: the settings from the environment (read
// now), the system registry, identity, system information, calendar clock
// and URL opener, and the transport given.
NetContext systemNetContext(HttpTransport* transport);

}  // namespace quenby
