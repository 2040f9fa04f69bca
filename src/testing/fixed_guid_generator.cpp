/*
 * The call count doubles as the index and keeps growing after the GUIDs run out.
 */
#include "testing/fixed_guid_generator.h"

namespace quenby {

std::optional<Guid> FixedGuidGenerator::newGuid() {
    std::size_t index = calls_++;
    if (index >= guids_.size()) return std::nullopt;
    return guids_[index];
}

}  // namespace quenby
