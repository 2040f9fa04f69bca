/*
 * Works out the origin and whole scale at which the client area sits in the widget, and maps
 * widget pixels back to virtual ones.
 */
#include "ui/view_layout.h"

#include <algorithm>

namespace quenby {

namespace {
// Plain division would turn -1 / 2 into 0 and put a pixel left of the origin into column 0; this
// gives -1.
int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
}  // namespace

ViewLayout ViewLayout::windowed(int clientWidth, int clientHeight, int zoom) {
    return {0, 0, std::clamp(zoom, kMinZoom, kMaxZoom), clientWidth, clientHeight};
}

ViewLayout ViewLayout::fullScreen(int widgetWidth, int widgetHeight) {
    // A 1920 × 1080 widget gives min(3, 2) = 2 and the origin (320, 98). A widget smaller than the
    // area keeps scale 1 and may get a negative origin.
    int scale =
        std::max(1, std::min(widgetWidth / kFullScreenWidth, widgetHeight / kFullScreenHeight));
    return {(widgetWidth - kFullScreenWidth * scale) / 2,
            (widgetHeight - kFullScreenHeight * scale) / 2, scale, kFullScreenWidth,
            kFullScreenHeight};
}

int ViewLayout::toVirtualX(int widgetX) const {
    return floorDiv(widgetX - originX, scale);
}
int ViewLayout::toVirtualY(int widgetY) const {
    return floorDiv(widgetY - originY, scale);
}

int centredOffset(int clientExtent, int pictureExtent) {
    return (clientExtent - pictureExtent) / 2;
}

}  // namespace quenby
