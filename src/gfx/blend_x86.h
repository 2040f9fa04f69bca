#pragma once

// The vector paths behind blendSpan and drawRunRows. SSE2 is the x86-64
// baseline; the browser build runs the same SSE2 code on WebAssembly SIMD
// through emscripten's SSE2 headers. The AVX2 functions (x86-64 only) are
// compiled for that extension alone and only called when cpuHasAvx2().
#if defined(__x86_64__) || defined(__wasm_simd128__)
#define QUENBY_SSE2_PATHS 1

#include <cstdint>

namespace quenby {

struct PixelRun;

void blendSpanSse2(std::uint32_t* dst, const std::uint32_t* src, int count);
void drawRunRowsSse2(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                     int rows, const PixelRun* runs, const PixelRun* end);

#if defined(__x86_64__)
void blendSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, int count);
void drawRunRowsAvx2(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                     int rows, const PixelRun* runs, const PixelRun* end);

bool cpuHasAvx2();
#endif

}  // namespace quenby

#endif
