#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/blend.h"
#include "gfx/surface.h"

namespace quenby {

using PaletteColours = std::array<std::uint32_t, 256>;

// The back buffer the current scene draws into, with the palette table
// through which 8-bit sprite frames are turned into colours when loaded.
class ScreenSurface : public Surface {
public:
    ScreenSurface();

    void setPalette(const PaletteColours& colours);
    int paletteGeneration() const { return paletteGeneration_; }
    std::uint32_t paletteLookup(int index) const { return paletteTable[index & 0xFF]; }

    // Draws a scene: the blits that drawBlits makes here are gathered first.
    // They are left undone when the picture they make is the one the surface
    // holds: the same blits of the same sources in the same state as the
    // last scene drawn, nothing written here since, and opaque sources
    // covering every pixel, so that what was here before that scene did not
    // show through. Returns whether the surface was drawn. The rows it
    // marks changed (SurfacePixels) are those where this scene's blits
    // differ from the last scene's, when the surface held that scene's
    // picture, else those the blits cover.
    template <typename DrawBlits>
    bool drawScene(DrawBlits&& drawBlits) {
        gathered_.clear();
        gathering_ = &gathered_;
        drawBlits();
        gathering_ = nullptr;
        return finishScene();
    }

    // What was just drawn over the last scene's picture (the title's
    // high-score table) stays standing: a next scene equal to the last
    // leaves the surface as it is; one that differs draws over all of it and
    // marks every row.
    void keepOverLastScene();

    PaletteColours paletteTable;

private:
    bool finishScene();
    bool coveredByOpaqueBlits(const std::vector<Blit>& blits);
    void markDifferentBlits(const std::vector<Blit>& before, const std::vector<Blit>& now);

    int paletteGeneration_ = 0;
    std::vector<Blit> gathered_;
    std::vector<Blit> lastScene_;
    bool lastSceneCovered_ = false;
    bool keptOverLastScene_ = false;
    BlendPath lastScenePath_ = BlendPath::Scalar;
    SurfacePixels::Version afterLastScene_;
    // Per row, how far from the left opaque blits reach without a gap.
    std::vector<int> reach_;
};

// The program's one back buffer.
ScreenSurface& screen();

}  // namespace quenby
