#pragma once

namespace quenby {

// Where the client area of the windowed layout (or the whole screen in full
// screen) lands in the toolkit's widget: an origin and a whole scale factor.
// Positions in the layout are "virtual" pixels.
struct ViewLayout {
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
    // The largest whole factor (at least 1) by which content of that size
    // fits in a window of that size.
    static int fittingScale(int windowWidth, int windowHeight, int contentWidth, int contentHeight);
    // The widget at the scale: its virtual area is as many whole virtual
    // pixels as it holds, centred in it.
    static ViewLayout fullScreen(int widgetWidth, int widgetHeight, int scale);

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
