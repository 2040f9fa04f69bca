#pragma once

namespace quenby {

// Where the client area of the windowed layout (or of a 640 × 480 display
// in full screen) lands in the toolkit's widget: an origin and a whole
// scale factor. Positions in the layout are "virtual" pixels.
struct ViewLayout {
    // The client area of a 646 × 486 frame on a 640 × 480 display, once the
    // caption, the menu bar and the borders are taken off.
    static constexpr int kFullScreenWidth = 640;
    static constexpr int kFullScreenHeight = 442;
    // The whole-number zooms of the windowed picture.
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 4;

    int originX = 0;
    int originY = 0;
    int scale = 1;
    int virtualWidth = 0;
    int virtualHeight = 0;

    // The client area at the zoom (1 is 1:1) at the widget's top-left corner.
    static ViewLayout windowed(int clientWidth, int clientHeight, int zoom = 1);
    // The 640 × 442 area scaled by the largest whole factor that fits the
    // widget (at least 1) and centred in it.
    static ViewLayout fullScreen(int widgetWidth, int widgetHeight);

    // Virtual pixel under a widget pixel (rounding toward minus infinity).
    int toVirtualX(int widgetX) const;
    int toVirtualY(int widgetY) const;
    int toWidgetX(int virtualX) const { return originX + virtualX * scale; }
    int toWidgetY(int virtualY) const { return originY + virtualY * scale; }
};

// Where a picture of the given size is centred in a client extent, rounding
// toward zero: (client − picture) ÷ 2.
int centredOffset(int clientExtent, int pictureExtent);

}  // namespace quenby
