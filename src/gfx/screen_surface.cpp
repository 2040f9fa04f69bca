#include "gfx/screen_surface.h"

#include <algorithm>
#include <utility>

namespace quenby {

ScreenSurface::ScreenSurface() {
    pixels.trackChangedRows();
    for (int i = 0; i < 256; ++i) paletteTable[i] = 0xFF000000u + std::uint32_t(i) * 0x010101u;
}

void ScreenSurface::setPalette(const PaletteColours& colours) {
    paletteTable = colours;
    ++paletteGeneration_;
}

bool ScreenSurface::finishScene() {
    bool sameStart =
        lastSceneCovered_ && pixels.version() == afterLastScene_ && blendPath() == lastScenePath_;
    if (sameStart && gathered_ == lastScene_) return false;
    bool underKept = sameStart && keptOverLastScene_;
    keptOverLastScene_ = false;
    auto drawAll = [this] {
        for (const Blit& b : gathered_) blit(*b.source, b.x, b.y);
    };
    if (sameStart && !underKept) {
        // The surface holds the last scene's picture: only where its blits
        // and this scene's differ can a pixel change.
        pixels.writeUnmarked(drawAll);
        markDifferentBlits(lastScene_, gathered_);
    } else {
        drawAll();
        // What stood over the last scene is gone from every row.
        if (underKept) pixels.markRows(0, height() - 1);
    }
    lastSceneCovered_ = coveredByOpaqueBlits(gathered_);
    lastScenePath_ = blendPath();
    afterLastScene_ = pixels.version();
    std::swap(lastScene_, gathered_);
    return true;
}

void ScreenSurface::keepOverLastScene() {
    afterLastScene_ = pixels.version();
    keptOverLastScene_ = true;
}

void ScreenSurface::markDifferentBlits(const std::vector<Blit>& before,
                                       const std::vector<Blit>& now) {
    // A pixel is the result of the blits that cover it, in order. Blits are
    // paired up in order (the common start, the common end, then the rest
    // index by index when both have as many); a pixel that no unpaired or
    // differing blit covers meets the same blits in the same order as
    // before. Where the middles differ in length, all of their blits count.
    std::size_t n = before.size(), m = now.size();
    std::size_t head = 0;
    while (head < n && head < m && before[head] == now[head]) ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == now[m - 1 - tail]) ++tail;
    auto mark = [this](const Blit& b) {
        RowBand rows = rowsCovered(b.y, b.height);
        if (b.x < width() && b.x + b.width > 0) pixels.markRows(rows.first, rows.last);
    };
    bool pairwise = n - tail - head == m - tail - head;
    for (std::size_t i = head; i < n - tail; ++i) {
        if (!pairwise || before[i] != now[i]) mark(before[i]);
    }
    for (std::size_t i = head; i < m - tail; ++i) {
        if (!pairwise || before[i] != now[i]) mark(now[i]);
    }
}

bool ScreenSurface::coveredByOpaqueBlits(const std::vector<Blit>& blits) {
    // An opaque blit copies its source's pixels whatever is below them, so
    // a picture whose every pixel is under one does not depend on what was
    // there before. Spans are joined left to right, which is how the tiles
    // and backgrounds are drawn; a gap left by another order only costs a
    // redraw.
    reach_.assign(std::size_t(height()), 0);
    for (const Blit& b : blits) {
        if (b.hasTransparency) continue;
        ClipResult c = clip(*b.source, b.x, b.y);
        if (c.empty() || c.srcX1 <= c.srcX0) continue;
        int left = b.x + c.srcX0, right = b.x + c.srcX1;
        for (int y = b.y + c.srcY0; y < b.y + c.srcY1; ++y) {
            int& row = reach_[std::size_t(y)];
            if (left <= row) row = std::max(row, right);
        }
    }
    return height() > 0 &&
           std::all_of(reach_.begin(), reach_.end(), [this](int row) { return row >= width(); });
}

ScreenSurface& screen() {
    static ScreenSurface instance;
    return instance;
}

}  // namespace quenby
