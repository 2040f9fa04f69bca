#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quenby {

// A registry in memory for tests. Keys opened twice share their values;
// refuseKeys makes every createKey fail, as for a user who may not create
// keys.
class MemoryRegistry : public Registry {
public:
    using Values = std::map<std::string, RegistryValue, std::less<>>;

    std::unique_ptr<RegistryKey> createKey(std::string_view path) override;

    // The values of a key, or null when it was never created.
    const Values* values(std::string_view path) const;

    bool refuseKeys = false;

private:
    std::map<std::string, std::shared_ptr<Values>, std::less<>> keys_;
};

}  // namespace quenby
