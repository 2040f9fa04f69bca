#pragma once

// The x86-64 paths behind blendSpan and drawRunRows. SSE2 is the
// architecture's baseline; the AVX2 functions are compiled for that
// extension alone and only called when cpuHasAvx2().
#if defined(__x86_64__)

#include <cstdint>

namespace quenby {

struct PixelRun;

void blendSpanSse2(std::uint32_t* dst, const std::uint32_t* src, int count);
void drawRunRowsSse2(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                     int rows, const PixelRun* runs, const PixelRun* end);

void blendSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, int count);
void drawRunRowsAvx2(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                     int rows, const PixelRun* runs, const PixelRun* end);

bool cpuHasAvx2();

}  // namespace quenby

#endif
