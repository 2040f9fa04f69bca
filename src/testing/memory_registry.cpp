/*
 * Keeps registry keys as maps in memory. createKey finds or makes the map of a path and wraps it
 * in a handle that shares its ownership, so a write through one handle shows in the others and in
 * values(), and outlasts the handle.
 */
#include "testing/memory_registry.h"

namespace quenby {

namespace {

class MemoryKey : public RegistryKey {
public:
    explicit MemoryKey(std::shared_ptr<MemoryRegistry::Values> values)
        : values_(std::move(values)) {}

    std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) override {
        auto it = values_->find(name);
        // A value larger than maxBytes looks the same as a missing one.
        if (it == values_->end() || it->second.data.size() > maxBytes) return std::nullopt;
        return it->second;
    }

    RegistryWrite update(std::string_view name, const RegistryChange& change) override {
        auto it = values_->find(name);
        // The change sees a copy of the old value, or none; the map is written only after it
        // returns.
        RegistryValue changed =
            change(it == values_->end() ? std::nullopt : std::optional(it->second));
        (*values_)[std::string(name)] = std::move(changed);
        return {};
    }

private:
    std::shared_ptr<MemoryRegistry::Values> values_;
};

}  // namespace

std::unique_ptr<RegistryKey> MemoryRegistry::createKey(std::string_view path) {
    if (refuseKeys) return nullptr;
    auto it = keys_.find(path);
    if (it == keys_.end()) {
        it = keys_.emplace(std::string(path), std::make_shared<Values>()).first;
    }
    return std::make_unique<MemoryKey>(it->second);
}

const MemoryRegistry::Values* MemoryRegistry::values(std::string_view path) const {
    auto it = keys_.find(path);
    return it == keys_.end() ? nullptr : it->second.get();
}

}  // namespace quenby
