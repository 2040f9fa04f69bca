#include "gfx/screen_surface.h"

namespace quenby {

ScreenSurface::ScreenSurface() {
    for (int i = 0; i < 256; ++i) paletteTable[i] = 0xFF000000u + std::uint32_t(i) * 0x010101u;
}

void ScreenSurface::setPalette(const PaletteColours& colours) {
    paletteTable = colours;
    ++paletteGeneration_;
}

ScreenSurface& screen() {
    static ScreenSurface instance;
    return instance;
}

}  // namespace quenby
