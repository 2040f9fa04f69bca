#include "ui/qt/full_screen_switch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quenby {

bool FullScreenSwitch::follow() {
    bool left = false;
    if (wanted_ && !active_) {
        enter();
    } else if (!wanted_ && active_) {
        leave();
        left = true;
    }
    coverScreenUnanswered();
    return left;
}

void FullScreenSwitch::windowMoved() {
    // A maximised window (the manager may move it before it tells us it
    // maximised it, so its size tells) or one in full screen is not where
    // the window stands.
    Qt::WindowStates state = window_.windowState();
    if (active_ || wanted_ || state != Qt::WindowNoState) return;
    if (window_.size() != layout_.windowedSize()) return;
    windowedPlace_ = window_.geometry().topLeft();
}

void FullScreenSwitch::enter() {
    if (!windowedPlace_ && window_.windowState() == Qt::WindowNoState) {
        windowedPlace_ = window_.geometry().topLeft();
    }
    layout_.liftSizeLimits();
    active_ = true;
    // The window manager's full-screen state: it covers the monitor, hides
    // the panels and knows the window is full screen.
    window_.setWindowState((window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                           Qt::WindowFullScreen);
    askedAt_ = std::chrono::steady_clock::now();
    coverChecked_ = false;
    window_.show();
    layout_.placePicture();
}

void FullScreenSwitch::coverScreenUnanswered() {
    if (!active_ || coverChecked_) return;
    if (std::chrono::steady_clock::now() - askedAt_ < kAnswerTime) return;
    coverChecked_ = true;
    // Without a window manager nobody answered the request: cover the
    // screen ourselves (a Wayland client cannot place itself). Moving the
    // window earlier would cancel the request of one that will answer.
    QScreen* display = window_.screen();
    if (!display || window_.geometry() == display->geometry()) return;
    if (QGuiApplication::platformName().startsWith("wayland")) return;
    window_.setGeometry(display->geometry());
    coveredOurselves_ = true;
}

void FullScreenSwitch::leave() {
    if (!active_) return;
    active_ = false;
    wanted_ = false;
    window_.setWindowState(window_.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized));
    layout_.applyWindowedSize();
    // The resize above asks for the full-screen corner as well, so the window
    // is sent back where it stood; without a window manager it goes where
    // full screen is left on the display it covered.
    if (coveredOurselves_) {
        window_.move(10, 10);
    } else if (windowedPlace_) {
        window_.setGeometry(QRect(*windowedPlace_, window_.size()));
    }
    coveredOurselves_ = false;
    layout_.keepOnScreen();
}

void FullScreenSwitch::followWindowState(Qt::WindowStates before, Qt::WindowStates now) {
    if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
        // The window is never maximised: the maximise box, a double click on
        // the caption and the manager's own keys toggle full screen.
        toggleRequest();
        window_.setWindowState(now & ~Qt::WindowMaximized);
        return;
    }
    if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
        // The window manager keeps the full-screen state of a minimised
        // window, so restoring brings full screen back.
        beforeMinimise_ = active_;
        return;
    }
    if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized) && beforeMinimise_ &&
        !(now & Qt::WindowFullScreen)) {
        // Restored without it: full screen comes back at the next present.
        wanted_ = true;
        active_ = false;
        return;
    }
    bool full = now.testFlag(Qt::WindowFullScreen);
    if (full == active_ || (now & Qt::WindowMinimized)) return;
    // The window manager's own full-screen action, or its answer to ours.
    active_ = full;
    wanted_ = full;
    if (full) {
        layout_.liftSizeLimits();
        layout_.placePicture();
    } else {
        layout_.applyWindowedSize();
    }
}

}  // namespace quenby
