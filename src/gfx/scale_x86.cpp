// Vector row wideners: a block of source pixels is loaded once and each
// output block of the same width is one shuffle of it, lane i of output
// block m taking source lane (lanes · m + i) ÷ factor. SSE2 has only
// shuffles with fixed lanes, so its factors are template arguments (the
// factors of a full screen, 1 to 8; others go one pixel at a time); AVX2
// permutes by a lane vector and takes any factor.
#include "gfx/scale_x86.h"

#if defined(__x86_64__) || defined(__wasm_simd128__)

#if defined(__x86_64__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <utility>

namespace quenby {
namespace {

void widenTail(std::uint32_t* dst, const std::uint32_t* src, int count, int factor) {
    for (int x = 0; x < count; ++x) {
        for (int k = 0; k < factor; ++k) *dst++ = src[x];
    }
}

template <int Factor, int Block>
constexpr int shuffleOf() {
    return (4 * Block + 0) / Factor | ((4 * Block + 1) / Factor) << 2 |
           ((4 * Block + 2) / Factor) << 4 | ((4 * Block + 3) / Factor) << 6;
}

// Output block Block of Factor; a function of its own, as emscripten's
// _mm_shuffle_epi32 is a macro that cannot stand in a fold expression.
template <int Factor, int Block>
inline void widenBlock(std::uint32_t* dst, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * Block),
                     _mm_shuffle_epi32(pixels, (shuffleOf<Factor, Block>())));
}

template <int Factor, std::size_t... Block>
inline void widenFour(std::uint32_t* dst, __m128i pixels, std::index_sequence<Block...>) {
    (widenBlock<Factor, int(Block)>(dst, pixels), ...);
}

template <int Factor>
void widenSse2(std::uint32_t* dst, const std::uint32_t* src, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        widenFour<Factor>(dst + x * Factor, pixels, std::make_index_sequence<Factor>());
    }
    widenTail(dst + x * Factor, src + x, width - x, Factor);
}

}  // namespace

void widenRowSse2(std::uint32_t* dst, const std::uint32_t* src, int width, int factor) {
    switch (factor) {
        case 1:
            std::memcpy(dst, src, std::size_t(width) * sizeof(std::uint32_t));
            break;
        case 2:
            widenSse2<2>(dst, src, width);
            break;
        case 3:
            widenSse2<3>(dst, src, width);
            break;
        case 4:
            widenSse2<4>(dst, src, width);
            break;
        case 5:
            widenSse2<5>(dst, src, width);
            break;
        case 6:
            widenSse2<6>(dst, src, width);
            break;
        case 7:
            widenSse2<7>(dst, src, width);
            break;
        case 8:
            widenSse2<8>(dst, src, width);
            break;
        default:
            widenTail(dst, src, width, factor);
            break;
    }
}

#if defined(__x86_64__)
// Factors past this take the one-pixel path on AVX2 too; a full screen
// needs far less.
constexpr int kMaxVectorFactor = 16;

[[gnu::target("avx2")]] void widenRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int width,
                                          int factor) {
    if (factor == 1) {
        std::memcpy(dst, src, std::size_t(width) * sizeof(std::uint32_t));
        return;
    }
    if (factor > kMaxVectorFactor) {
        widenTail(dst, src, width, factor);
        return;
    }
    __m256i lanes[kMaxVectorFactor];
    for (int m = 0; m < factor; ++m) {
        alignas(32) std::int32_t index[8];
        for (int i = 0; i < 8; ++i) index[i] = (8 * m + i) / factor;
        lanes[m] = _mm256_load_si256(reinterpret_cast<const __m256i*>(index));
    }
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        std::uint32_t* out = dst + x * factor;
        for (int m = 0; m < factor; ++m) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * m),
                                _mm256_permutevar8x32_epi32(pixels, lanes[m]));
        }
    }
    widenTail(dst + x * factor, src + x, width - x, factor);
}

[[gnu::target("avx2")]] void copyRowStreamingAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                                  int count) {
    // Pixels up to the first 32-byte boundary of dst, then whole blocks.
    int head = int((32 - (reinterpret_cast<std::uintptr_t>(dst) & 31)) & 31) / 4;
    int i = 0;
    for (; i < head && i < count; ++i) dst[i] = src[i];
    for (; i + 8 <= count; i += 8) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    }
    for (; i < count; ++i) dst[i] = src[i];
}

void streamingDone() {
    _mm_sfence();
}
#endif

}  // namespace quenby

#endif
