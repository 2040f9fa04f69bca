#include "gfx/screen_surface.h"

#include <algorithm>
#include <utility>

namespace quenby {

ScreenSurface::ScreenSurface() {
    for (int i = 0; i < 256; ++i) paletteTable[i] = 0xFF000000u + std::uint32_t(i) * 0x010101u;
}

void ScreenSurface::setPalette(const PaletteColours& colours) {
    paletteTable = colours;
    ++paletteGeneration_;
}

bool ScreenSurface::finishScene() {
    bool unchanged = lastSceneCovered_ && pixels.version() == afterLastScene_ &&
                     blendPath() == lastScenePath_ && gathered_ == lastScene_;
    if (unchanged) return false;
    for (const Blit& b : gathered_) blit(*b.source, b.x, b.y);
    lastSceneCovered_ = coveredByOpaqueBlits(gathered_);
    lastScenePath_ = blendPath();
    afterLastScene_ = pixels.version();
    std::swap(lastScene_, gathered_);
    return true;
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
