#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/guid.h"

namespace quenby {

// A test double: hands out the given GUIDs in turn (none once they run out)
// and counts the calls.
class FixedGuidGenerator : public GuidGenerator {
public:
    explicit FixedGuidGenerator(std::vector<Guid> guids) : guids_(std::move(guids)) {}

    std::optional<Guid> newGuid() override;
    std::size_t calls() const { return calls_; }

private:
    std::vector<Guid> guids_;
    std::size_t calls_ = 0;
};

}  // namespace quenby
