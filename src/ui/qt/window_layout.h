#pragma once

#include <QRect>
#include <QSize>

#include "ui/view_layout.h"

class QWidget;

namespace quenby {

// Where the picture stands in the client area's widget: the layout (origin
// and scale) and the picture's offset in the layout's virtual pixels.
struct PicturePlace {
    ViewLayout layout;
    int imageX = 0;
    int imageY = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // The scale the offsets were last worked out for.
    int placedScale = 0;

    // The picture's rectangle in the widget.
    QRect pictureRect() const;
    // The layout for the client area: the windowed one at the zoom, or the
    // full-screen one for a widget of that size at the zoom (the full-screen
    // scale), with the picture centred beside the button column. True when
    // the offsets or the scale changed.
    bool update(bool fullScreen, QSize widget, QSize client, int zoom, int barWidth, QSize picture);
};

// The windowed window's zoom and the sizes that follow from it. The window
// is resized only in whole zoom steps: its size hints give the zoom-1 size
// as the minimum and the resize step, four times it as the maximum, and a
// size the window manager gives anyway takes the zoom that fits it.
class WindowZoom {
public:
    int zoom() const { return zoom_; }
    // Clamped to 1..4; 0 before the window is made means "the fitting zoom".
    void set(int factor, bool created);
    bool chosen() const { return zoom_ != 0; }

    // The largest zoom whose window fits in the available area of the
    // screen.
    static int fittingZoom(QSize available, QSize windowAtOne);
    // A window of that size fits in the available area.
    static bool fits(QSize window, QSize available) {
        return window.width() <= available.width() && window.height() <= available.height();
    }
    // The zoom of a window size: the largest whole step of windowAtOne that
    // fits in it, at least 1 and at most 4.
    static int zoomForSize(QSize size, QSize windowAtOne);

    // The size hints of windowed mode, and the size of the zoom.
    void applyWindowedSize(QWidget& window, QSize windowAtOne) const;
    // No size hints, for full screen.
    static void liftSizeLimits(QWidget& window);

private:
    int zoom_ = 1;
};

}  // namespace quenby
