// Vector forms of blendPixel. Each pixel gets a weight w: a for a blended
// pixel, 256 for alpha 0xFF and 0 for alpha 0. One interpolation
// (D × (256 − w) + S × w) >> 8 on all four bytes then copies the source
// (w = 256), keeps the destination (w = 0) or blends; blended pixels finally
// get alpha 0xFF. The sum is taken as D × 256 + (S − D) × w in 16-bit lanes:
// the product may wrap, but the exact sum lies in 0 … 65280, so the wrapped
// sum is exact.
#include "gfx/blend_x86.h"

#if defined(QUENBY_SSE2_PATHS)

#if defined(__x86_64__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include "gfx/blend.h"
#include "gfx/blend_runs.h"

namespace quenby {
namespace {

// Lane i of the 4 or 8 lanes loaded at kLeadingLanes + 8 − n is all ones
// for i < n, zero for the others.
alignas(64) constexpr std::int32_t kLeadingLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                        0,  0,  0,  0,  0,  0,  0,  0};

inline __m128i load4(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store4(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

inline __m128i blend4(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_srli_epi32(s, 24);
    __m128i w = _mm_sub_epi32(a, _mm_cmpeq_epi32(a, _mm_set1_epi32(0xFF)));
    w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    __m128i wLo = _mm_unpacklo_epi32(w, w), wHi = _mm_unpackhi_epi32(w, w);
    __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    __m128i lo =
        _mm_add_epi16(_mm_slli_epi16(dLo, 8), _mm_mullo_epi16(_mm_sub_epi16(sLo, dLo), wLo));
    __m128i hi =
        _mm_add_epi16(_mm_slli_epi16(dHi, 8), _mm_mullo_epi16(_mm_sub_epi16(sHi, dHi), wHi));
    __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi32(a, zero), _mm_set1_epi32(int(0xFF000000)));
    return _mm_or_si128(mixed, opaque);
}

// Copies n pixels four at a time, the last block overlapping the one before;
// fewer than four one by one.
inline void copySse2(std::uint32_t* d, const std::uint32_t* s, int n) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) d[i] = s[i];
        return;
    }
    for (int i = 0; i < n - 4; i += 4) store4(d + i, load4(s + i));
    store4(d + n - 4, load4(s + n - 4));
}

inline void blendSse2(std::uint32_t* d, const std::uint32_t* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) store4(d + i, blend4(load4(d + i), load4(s + i)));
    for (; i < n; ++i) d[i] = blendPixel(d[i], s[i]);
}

// A run of 1 to 4 pixels as one 4-pixel block whose source lanes past the
// run are cleared: alpha 0 leaves those destination pixels as they were.
inline void blendBlock4(std::uint32_t* d, const std::uint32_t* s, int n) {
    __m128i lanes = load4(kLeadingLanes + 8 - n);
    store4(d, blend4(load4(d), _mm_and_si128(load4(s), lanes)));
}

struct Sse2Ops {
    static void copy(std::uint32_t* d, const std::uint32_t* s, int n) { copySse2(d, s, n); }
    static void blend(std::uint32_t* d, const std::uint32_t* s, int n, int room) {
        if (unsigned(n - 1) < 4 && room >= 4) {
            blendBlock4(d, s, n);
        } else {
            blendSse2(d, s, n);
        }
    }
};

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline __m256i load8(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
[[gnu::target("avx2")]] inline void store8(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

[[gnu::target("avx2")]] inline __m256i blend8(__m256i d, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = _mm256_srli_epi32(s, 24);
    __m256i w = _mm256_sub_epi32(a, _mm256_cmpeq_epi32(a, _mm256_set1_epi32(0xFF)));
    w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    // The unpacks work inside each 128-bit half, on pixels and weights alike.
    __m256i wLo = _mm256_unpacklo_epi32(w, w), wHi = _mm256_unpackhi_epi32(w, w);
    __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    __m256i lo = _mm256_add_epi16(_mm256_slli_epi16(dLo, 8),
                                  _mm256_mullo_epi16(_mm256_sub_epi16(sLo, dLo), wLo));
    __m256i hi = _mm256_add_epi16(_mm256_slli_epi16(dHi, 8),
                                  _mm256_mullo_epi16(_mm256_sub_epi16(sHi, dHi), wHi));
    __m256i mixed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    __m256i opaque =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), _mm256_set1_epi32(int(0xFF000000)));
    return _mm256_or_si256(mixed, opaque);
}

[[gnu::target("avx2")]] inline void blendAvx2(std::uint32_t* d, const std::uint32_t* s, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) store8(d + i, blend8(load8(d + i), load8(s + i)));
    blendSse2(d + i, s + i, n - i);
}

// As blendBlock4, for 1 to 8 pixels.
[[gnu::target("avx2")]] inline void blendBlock8(std::uint32_t* d, const std::uint32_t* s, int n) {
    __m256i lanes = load8(kLeadingLanes + 8 - n);
    store8(d, blend8(load8(d), _mm256_and_si256(load8(s), lanes)));
}

[[gnu::target("avx2")]] inline void copyAvx2(std::uint32_t* d, const std::uint32_t* s, int n) {
    if (n < 8) {
        copySse2(d, s, n);
        return;
    }
    for (int i = 0; i < n - 8; i += 8) store8(d + i, load8(s + i));
    store8(d + n - 8, load8(s + n - 8));
}

struct Avx2Ops {
    [[gnu::target("avx2")]] static void copy(std::uint32_t* d, const std::uint32_t* s, int n) {
        copyAvx2(d, s, n);
    }
    [[gnu::target("avx2")]] static void blend(std::uint32_t* d, const std::uint32_t* s, int n,
                                              int room) {
        if (unsigned(n - 1) < 8 && room >= 8) {
            blendBlock8(d, s, n);
        } else if (unsigned(n - 1) < 4 && room >= 4) {
            blendBlock4(d, s, n);
        } else {
            blendAvx2(d, s, n);
        }
    }
};
#endif

}  // namespace

void blendSpanSse2(std::uint32_t* dst, const std::uint32_t* src, int count) {
    blendSse2(dst, src, count);
}

void drawRunRowsSse2(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                     int rows, const PixelRun* runs, const PixelRun* end) {
    walkRuns<Sse2Ops>(dst, dstStride, src, width, rows, runs, end);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void blendSpanAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                           int count) {
    blendAvx2(dst, src, count);
}

[[gnu::target("avx2")]] void drawRunRowsAvx2(std::uint32_t* dst, int dstStride,
                                             const std::uint32_t* src, int width, int rows,
                                             const PixelRun* runs, const PixelRun* end) {
    walkRuns<Avx2Ops>(dst, dstStride, src, width, rows, runs, end);
}

bool cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace quenby

#endif
