// Conversion of decoded ".ani" frames into true-colour surfaces.
#include "gfx/data_stream.h"
#include "gfx/indexed_image.h"
#include "gfx/screen_surface.h"
#include "gfx/surface.h"

namespace quenby {

// Colours come from the screen's palette at the moment of the call, so the palette must be set
// before frames are painted. Transparent pixels are skipped and leave the surface as it was there.
void Surface::paintIndexed(const IndexedImage& image, int x, int y) {
    const PaletteColours& table = screen().paletteTable;
    for (int r = 0; r < image.height(); ++r) {
        for (int c = 0; c < image.width(); ++c) {
            std::uint8_t index = image.pixel(c, r);
            if (index != kTransparentIndex && pixels.inBounds(x + c, y + r)) {
                pixels.set(table[index], x + c, y + r);
            }
        }
    }
}

bool Surface::loadFrame(DataStream& stream) {
    IndexedImage frame;
    if (!frame.decode(stream)) return false;
    resize(frame.width(), frame.height());
    paintIndexed(frame, 0, 0);
    scanTransparency();
    return true;
}

bool Surface::loadFrameWithAlpha(DataStream& colourStream, DataStream& alphaStream) {
    loadFrame(colourStream);
    IndexedImage alpha;
    if (!alpha.decode(alphaStream)) return false;
    // An alpha frame of another size than the colour frame is not applied.
    if (alpha.width() != width() || alpha.height() != height()) return false;
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            std::uint32_t p = pixels.get(x, y);
            // The alpha frame's index is used directly as opacity, not looked up in the palette:
            // 128 over 0xFF102030 gives 0x80102030.
            pixels.set(std::uint32_t(alpha.pixel(x, y)) << 24 | (p & 0xFFFFFF), x, y);
        }
    }
    // Any scan made by loadFrame predates the merged alpha, so the final pixels are scanned again.
    scanTransparency();
    resetBox();
    return true;
}

}  // namespace quenby
