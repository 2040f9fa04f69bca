/*
 * Converts between widget pixels and the virtual pixels of a layout scaled by whole numbers, and
 * centres what does not fill the space.
 */
#include "ui/view_layout.h"

#include <algorithm>

namespace quenby {

namespace {
// C++ division rounds toward zero, which would put widget pixels just left of the origin into
// virtual pixel 0. Here -1 by 2 gives -1.
int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
}  // namespace

ViewLayout ViewLayout::windowed(int clientWidth, int clientHeight, int zoom) {
    return {0, 0, std::clamp(zoom, kMinZoom, kMaxZoom), clientWidth, clientHeight};
}

int ViewLayout::fittingScale(int windowWidth, int windowHeight, int contentWidth,
                             int contentHeight) {
    // Empty content would divide by zero below.
    if (contentWidth <= 0 || contentHeight <= 0) return 1;
    return std::max(1, std::min(windowWidth / contentWidth, windowHeight / contentHeight));
}

ViewLayout ViewLayout::fullScreen(int widgetWidth, int widgetHeight, int scale) {
    scale = std::max(1, scale);
    // A width of 1001 at scale 3 holds 333 virtual pixels; the 2 left over put the origin at 1.
    int width = std::max(0, widgetWidth) / scale, height = std::max(0, widgetHeight) / scale;
    return {(widgetWidth - width * scale) / 2, (widgetHeight - height * scale) / 2, scale, width,
            height};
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
