#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quenby {

// A RIFF "PAL " file with one "data" chunk (version 0x0300, 256 entries of
// red, green, blue, flags 0) from 0x??RRGGBB colours.
std::vector<std::uint8_t> writePalette(const std::array<std::uint32_t, 256>& colours);

}  // namespace quenby
