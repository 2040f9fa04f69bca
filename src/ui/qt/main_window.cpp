#include "ui/qt/main_window.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "engine/mouse_controller.h"
#include "gfx/scale.h"
#include "gfx/screen_surface.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "ui/qt/caption_button.h"
#include "ui/qt/key_map.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/server_scaled_picture.h"
#include "ui/system.h"

namespace quenby {

// The client area: black, with the picture and the buttons on it; its
// mouse events go to the window.
class PictureView : public QWidget {
public:
    explicit PictureView(MainWindow& window) : QWidget(&window), window_(window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        window_.paintPicture(painter, event->region());
    }
    void resizeEvent(QResizeEvent*) override { window_.placePicture(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        QPoint p = event->position().toPoint();
        window_.mouseMoved(p.x(), p.y(), event->buttons());
    }
    void mousePressEvent(QMouseEvent* event) override {
        window_.mouseButton(event->button(), true);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        window_.mouseButton(event->button(), false);
    }

private:
    MainWindow& window_;
};

// The picture in an X window of its own, where the X server scales it
// (ServerScaledPicture): a changed frame is sent once, and neither the frame
// nor its scaled copy goes through the toolkit's backing store. Painting
// elsewhere (grab(), render()) draws the window's scaled copy instead. Its
// mouse events go to the window, in the client area's coordinates.
class ServerPictureView : public QWidget {
public:
    ServerPictureView(MainWindow& window, QWidget* holder) : QWidget(holder), window_(window) {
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
            painter.drawImage(0, 0, window_.scaledPicture());
        } else if (picture_) {
            picture_->show(window_.layout_.scale);
        }
    }
    // Only a place off the holder needs sending again: the notice of the
    // place sent last moves nothing.
    void moveEvent(QMoveEvent*) override { placeUnsure_ |= offHolder(); }
    void resizeEvent(QResizeEvent*) override { placeUnsure_ |= offHolder(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        QPoint p = mapTo(window_.view_, event->position().toPoint());
        window_.mouseMoved(p.x(), p.y(), event->buttons());
    }
    void mousePressEvent(QMouseEvent* event) override {
        window_.mouseButton(event->button(), true);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        window_.mouseButton(event->button(), false);
    }

private:
    bool offHolder() const { return geometry() != parentWidget()->rect(); }

    MainWindow& window_;
    std::unique_ptr<ServerScaledPicture> picture_;
    bool placeUnsure_ = true;
};

MainWindow::MainWindow(System& system, std::string_view title)
    : system_(system), screen_(system.screen), title_(title) {
    setWindowTitle(fromWindows1252(title_));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_KeyCompression, false);
}

MainWindow::~MainWindow() {
    // The buttons' widgets go with this window; the translator must not
    // reach them afterwards.
    if (created_) system_.translator.detach();
}

bool MainWindow::setMenu(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::Menu, resourceId);
    std::optional<Menu> parsed = bytes ? parseMenu(*bytes) : std::nullopt;
    hasMenu_ = parsed.has_value();
    menu_ = parsed ? std::move(*parsed) : Menu{};
    return hasMenu_;
}

bool MainWindow::setIcon(int resourceId) {
    return setIcon(iconPicture(resourceId));
}

bool MainWindow::setIcon(const QImage& picture) {
    if (picture.isNull()) return false;
    setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    return true;
}

QImage iconPicture(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::IconGroup, resourceId);
    QImage picture;
    if (bytes) picture.loadFromData(bytes->data(), int(bytes->size()));
    return picture;
}

void MainWindow::setImageSize(int width, int height) {
    screen_.resize(width, height);
}

QWidget* MainWindow::clientArea() const {
    return view_;
}

QAction* MainWindow::menuAction(int commandId) const {
    std::size_t next = 0;
    QAction* found = nullptr;
    forEachMenuItem(menu_.items, [&](const MenuItem& item, int) {
        if (!found && !item.popup && item.id == commandId) found = menuActions_[next];
        ++next;
    });
    return found;
}

void MainWindow::setMenuChecked(int commandId, bool checked) {
    // The main loop sets its marks every pass; a mark the menu shows
    // already is not looked up again.
    auto shown = std::find_if(shownChecks_.begin(), shownChecks_.end(),
                              [commandId](const auto& mark) { return mark.first == commandId; });
    if (shown != shownChecks_.end() && shown->second == checked) return;
    MenuItem* item = findMenuItem(menu_, commandId);
    if (!item) return;
    item->checked = checked;
    if (QAction* action = menuAction(commandId)) {
        action->setCheckable(true);
        action->setChecked(checked);
        if (shown != shownChecks_.end()) {
            shown->second = checked;
        } else {
            shownChecks_.emplace_back(commandId, checked);
        }
    }
}

void MainWindow::setMenuNote(int commandId, std::string_view text) {
    MenuItem* item = findMenuItem(menu_, commandId);
    if (!item) return;
    if (!text.empty()) item->text = std::string(text);
    if (QAction* action = menuAction(commandId)) {
        action->setText(fromWindows1252(text));
        action->setVisible(!text.empty());
    }
}

void MainWindow::create() {
    if (created_) return;
    created_ = true;
    clientWidth_ = screen_.width() + buttonBar_.barWidth();
    clientHeight_ = screen_.height();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    if (hasMenu_) {
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        buildMenuBar();
        column->setMenuBar(menuBar_);
        menuFontAtOne_ = menuBar_->font();
        menuHeightAtOne_ = menuBar_->sizeHint().height();
    }
    view_ = new PictureView(*this);
    column->addWidget(view_, 1);
    if (zoom_ == 0) zoom_ = fittingZoom();
    layout_ = ViewLayout::windowed(clientWidth_, clientHeight_, zoom_);
    applyWindowedSize();

    move(100, 100);
    show();
    buttonBar_.createWindows(*this);
    openServerPicture();
    placePicture();
    setFocus();
}

void MainWindow::openServerPicture() {
    if (QGuiApplication::platformName() != "xcb") return;
    serverHolder_ = new QWidget(view_);
    serverHolder_->setGeometry(pictureRect());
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

bool MainWindow::serverScales() const {
    return serverView_ && serverView_->fits(screen_.width(), screen_.height());
}

QSize MainWindow::sizeAtZoomOne() const {
    return QSize(clientWidth_, clientHeight_ + menuHeightAtOne_);
}

int MainWindow::fittingZoom(QSize available, QSize windowAtOne) {
    long long half = (long long)available.width() * available.height() / 2;
    int best = ViewLayout::kMinZoom;
    for (int zoom = ViewLayout::kMinZoom; zoom <= ViewLayout::kMaxZoom; ++zoom) {
        QSize window = windowAtOne * zoom;
        bool fits = window.width() <= available.width() && window.height() <= available.height() &&
                    (long long)window.width() * window.height() <= half;
        if (fits) best = zoom;
    }
    return best;
}

int MainWindow::fittingZoom() const {
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display) return ViewLayout::kMinZoom;
    return fittingZoom(display->availableGeometry().size(), sizeAtZoomOne());
}

void MainWindow::setZoom(int factor) {
    zoom_ = factor == 0 && !created_
                ? 0
                : std::clamp(factor, ViewLayout::kMinZoom, ViewLayout::kMaxZoom);
    if (!created_ || fullScreenActive_) return;
    applyWindowedSize();
}

void MainWindow::applyWindowedSize() {
    scaleMenus(zoom_);
    QSize one = sizeAtZoomOne();
    // The window manager may resize only in whole zoom steps, and a window
    // that can grow keeps its maximise box.
    setMinimumSize(one);
    setMaximumSize(one * ViewLayout::kMaxZoom);
    setSizeIncrement(one);
    setBaseSize(0, 0);
    resize(one * zoom_);
    placePicture();
}

void MainWindow::liftSizeLimits() {
    scaleMenus(1);
    setSizeIncrement(0, 0);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void MainWindow::scaleMenus(int scale) {
    if (!menuBar_) return;
    QFont font = menuFontAtOne_;
    if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() * scale);
    } else {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    menuBar_->setFont(font);
    for (QMenu* popup : popups_) popup->setFont(font);
    menuBar_->setFixedHeight(menuHeightAtOne_ * scale);
}

void MainWindow::buildMenuBar() {
    menuActions_.clear();
    shownChecks_.clear();
    addMenuItems(menu_.items, menuBar_, nullptr);
}

void MainWindow::addMenuItems(const std::vector<MenuItem>& items, QMenuBar* bar, QMenu* popup) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            if (bar) bar->addSeparator();
            if (popup) popup->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        QString text = fromWindows1252(item.text);
        if (item.popup) {
            QMenu* sub = bar ? bar->addMenu(text) : popup->addMenu(text);
            popups_.push_back(sub);
            action = sub->menuAction();
            menuActions_.push_back(action);
            addMenuItems(item.items, nullptr, sub);
        } else {
            action = bar ? bar->addAction(text) : popup->addAction(text);
            int id = item.id;
            // A checkable action flips its own mark when triggered; the mark
            // shows the program's state, which the command then sets.
            connect(action, &QAction::triggered, this, [this, action, id] {
                if (const MenuItem* shown = findMenuItem(menu_, id)) {
                    action->setChecked(shown->checked);
                }
                onCommand(nullptr, id);
            });
            menuActions_.push_back(action);
        }
        action->setEnabled(item.enabled);
    }
}

void MainWindow::redrawMenuBar() {
    if (!menuBar_) return;
    std::size_t next = 0;
    forEachMenuItem(menu_.items, [&](const MenuItem& item, int) {
        menuActions_[next++]->setText(fromWindows1252(item.text));
    });
    menuBar_->update();
}

std::unique_ptr<ButtonWindow> MainWindow::createButton(const ButtonStyle& style,
                                                       std::string_view caption, int x, int y,
                                                       int width, int height) {
    auto* widget = new CaptionButton(style.multiLine, view_);
    auto window = std::make_unique<CaptionButtonWindow>(widget, layout_);
    window->setText(caption);
    window->setGeometry(x, y, width, height);
    const ButtonWindow* control = window.get();
    connect(widget, &QPushButton::clicked, this, [this, control] { onCommand(control, 0); });
    widget->show();
    return window;
}

void MainWindow::onCommand(const ButtonWindow* control, int menuId) {
    int buttonCommand = buttonBar_.commandForControl(control);
    int id = buttonCommand != 0 ? buttonCommand : menuId;
    setFocus();
    setPendingCommand(id);
}

int MainWindow::takeCommand() {
    int command = pendingCommand_;
    pendingCommand_ = 0;
    return command;
}

void MainWindow::pumpMessages() {
    if (pumping_) return;
    pumping_ = true;
    system_.isForeground = QApplication::activeWindow() == this;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pumping_ = false;
}

void MainWindow::present() {
    if (!created_ || quitRequested_) return;
    if (wantFullScreen_ && !fullScreenActive_) {
        enterFullScreen();
    } else if (!wantFullScreen_ && fullScreenActive_) {
        leaveFullScreen();
        buttonBar_.moveAll(0, 0);
    }
    coverScreenUnanswered();
    if (serverScales()) serverView_->coverHolder();
    const std::uint32_t* pixels = std::as_const(screen_.pixels).data();
    int width = screen_.width(), height = screen_.height();
    if (frame_.constBits() != reinterpret_cast<const uchar*>(pixels) || frame_.width() != width ||
        frame_.height() != height) {
        frame_ = QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                        QImage::Format_RGB32);
    }
    // The rows the drawing changed since the last present; a picture made
    // anew has all of its rows marked.
    std::vector<RowBand> changed = screen_.pixels.takeChangedRows();
    if (!changed.empty()) showRows(changed);
}

void MainWindow::showRows(const std::vector<RowBand>& rows) {
    scaledStale_ = true;
    if (serverScales()) {
        for (const RowBand& band : rows) {
            serverView_->upload(std::as_const(screen_.pixels).data(), screen_.width(), band);
        }
        serverView_->showScaled(layout_.scale);
        return;
    }
    // Only the changed rows of the picture alone: the window holds the
    // presented picture in the other rows, and the buttons beside it need
    // no repaint.
    QRect picture = pictureRect();
    QRegion region;
    for (const RowBand& band : rows) {
        region += QRect(picture.x(), layout_.toWidgetY(imageY_ + band.first), picture.width(),
                        (band.last - band.first + 1) * layout_.scale);
    }
    view_->repaint(region);
}

QRect MainWindow::pictureRect() const {
    return QRect(layout_.toWidgetX(imageX_), layout_.toWidgetY(imageY_),
                 screen_.width() * layout_.scale, screen_.height() * layout_.scale);
}

void MainWindow::requestQuit() {
    leaveFullScreen();
    quitRequested_ = true;
}

void MainWindow::enterFullScreen() {
    if (!(windowState() & Qt::WindowFullScreen)) windowedPlace_ = geometry().topLeft();
    liftSizeLimits();
    fullScreenActive_ = true;
    // The window manager's full-screen state: it covers the monitor, hides
    // the panels and knows the window is full screen.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                   Qt::WindowFullScreen);
    fullScreenAskedAt_ = std::chrono::steady_clock::now();
    coverChecked_ = false;
    show();
    placePicture();
}

void MainWindow::coverScreenUnanswered() {
    if (!fullScreenActive_ || coverChecked_) return;
    if (std::chrono::steady_clock::now() - fullScreenAskedAt_ < kFullScreenAnswerTime) return;
    coverChecked_ = true;
    // Without a window manager nobody answered the request: cover the
    // screen ourselves (a Wayland client cannot place itself). Moving the
    // window earlier would cancel the request of one that will answer.
    QScreen* display = screen();
    if (!display || geometry() == display->geometry()) return;
    if (QGuiApplication::platformName().startsWith("wayland")) return;
    setGeometry(display->geometry());
    coveredOurselves_ = true;
}

void MainWindow::leaveFullScreen() {
    if (!fullScreenActive_) return;
    fullScreenActive_ = false;
    wantFullScreen_ = false;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    applyWindowedSize();
    // The resize above asks for the full-screen corner as well, so the window
    // is sent back where it stood; without a window manager it goes where
    // full screen is left on the display it covered.
    if (coveredOurselves_) {
        move(10, 10);
    } else if (windowedPlace_) {
        setGeometry(QRect(*windowedPlace_, size()));
    }
    coveredOurselves_ = false;
}

void MainWindow::followWindowState(Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
        // The window is never maximised: the maximise box toggles full screen.
        maximiseCommand();
        setWindowState(now & ~Qt::WindowMaximized);
        return;
    }
    if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
        // The window manager keeps the full-screen state of a minimised
        // window, so restoring brings full screen back.
        fullScreenBeforeMinimise_ = fullScreenActive_;
        return;
    }
    if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized) &&
        fullScreenBeforeMinimise_ && !(now & Qt::WindowFullScreen)) {
        // Restored without it: full screen comes back at the next present.
        wantFullScreen_ = true;
        fullScreenActive_ = false;
        return;
    }
    bool full = now.testFlag(Qt::WindowFullScreen);
    if (full == fullScreenActive_ || (now & Qt::WindowMinimized)) return;
    // The window manager's own full-screen action, or its answer to ours.
    fullScreenActive_ = full;
    wantFullScreen_ = full;
    if (full) {
        liftSizeLimits();
        placePicture();
    } else {
        applyWindowedSize();
    }
}

bool MainWindow::away() const {
    if (!created_) return false;
    if (windowState() & Qt::WindowMinimized) return true;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    return wasActive_ && QApplication::activeWindow() != this;
}

void MainWindow::raiseToFront() {
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::placePicture() {
    if (!view_) return;
    layout_ = fullScreenActive_ ? ViewLayout::fullScreen(view_->width(), view_->height())
                                : ViewLayout::windowed(clientWidth_, clientHeight_, zoom_);
    int x = centredOffset(layout_.virtualWidth - buttonBar_.barWidth(), screen_.width());
    int y = centredOffset(layout_.virtualHeight, screen_.height());
    if (x != imageX_ || y != imageY_ || layout_.scale != placedScale_) {
        imageX_ = x;
        imageY_ = y;
        placedScale_ = layout_.scale;
        buttonBar_.moveAll(imageX_, imageY_);
    }
    // The layout's origin may have moved even when the offsets did not.
    if (fullScreenActive_) buttonBar_.moveAll(imageX_, imageY_);
    if (serverHolder_ && serverHolder_->geometry() != pictureRect()) {
        serverHolder_->setGeometry(pictureRect());
        serverView_->setGeometry(serverHolder_->rect());
        serverView_->holderMoved();
    }
}

void MainWindow::paintPicture(QPainter& painter, const QRegion& asked) {
    QRect target = pictureRect();
    QRegion around = (QRegion(view_->rect()) - QRegion(target)) & asked;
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

bool MainWindow::scaleIntoPaintDevice(QPainter& painter, const QRect& target, const QRect& part) {
    if (layout_.scale <= 1) return false;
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
    int scale = layout_.scale;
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

const QImage& MainWindow::scaledPicture() {
    int scale = layout_.scale;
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

void MainWindow::mouseMoved(int x, int y, Qt::MouseButtons buttons) {
    MouseController& mouse = system_.mouse;
    if (buttons == Qt::LeftButton) {
        mouse.fireHeld = 1;
    } else if (buttons == Qt::RightButton) {
        mouse.actionHeld = 1;
    }
    mouse.pointerX = std::int16_t(layout_.toVirtualX(x) - imageX_);
    mouse.pointerY = std::int16_t(layout_.toVirtualY(y) - imageY_);
}

void MainWindow::mouseButton(Qt::MouseButton button, bool down) {
    if (button == Qt::LeftButton) system_.mouse.fireHeld = down ? 1 : 0;
    if (button == Qt::RightButton) system_.mouse.actionHeld = down ? 1 : 0;
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) wasActive_ = true;
    // Full screen stays on: the window manager keeps another window in
    // front of it while that one has the focus.
    if (event->type() == QEvent::WindowDeactivate) keyTable().releaseKeyboard();
    return QWidget::event(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        followWindowState(change->oldState(), windowState());
    }
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    leaveFullScreen();
    requestQuit();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F11 && !event->isAutoRepeat()) {
        maximiseCommand();
        return;
    }
    if ((event->key() == Qt::Key_P || event->key() == Qt::Key_Pause) && !event->isAutoRepeat()) {
        pausedByHand_ = !pausedByHand_;
        return;
    }
    if (event->isAutoRepeat()) return;
    if (int code = virtualKeyFromQt(event->key())) keyTable().press(code);
    if (int arrow = steeringArrowFromQt(event->key())) {
        keyTable().press(arrow, KeySource::SteeringLetter);
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    if (int code = virtualKeyFromQt(event->key())) keyTable().release(code);
    if (int arrow = steeringArrowFromQt(event->key())) {
        keyTable().release(arrow, KeySource::SteeringLetter);
    }
}

void MainWindow::focusOutEvent(QFocusEvent* event) {
    keyTable().releaseKeyboard();
    QWidget::focusOutEvent(event);
}

}  // namespace quenby
