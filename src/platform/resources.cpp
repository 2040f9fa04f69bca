/*
 * Finds a resource by scanning the table's entries in order, so the first match wins, and keeps
 * one process-wide pointer to the table in use.
 */
#include "platform/resources.h"

#include <cstring>

namespace quenby {

std::optional<std::span<const std::uint8_t>> ResourceTable::find(ResourceType type,
                                                                 const ResourceName& name) const {
    for (const ResourceEntry& entry : entries_) {
        if (entry.type != type) continue;
        // A text finds only entries with a negative id; an entry that has both answers to its id
        // alone.
        bool matches =
            name.isId() ? entry.id == name.id() : entry.id < 0 && name.text() == entry.name;
        if (matches) {
            return std::span<const std::uint8_t>(entry.begin, entry.end);
        }
    }
    return std::nullopt;
}

namespace {
const ResourceTable* installedTable = nullptr;
}

const ResourceTable& moduleResources() {
    static const ResourceTable empty;
    return installedTable ? *installedTable : empty;
}

void setModuleResources(const ResourceTable* table) {
    installedTable = table;
}

}  // namespace quenby
