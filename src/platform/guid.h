#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quenby {

// 16 bytes with the layout of a GUID: a 32-bit number, two 16-bit numbers
// (all little-endian) and eight single bytes.
using Guid = std::array<std::uint8_t, 16>;

// Makes new GUIDs.
class GuidGenerator {
public:
    virtual ~GuidGenerator() = default;

    // A new GUID; none when the generator failed.
    virtual std::optional<Guid> newGuid() = 0;
};

// Random GUIDs from the kernel's random source (getrandom), with the
// version-4 and variant bits set.
class RandomGuidGenerator : public GuidGenerator {
public:
    std::optional<Guid> newGuid() override;
};

// Sets the version-4 (random) bits: the high nibble of the third number's
// high byte and the two top bits of the first single byte.
void markRandomGuid(Guid& guid);

// The program's generator.
GuidGenerator& systemGuidGenerator();

}  // namespace quenby
