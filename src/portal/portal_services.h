#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "portal/board_cache.h"
#include "portal/portal_config.h"
#include "portal/storage.h"

namespace quenby::portal {

class Accounts;
class ServerMetrics;

// What the request handlers reach: the settings, the storage, the accounts
// and the clock (seconds since 1970; tests set their own).
struct PortalServices {
    const PortalConfig& config;
    Storage& storage;
    Accounts& accounts;
    std::function<std::int64_t()> now = [] { return std::int64_t(std::time(nullptr)); };
    // The server's counters, for /metrics; none outside a running server.
    const ServerMetrics* metrics = nullptr;
    // The tops of the boards as read a moment ago.
    std::shared_ptr<BoardCache> boards = std::make_shared<BoardCache>();
    // Told when a replay was stored for its proof; nothing outside a
    // running server.
    std::function<void()> replayStored = [] {};
};

}  // namespace quenby::portal
