#include "ui/qt/picture_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "gfx/scale.h"
#include "gfx/screen_surface.h"
#include "ui/qt/server_scaled_picture.h"
#include "ui/qt/window_input.h"
#include "ui/qt/window_layout.h"

namespace quenby {

// The picture in an X window of its own, where the X server scales it
// (ServerScaledPicture): a changed row is sent once, and neither the frame
// nor its scaled copy goes through the toolkit's backing store. Painting
// elsewhere (grab(), render()) draws the view's scaled copy instead. Its
// mouse events go to the window, in the client area's coordinates.
class ServerPictureView : public QWidget {
public:
    ServerPictureView(PictureView& view, QWidget* holder) : QWidget(holder), view_(view) {
        // An X window of its own inside a holder that has no other child,
        // so neither the client area nor the buttons get X windows too.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

    // The server's picture for frames of this size; false where the
    // display has none (then this widget is not to be shown).
    bool open(int width, int height) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || devicePixelRatio() != 1) return false;
        picture_ =
            ServerScaledPicture::open(x11->connection(), xcb_window_t(winId()), width, height);
        return picture_ != nullptr;
    }
    bool fits(int width, int height) const {
        return picture_ && picture_->width() == width && picture_->height() == height;
    }
    void upload(const std::uint32_t* pixels, int stride, RowBand rows) {
        picture_->upload(pixels, stride, rows.first, rows.last);
    }
    void showScaled(int scale) { picture_->show(scale); }
    // Covers its holder exactly, on the server too, at the first present
    // after the holder or this window moved. Entering full screen moves the
    // holder twice, and the toolkit may leave the X window at the first
    // place, or take the server's late notice of it for this window's own
    // place: so the place is sent to the server once more from here.
    void coverHolder() {
        if (!placeUnsure_) return;
        placeUnsure_ = false;
        if (offHolder()) setGeometry(parentWidget()->rect());
        QPoint at = mapTo(nativeParentWidget(), QPoint(0, 0));
        const std::uint32_t place[] = {std::uint32_t(at.x()), std::uint32_t(at.y()),
                                       std::uint32_t(width()), std::uint32_t(height())};
        picture_->place(place);
    }
    void holderMoved() { placeUnsure_ = true; }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (redirected(nullptr)) {
            QPainter painter(this);
            painter.drawImage(0, 0, view_.scaledPicture());
        } else if (picture_) {
            picture_->show(view_.place().layout.scale);
        }
    }
    // Only a place off the holder needs sending again: the notice of the
    // place sent last moves nothing.
    void moveEvent(QMoveEvent*) override { placeUnsure_ |= offHolder(); }
    void resizeEvent(QResizeEvent*) override { placeUnsure_ |= offHolder(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        QPoint p = mapTo(&view_, event->position().toPoint());
        view_.input().mouseMoved(p.x(), p.y(), event->buttons());
    }
    void mousePressEvent(QMouseEvent* event) override {
        view_.input().mouseButton(event->button(), true);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        view_.input().mouseButton(event->button(), false);
    }

private:
    bool offHolder() const { return geometry() != parentWidget()->rect(); }

    PictureView& view_;
    std::unique_ptr<ServerScaledPicture> picture_;
    bool placeUnsure_ = true;
};

PictureView::PictureView(QWidget* parent, const ScreenSurface& screen, const PicturePlace& place,
                         WindowInput& input, std::function<void()> onResize)
    : QWidget(parent),
      screen_(screen),
      place_(place),
      input_(input),
      onResize_(std::move(onResize)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureView::openServerPicture() {
    if (QGuiApplication::platformName() != "xcb") return;
    serverHolder_ = new QWidget(this);
    serverHolder_->setGeometry(place_.pictureRect());
    serverView_ = new ServerPictureView(*this, serverHolder_);
    serverView_->setGeometry(serverHolder_->rect());
    if (!serverView_->open(screen_.width(), screen_.height())) {
        delete serverHolder_;
        serverHolder_ = nullptr;
        serverView_ = nullptr;
        return;
    }
    serverHolder_->show();
    serverView_->show();
}

bool PictureView::serverScales() const {
    return serverView_ && serverView_->fits(screen_.width(), screen_.height());
}

void PictureView::settleServerPicture() {
    if (serverScales()) serverView_->coverHolder();
}

void PictureView::wrapFrame() {
    const std::uint32_t* pixels = screen_.pixels.data();
    int width = screen_.width(), height = screen_.height();
    if (frame_.constBits() != reinterpret_cast<const uchar*>(pixels) || frame_.width() != width ||
        frame_.height() != height) {
        frame_ = QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                        QImage::Format_RGB32);
    }
}

void PictureView::placePicture() {
    if (serverHolder_ && serverHolder_->geometry() != place_.pictureRect()) {
        serverHolder_->setGeometry(place_.pictureRect());
        serverView_->setGeometry(serverHolder_->rect());
        serverView_->holderMoved();
    }
}

void PictureView::showRows(const std::vector<RowBand>& rows) {
    scaledStale_ = true;
    if (serverScales()) {
        for (const RowBand& band : rows) {
            serverView_->upload(screen_.pixels.data(), screen_.width(), band);
        }
        serverView_->showScaled(place_.layout.scale);
        return;
    }
    // Only the changed rows of the picture alone: the window holds the
    // presented picture in the other rows, and the buttons beside it need
    // no repaint.
    QRect picture = place_.pictureRect();
    QRegion region;
    for (const RowBand& band : rows) {
        region += QRect(picture.x(), place_.layout.toWidgetY(place_.imageY + band.first),
                        picture.width(), (band.last - band.first + 1) * place_.layout.scale);
    }
    repaint(region);
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintPicture(painter, event->region());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    input_.mouseMoved(p.x(), p.y(), event->buttons());
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    input_.mouseButton(event->button(), true);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    input_.mouseButton(event->button(), false);
}

void PictureView::paintPicture(QPainter& painter, const QRegion& asked) {
    QRect target = place_.pictureRect();
    QRegion around = (QRegion(rect()) - QRegion(target)) & asked;
    for (const QRect& part : around) painter.fillRect(part, Qt::black);
    // The server's picture covers its own place.
    if (serverScales()) return;
    if (frame_.isNull()) {
        painter.fillRect(target, Qt::black);
        return;
    }
    for (const QRect& part : asked& QRegion(target)) {
        if (!scaleIntoPaintDevice(painter, target, part)) {
            painter.drawImage(target.topLeft(), scaledPicture());
            return;
        }
    }
}

bool PictureView::scaleIntoPaintDevice(QPainter& painter, const QRect& target, const QRect& part) {
    int scale = place_.layout.scale;
    if (scale <= 1) return false;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    // Our pixels are opaque, so they are the same words in either format.
    if (image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return false;
    QRect placed = target.translated(qRound(transform.dx()), qRound(transform.dy()));
    if (!image->rect().contains(placed)) return false;
    // Only the picture's rows in the part asked for, whole rows wide.
    int first = (part.top() - target.top()) / scale;
    int last = std::min((part.bottom() - target.top()) / scale, frame_.height() - 1);
    if (first > last) return true;
    int stride = int(image->bytesPerLine() / 4);
    int frameStride = int(frame_.bytesPerLine() / 4);
    auto* into = reinterpret_cast<std::uint32_t*>(image->bits()) +
                 std::ptrdiff_t(placed.y() + first * scale) * stride + placed.x();
    const auto* from = reinterpret_cast<const std::uint32_t*>(frame_.constBits()) +
                       std::ptrdiff_t(first) * frameStride;
    return scaleWhole(into, stride, from, frameStride, frame_.width(), last - first + 1, scale);
}

const QImage& PictureView::scaledPicture() {
    int scale = place_.layout.scale;
    if (scale <= 1) return frame_;
    QSize size(frame_.width() * scale, frame_.height() * scale);
    if (scaled_.size() != size) {
        scaled_ = QImage(size, QImage::Format_RGB32);
        scaledStale_ = true;
    }
    if (scaledStale_) {
        scaleWhole(reinterpret_cast<std::uint32_t*>(scaled_.bits()),
                   int(scaled_.bytesPerLine() / 4),
                   reinterpret_cast<const std::uint32_t*>(frame_.constBits()),
                   int(frame_.bytesPerLine() / 4), frame_.width(), frame_.height(), scale);
        scaledStale_ = false;
    }
    return scaled_;
}

}  // namespace quenby
