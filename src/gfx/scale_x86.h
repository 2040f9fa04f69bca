#pragma once

// The vector row wideners behind scaleWhole: each writes every one of width
// source pixels factor times in a row. SSE2 is the x86-64 baseline (and
// runs on WebAssembly SIMD in the browser build); the AVX2 one is compiled
// for that extension alone and only called when the processor has it.
#if defined(__x86_64__) || defined(__wasm_simd128__)

#include <cstdint>

namespace quenby {

void widenRowSse2(std::uint32_t* dst, const std::uint32_t* src, int width, int factor);
#if defined(__x86_64__)
void widenRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int width, int factor);
// Copies count pixels with stores that bypass the cache: a scaled picture
// is far larger than the caches and is read next by someone else (the
// display server), so caching it only evicts what we use. The caller ends
// the copies with streamingDone.
void copyRowStreamingAvx2(std::uint32_t* dst, const std::uint32_t* src, int count);
void streamingDone();
#endif

}  // namespace quenby

#endif
