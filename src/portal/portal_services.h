#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "portal/portal_config.h"
#include "portal/storage.h"

namespace quenby::portal {

class Accounts;

// What the request handlers reach: the settings, the storage, the accounts
// and the clock (seconds since 1970; tests set their own).
struct PortalServices {
    const PortalConfig& config;
    Storage& storage;
    Accounts& accounts;
    std::function<std::int64_t()> now = [] { return std::int64_t(std::time(nullptr)); };
};

}  // namespace quenby::portal
