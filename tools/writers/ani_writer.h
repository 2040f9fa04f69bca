#pragma once

#include <cstdint>
#include <vector>

namespace quenby {

// One 8-bit frame to encode: width × height palette indices, row by row.
struct AniFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
};

// Encodes one frame: the "hgf/rle" tag, the size, the escape byte chosen to
// make the frame smallest, and literals or runs, whichever is shorter.
std::vector<std::uint8_t> encodeAniFrame(const AniFrame& frame);

// A whole ".ani" file: the frame count, then every frame.
std::vector<std::uint8_t> writeAni(const std::vector<AniFrame>& frames);

}  // namespace quenby
