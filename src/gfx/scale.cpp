#include "gfx/scale.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "gfx/blend.h"
#include "gfx/scale_x86.h"

namespace quenby {

namespace {

bool validScale(int dstStride, int srcStride, int width, int height, int factor) {
    return width > 0 && height > 0 && factor >= 1 && srcStride >= width &&
           std::int64_t(dstStride) >= std::int64_t(width) * factor;
}

void widenScalar(std::uint32_t* dst, const std::uint32_t* src, int width, int factor) {
    for (int x = 0; x < width; ++x) {
        for (int k = 0; k < factor; ++k) *dst++ = src[x];
    }
}

void copyRow(std::uint32_t* dst, const std::uint32_t* src, int count) {
    std::memcpy(dst, src, std::size_t(count) * sizeof(std::uint32_t));
}

void noFence() {}

// A path's way of widening a row and of copying it into the destination
// rows. A path whose copies bypass the cache widens into a small row of
// its own and copies that into every row; the others widen into the first
// row and copy it into the rest.
struct ScalePath {
    void (*widen)(std::uint32_t* dst, const std::uint32_t* src, int width, int factor);
    void (*copy)(std::uint32_t* dst, const std::uint32_t* src, int count);
    void (*done)();
    bool streams;
};

ScalePath scalePathOf(BlendPath path) {
#if defined(__x86_64__)
    if (path == BlendPath::Avx2) return {widenRowAvx2, copyRowStreamingAvx2, streamingDone, true};
#endif
#if defined(__x86_64__) || defined(__wasm_simd128__)
    if (path == BlendPath::Sse2) return {widenRowSse2, copyRow, noFence, false};
#endif
    (void)path;
    return {widenScalar, copyRow, noFence, false};
}

}  // namespace

bool scaleWholeScalar(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride,
                      int width, int height, int factor) {
    if (!validScale(dstStride, srcStride, width, height, factor)) return false;
    for (int y = 0; y < height * factor; ++y) {
        const std::uint32_t* from = src + std::ptrdiff_t(y / factor) * srcStride;
        std::uint32_t* to = dst + std::ptrdiff_t(y) * dstStride;
        for (int x = 0; x < width * factor; ++x) to[x] = from[x / factor];
    }
    return true;
}

// Each source row is widened once, then copied into its factor rows.
bool scaleWhole(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride,
                int width, int height, int factor) {
    if (!validScale(dstStride, srcStride, width, height, factor)) return false;
    ScalePath path = scalePathOf(blendPath());
    int rowPixels = width * factor;
    std::vector<std::uint32_t> row(path.streams ? std::size_t(rowPixels) : 0);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* first = dst + std::ptrdiff_t(y) * factor * dstStride;
        std::uint32_t* widened = path.streams ? row.data() : first;
        path.widen(widened, src + std::ptrdiff_t(y) * srcStride, width, factor);
        for (int k = path.streams ? 0 : 1; k < factor; ++k) {
            path.copy(first + std::ptrdiff_t(k) * dstStride, widened, rowPixels);
        }
    }
    path.done();
    return true;
}

}  // namespace quenby
