#include "gfx/blend.h"

namespace quenby {

void blendSpanScalar(std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) dst[i] = blendPixel(dst[i], src[i]);
}

void blendSpan(std::uint32_t* dst, const std::uint32_t* src, int count) {
    blendSpanScalar(dst, src, count);
}

}  // namespace quenby
