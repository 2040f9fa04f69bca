#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "gfx/surface.h"

class QPainter;
class QRegion;

namespace quenby {

class ScreenSurface;
class ServerPictureView;
class WindowInput;
struct PicturePlace;

// The client area: black, with the picture from the screen surface's memory
// at its place and scale, and the buttons on it; its mouse events go to the
// window's input. The picture reaches the screen one of three ways: on X11
// an X window of its own that the X server scales (ServerScaledPicture);
// elsewhere our scaler writes straight into the window's backing store; and
// where the painter paints anything else (grab(), render()) a scaled copy
// is drawn.
class PictureView : public QWidget {
public:
    PictureView(QWidget* parent, const ScreenSurface& screen, const PicturePlace& place,
                WindowInput& input, std::function<void()> onResize);

    // On X11 with RENDER, the picture's own X window; else nothing changes.
    void openServerPicture();
    // The X server scales and shows the picture.
    bool serverScales() const;
    // Shows these rows of the screen's picture, which changed.
    void showRows(const std::vector<RowBand>& rows);
    // The screen's memory as the picture, wrapped anew when it moved.
    void wrapFrame();
    // Follows the picture's place and scale.
    void placePicture();
    // Before a present: the server's picture window stands where the
    // toolkit placed it.
    void settleServerPicture();

    // The picture at the layout's scale: the frame itself at 1, else the
    // frame scaled by whole-number nearest neighbour, made again only when
    // a new frame was presented or the scale changed.
    const QImage& scaledPicture();
    const PicturePlace& place() const { return place_; }
    WindowInput& input() { return input_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override { onResize_(); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Paints the part of the client area asked for.
    void paintPicture(QPainter& painter, const QRegion& asked);
    // Scales the frame's rows in part straight into the image the painter
    // paints on (the window's backing store); false, with nothing done,
    // where the painter paints elsewhere or transforms more than by an
    // offset.
    bool scaleIntoPaintDevice(QPainter& painter, const QRect& target, const QRect& part);

    const ScreenSurface& screen_;
    const PicturePlace& place_;
    WindowInput& input_;
    std::function<void()> onResize_;
    QImage frame_;  // wraps the screen surface's memory
    QImage scaled_;
    bool scaledStale_ = true;
    QWidget* serverHolder_ = nullptr;
    ServerPictureView* serverView_ = nullptr;
};

}  // namespace quenby
