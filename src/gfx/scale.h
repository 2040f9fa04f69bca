#pragma once

#include <cstdint>

namespace quenby {

// Nearest-neighbour scaling by a whole factor: every source pixel becomes a
// factor × factor block of itself. The picture is width × height pixels,
// srcStride pixels from one row to the next; dst receives width·factor ×
// height·factor pixels, dstStride pixels from row to row. False, with
// nothing written, when a size is not positive, the factor is below 1 or a
// stride is shorter than its row.
//
// Uses the vector path that setBlendPath chose; every path gives the bits
// of scaleWholeScalar.
bool scaleWhole(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride,
                int width, int height, int factor);

// The portable reference of scaleWhole, one destination pixel at a time.
bool scaleWholeScalar(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride,
                      int width, int height, int factor);

}  // namespace quenby
