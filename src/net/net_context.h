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

// The program's context: the settings from the environment, the system
// registry, identity, system information, calendar clock and URL opener.
// Its transport stays null until the program installs one.
NetContext& systemNetContext();

}  // namespace quenby
