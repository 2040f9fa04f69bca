#pragma once

#include <array>
#include <cstdint>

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

    PaletteColours paletteTable;

private:
    int paletteGeneration_ = 0;
};

// The program's one back buffer.
ScreenSurface& screen();

}  // namespace quenby
