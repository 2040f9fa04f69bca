#include "ui/qt/main_window.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "gfx/screen_surface.h"
#include "platform/resources.h"
#include "ui/qt/caption_button.h"
#include "ui/qt/picture_view.h"
#include "ui/qt/qt_text.h"
#include "ui/system.h"

namespace quenby {

MainWindow::MainWindow(const System& system, std::string_view title)
    : system_(system),
      screen_(system.loop.screen),
      title_(title),
      input_(system.loop.mouse, place_) {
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
    return menuBar_.load(resourceId);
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

void MainWindow::create() {
    if (created_) return;
    created_ = true;
    clientWidth_ = screen_.width() + buttonBar_.barWidth();
    clientHeight_ = screen_.height();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    if (menuBar_.loaded()) {
        column->setMenuBar(menuBar_.create(this, [this](int id) { onCommand(nullptr, id); }));
    }
    view_ = new PictureView(this, screen_, place_, input_, [this] { placePicture(); });
    column->addWidget(view_, 1);
    if (!zoom_.chosen()) zoom_.set(fittingZoom(), true);
    sizeSettle_ = new QTimer(this);
    sizeSettle_->setSingleShot(true);
    connect(sizeSettle_, &QTimer::timeout, this, [this] { followManagersSize(); });
    place_.update(false, QSize(), QSize(clientWidth_, clientHeight_), zoom_.zoom(),
                  buttonBar_.barWidth(), QSize(screen_.width(), screen_.height()));
    applyWindowedSize();

    move(firstPlace());
    show();
    // The resize step reaches the window manager only from a native window.
    applyWindowedSize();
    buttonBar_.createWindows(*this);
    view_->openServerPicture();
    placePicture();
    setFocus();
}

QPoint MainWindow::firstPlace() const {
    // Where a window without a stored place starts, before it is kept on
    // the screen.
    const QPoint fresh(100, 100);
    if (!storedPlace_ || !QGuiApplication::screenAt(*storedPlace_)) return fresh;
    return *storedPlace_;
}

std::optional<QPoint> MainWindow::placeToKeep() const {
    if (!created_ || !frameKnown_) return std::nullopt;
    std::optional<QPoint> place;
    if (plainlyWindowed()) {
        place = frameGeometry().topLeft();
    } else if (std::optional<QPoint> client = fullScreen_.windowedPlace()) {
        place = *client - QPoint(frameMargins_.left(), frameMargins_.top());
    }
    if (place == firstPlace()) return std::nullopt;
    return place;
}

bool MainWindow::serverScales() const {
    return view_ && view_->serverScales();
}

QSize MainWindow::sizeAtZoomOne() const {
    return QSize(clientWidth_, clientHeight_ + menuBar_.heightAtOne());
}

int MainWindow::fittingZoom() const {
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display) return ViewLayout::kMinZoom;
    return WindowZoom::fittingZoom(display->availableGeometry().size(), sizeAtZoomOne());
}

bool MainWindow::zoomFits(int zoom) const {
    if (zoom <= ViewLayout::kMinZoom) return true;
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display) return true;
    QSize frame = frameGeometry().size() - geometry().size();
    return WindowZoom::fits(sizeAtZoomOne() * zoom + frame, display->availableGeometry().size());
}

void MainWindow::setZoom(int factor) {
    // Only a zoom whose window fits the screen: the largest that does.
    while (created_ && factor > ViewLayout::kMinZoom && !zoomFits(factor)) --factor;
    zoom_.set(factor, created_);
    if (!created_ || fullScreen_.active()) return;
    applyWindowedSize();
}

void MainWindow::applyWindowedSize() {
    menuBar_.scale(zoom_.zoom());
    sizeAskedAt_ = std::chrono::steady_clock::now();
    zoom_.applyWindowedSize(*this, sizeAtZoomOne());
    placePicture();
    if (created_ && !fullScreen_.active()) keepOnScreen();
}

void MainWindow::keepOnScreen() {
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!display) return;
    QRect area = display->availableGeometry();
    if (frameKnown_ && frameGeometry() == geometry()) {
        // Just out of full screen: the manager puts the frame back and the
        // window where it stood, and then it is checked.
        frameAwaited_ = true;
        return;
    }
    // The frame at the size the window now asks for, with the margins it
    // had while windowed.
    QMargins margins = frameMargins_;
    QRect client(geometry().topLeft(), windowedSize());
    QRect wanted = client.marginsAdded(margins);
    int x = std::max(area.left(), std::min(wanted.left(), area.right() + 1 - wanted.width()));
    int y = std::max(area.top(), std::min(wanted.top(), area.bottom() + 1 - wanted.height()));
    if (QPoint(x, y) == wanted.topLeft()) return;
    setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), windowedSize()));
}

int MainWindow::takeZoomFromSize() {
    return std::exchange(zoomFromSize_, 0);
}

bool MainWindow::plainlyWindowed() const {
    return created_ && !fullScreen_.active() && !fullScreen_.wanted() &&
           windowState() == Qt::WindowNoState;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    noteFrame();
    if (sizeSettle_ && plainlyWindowed() && size() != windowedSize()) sizeSettle_->start(150);
}

void MainWindow::followManagersSize() {
    if (!plainlyWindowed()) return;
    if (size() == windowedSize()) {
        // The toolkit takes its own request for done, while a manager that
        // was still ending a drag may have kept its size: the request once
        // more, straight to the native window.
        if (sizeConfirmations_ > 0 && windowHandle()) {
            --sizeConfirmations_;
            windowHandle()->resize(size());
            sizeSettle_->start(kSizeSettleTime);
        }
        return;
    }
    auto since = std::chrono::steady_clock::now() - sizeAskedAt_;
    if (since < kSizeSettleTime) {
        sizeSettle_->start(
            std::chrono::duration_cast<std::chrono::milliseconds>(kSizeSettleTime - since));
        return;
    }
    // Whole zoom steps only: never a cropped or padded picture.
    int zoom = WindowZoom::zoomForSize(size(), sizeAtZoomOne());
    if (zoom != zoom_.zoom()) zoomFromSize_ = zoom;
    zoom_.set(zoom, true);
    applyWindowedSize();
    sizeConfirmations_ = kSizeConfirmations;
    sizeSettle_->start(kSizeSettleTime);
}

void MainWindow::liftSizeLimits() {
    menuBar_.scale(1);
    WindowZoom::liftSizeLimits(*this);
}

std::unique_ptr<ButtonWindow> MainWindow::createButton(const ButtonStyle& style,
                                                       std::string_view caption, int x, int y,
                                                       int width, int height) {
    auto* widget = new CaptionButton(style.multiLine, view_);
    auto window = std::make_unique<CaptionButtonWindow>(widget, place_.layout);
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
    if (fullScreen_.follow()) buttonBar_.moveAll(0, 0);
    // A frame put around the window where it stands (at first, or again
    // after full screen) moves nothing inside it, so no event tells of it.
    if (!frameKnown_ || frameAwaited_) noteFrame();
    view_->settleServerPicture();
    view_->wrapFrame();
    // The rows the drawing changed since the last present; a picture made
    // anew has all of its rows marked.
    std::vector<RowBand> changed = screen_.pixels.takeChangedRows();
    if (!changed.empty()) view_->showRows(changed);
}

void MainWindow::requestQuit() {
    fullScreen_.leave();
    quitRequested_ = true;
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
    bool full = fullScreen_.active();
    int scale = zoom_.zoom();
    if (full) {
        // The largest whole scale at which the picture, the buttons and the
        // menu bar fit on the screen; the menu bar takes it too.
        QSize content = sizeAtZoomOne();
        scale = ViewLayout::fittingScale(width(), height(), content.width(), content.height());
        // A taller bar leaves the client area less room: at once, so the
        // picture is placed in the room it really has.
        if (menuBar_.scale(scale) && layout()) layout()->activate();
    }
    bool moved = place_.update(full, view_->size(), QSize(clientWidth_, clientHeight_), scale,
                               buttonBar_.barWidth(), QSize(screen_.width(), screen_.height()));
    // In full screen the layout's origin may have moved even when the
    // offsets did not.
    if (moved || full) buttonBar_.moveAll(place_.imageX, place_.imageY);
    view_->placePicture();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) wasActive_ = true;
    // Full screen stays on: the window manager keeps another window in
    // front of it while that one has the focus.
    if (event->type() == QEvent::WindowDeactivate) input_.releaseKeyboard();
    return QWidget::event(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        fullScreen_.followWindowState(change->oldState(), windowState());
    }
    QWidget::changeEvent(event);
}

void MainWindow::noteFrame() {
    if (!plainlyWindowed() || frameGeometry() == geometry()) return;
    QRect frame = frameGeometry(), client = geometry();
    frameMargins_ = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                             frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!frameKnown_) {
        // The zoom and the place were chosen without the frame: once more
        // with it, so the frame too fits the screen.
        frameKnown_ = true;
        frameAwaited_ = false;
        setZoom(zoom_.zoom());
    } else if (std::exchange(frameAwaited_, false)) {
        keepOnScreen();
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    noteFrame();
    fullScreen_.windowMoved();
    QWidget::moveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    fullScreen_.leave();
    requestQuit();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (int command = input_.keyPressed(*event)) setPendingCommand(command);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    input_.keyReleased(*event);
}

void MainWindow::focusOutEvent(QFocusEvent* event) {
    input_.releaseKeyboard();
    QWidget::focusOutEvent(event);
}

}  // namespace quenby
