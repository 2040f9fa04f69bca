/*
 * Works out where the picture stands in the client area and which whole-number zoom the window
 * has. PicturePlace turns sizes into a layout and centred offsets, from which pictureRect derives
 * widget coordinates. WindowZoom holds the zoom and turns it into size hints, or finds the zoom
 * for a given size.
 */
#include "ui/qt/window_layout.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quenby {

QRect PicturePlace::pictureRect() const {
    return QRect(layout.toWidgetX(imageX), layout.toWidgetY(imageY), pictureWidth * layout.scale,
                 pictureHeight * layout.scale);
}

bool PicturePlace::update(bool fullScreen, QSize widget, QSize client, int zoom, int barWidth,
                          QSize picture) {
    layout = fullScreen ? ViewLayout::fullScreen(widget.width(), widget.height(), zoom)
                        : ViewLayout::windowed(client.width(), client.height(), zoom);
    pictureWidth = picture.width();
    pictureHeight = picture.height();
    // The button column's width comes off first, so the picture is centred in what remains.
    int x = centredOffset(layout.virtualWidth - barWidth, picture.width());
    int y = centredOffset(layout.virtualHeight, picture.height());
    // The layout and picture size are already stored here, even when the answer is false.
    if (x == imageX && y == imageY && layout.scale == placedScale) return false;
    imageX = x;
    imageY = y;
    placedScale = layout.scale;
    return true;
}

// Once the window is created 0 is clamped to 1, like any other factor below the range.
void WindowZoom::set(int factor, bool created) {
    zoom_ = factor == 0 && !created
                ? 0
                : std::clamp(factor, ViewLayout::kMinZoom, ViewLayout::kMaxZoom);
}

int WindowZoom::fittingZoom(QSize available, QSize windowAtOne) {
    // Stays the answer even when no zoom fits.
    int best = ViewLayout::kMinZoom;
    for (int zoom = ViewLayout::kMinZoom; zoom <= ViewLayout::kMaxZoom; ++zoom) {
        if (fits(windowAtOne * zoom, available)) best = zoom;
    }
    return best;
}

int WindowZoom::zoomForSize(QSize size, QSize windowAtOne) {
    // Guards the divisions below. With 640×480 at zoom 1, a 2000×1000 window gives 3 across and 2
    // down, hence 2.
    if (windowAtOne.width() <= 0 || windowAtOne.height() <= 0) return ViewLayout::kMinZoom;
    int across = size.width() / windowAtOne.width();
    int down = size.height() / windowAtOne.height();
    return std::clamp(std::min(across, down), ViewLayout::kMinZoom, ViewLayout::kMaxZoom);
}

void WindowZoom::applyWindowedSize(QWidget& window, QSize windowAtOne) const {
    window.setMinimumSize(windowAtOne);
    window.setMaximumSize(windowAtOne * ViewLayout::kMaxZoom);
    window.setSizeIncrement(windowAtOne);
    // Steps count from zero, so stepped sizes are whole multiples of windowAtOne.
    window.setBaseSize(0, 0);
    // The widget passes a changed increment on only; the window manager must
    // have it whatever the widget held before its native window existed.
    if (QWindow* handle = window.windowHandle()) {
        handle->setBaseSize(QSize(0, 0));
        handle->setSizeIncrement(windowAtOne);
    }
    window.resize(windowAtOne * zoom_);
}

void WindowZoom::liftSizeLimits(QWidget& window) {
    window.setSizeIncrement(0, 0);
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace quenby
