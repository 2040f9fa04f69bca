/*
 * Routes blendSpan and drawRunRows through a table of function pointers to scalar, SSE2 or AVX2
 * code. One atomic index picks the row: the first call settles it from what the build and the
 * processor offer, and setBlendPath can replace it. The scalar functions work pixel by pixel with
 * blendPixel and also fill the rows a build lacks.
 */
#include "gfx/blend.h"

#include <atomic>
#include <cstring>

#include "gfx/blend_runs.h"
#include "gfx/blend_x86.h"

namespace quenby {

void blendSpanScalar(std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) dst[i] = blendPixel(dst[i], src[i]);
}

namespace {

struct ScalarOps {
    static void copy(std::uint32_t* d, const std::uint32_t* s, int n) {
        // A negative n would turn into a huge size_t, so only positive lengths reach memcpy.
        if (n > 0) std::memcpy(d, s, size_t(n) * sizeof(std::uint32_t));
    }
    // The room argument goes unused: this path touches no pixel past n.
    static void blend(std::uint32_t* d, const std::uint32_t* s, int n, int) {
        blendSpanScalar(d, s, n);
    }
};

void drawRunRowsScalar(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width,
                       int rows, const PixelRun* runs, const PixelRun* end) {
    walkRuns<ScalarOps>(dst, dstStride, src, width, rows, runs, end);
}

struct PathFunctions {
    void (*span)(std::uint32_t*, const std::uint32_t*, int);
    void (*rows)(std::uint32_t*, int, const std::uint32_t*, int, int, const PixelRun*,
                 const PixelRun*);
};

// Indexed by BlendPath; a path this build lacks falls back to the scalar one.
constexpr PathFunctions kPaths[] = {
    {blendSpanScalar, drawRunRowsScalar},
#if defined(QUENBY_SSE2_PATHS)
    {blendSpanSse2, drawRunRowsSse2},
#else
    {blendSpanScalar, drawRunRowsScalar},
#endif
#if defined(__x86_64__)
    {blendSpanAvx2, drawRunRowsAvx2},
#else
    {blendSpanScalar, drawRunRowsScalar},
#endif
};

BlendPath bestPath() {
#if defined(__x86_64__)
    return cpuHasAvx2() ? BlendPath::Avx2 : BlendPath::Sse2;
#elif defined(QUENBY_SSE2_PATHS)
    return BlendPath::Sse2;
#else
    return BlendPath::Scalar;
#endif
}

// The path in use, or −1 until the first call settles it; so no order of
// static initialisation matters.
std::atomic<int> activePath{-1};

int currentPath() {
    // Relaxed order is enough: the index publishes no other data, and kPaths is constant.
    int path = activePath.load(std::memory_order_relaxed);
    if (path < 0) {
        path = int(bestPath());
        activePath.store(path, std::memory_order_relaxed);
    }
    return path;
}

}  // namespace

void blendSpan(std::uint32_t* dst, const std::uint32_t* src, int count) {
    kPaths[currentPath()].span(dst, src, count);
}

void drawRunRows(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width, int rows,
                 const PixelRun* runs, const PixelRun* end) {
    kPaths[currentPath()].rows(dst, dstStride, src, width, rows, runs, end);
}

// The cases follow the same build switches as kPaths, so a row filled with scalar code counts as
// unsupported, even though calling through it would work.
bool blendPathSupported(BlendPath path) {
    switch (path) {
        case BlendPath::Scalar:
            return true;
#if defined(QUENBY_SSE2_PATHS)
        case BlendPath::Sse2:
            return true;
#endif
#if defined(__x86_64__)
        case BlendPath::Avx2:
            return cpuHasAvx2();
#endif
        default:
            return false;
    }
}

bool setBlendPath(BlendPath path) {
    // A refusal leaves the path in use as it was.
    if (!blendPathSupported(path)) return false;
    activePath.store(int(path), std::memory_order_relaxed);
    return true;
}

BlendPath blendPath() {
    // Settles the path if nothing has used it yet, so the −1 marker never gets out.
    return BlendPath(currentPath());
}

const char* blendPathName(BlendPath path) {
    switch (path) {
        case BlendPath::Sse2:
            return "sse2";
        case BlendPath::Avx2:
            return "avx2";
        default:
            return "scalar";
    }
}

}  // namespace quenby
