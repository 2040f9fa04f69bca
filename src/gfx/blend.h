#pragma once

#include <cstdint>

namespace quenby {

struct PixelRun;

// The blend rule of one pixel: alpha 0xFF copies, 0 keeps the destination,
// anything between mixes each colour channel as (D × (256 − a) + S × a) >> 8
// and leaves the destination opaque.
inline std::uint32_t blendPixel(std::uint32_t dst, std::uint32_t src) {
    std::uint32_t a = src >> 24;
    if (a == 0xFF) return src;
    if (a == 0) return dst;
    std::uint32_t inv = 256 - a;
    std::uint32_t rb = (((dst & 0xFF00FF) * inv + (src & 0xFF00FF) * a) >> 8) & 0xFF00FF;
    std::uint32_t g = (((dst & 0x00FF00) * inv + (src & 0x00FF00) * a) >> 8) & 0x00FF00;
    return 0xFF000000 | rb | g;
}

// Blends count source pixels over count destination pixels with blendPixel.
// Chooses the widest vector path the processor offers.
void blendSpan(std::uint32_t* dst, const std::uint32_t* src, int count);

// The portable reference of blendSpan.
void blendSpanScalar(std::uint32_t* dst, const std::uint32_t* src, int count);

// Draws the first `rows` rows of a source `width` pixels wide by its run
// list, each source row onto a destination row `dstStride` pixels after the
// previous one: kind 0 copies, kind 1 skips, kind 2 blends with blendPixel.
// A row ends when its runs reach the width; the list may end early.
void drawRunRows(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int width, int rows,
                 const PixelRun* runs, const PixelRun* end);

// The implementations behind blendSpan and drawRunRows; all give the same
// bits. The widest one the processor runs is chosen on first use.
enum class BlendPath { Scalar, Sse2, Avx2 };

bool blendPathSupported(BlendPath path);
// Makes blendSpan and drawRunRows use path if this processor runs it, and
// says whether it does. Tests and benchmarks compare the paths with it.
bool setBlendPath(BlendPath path);
BlendPath blendPath();
const char* blendPathName(BlendPath path);

}  // namespace quenby
