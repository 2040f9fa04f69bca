#pragma once

#include <cstdint>

#include "gfx/surface.h"

namespace quenby {

// The run-list walk shared by every path of drawRunRows. Ops supplies
// copy (dst, src, n) and blend (dst, src, n, room), where room is how many
// pixels the source row still holds from dst on, n included: a vector path
// may read and rewrite that many pixels as long as it writes the ones past
// n back unchanged (nothing else touches the surfaces while a draw runs).
template <typename Ops>
[[gnu::always_inline]] inline void walkRuns(std::uint32_t* d, int dstStride, const std::uint32_t* s,
                                            int width, int rows, const PixelRun* run,
                                            const PixelRun* end) {
    if (rows <= 0 || width <= 0) return;
    int column = 0;
    for (; run != end; ++run) {
        int length = run->length;
        if (run->kind == kRunOpaque) {
            Ops::copy(d + column, s + column, length);
        } else if (run->kind == kRunBlended) {
            Ops::blend(d + column, s + column, length, width - column);
        }
        column += length;
        if (column >= width) {
            if (--rows == 0) return;
            column = 0;
            s += width;
            d += dstStride;
        }
    }
}

}  // namespace quenby
