#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>
#include <chrono>
#include <optional>

class QWidget;

namespace quenby {

// What the full-screen switch asks of the window around it.
class FullScreenLayout {
public:
    virtual ~FullScreenLayout() = default;
    // Takes away the windowed size hints before full screen.
    virtual void liftSizeLimits() = 0;
    // Gives the windowed size hints and the size of the zoom back.
    virtual void applyWindowedSize() = 0;
    // Places the picture and the buttons for the window's current state.
    virtual void placePicture() = 0;
    // The window's size at its zoom.
    virtual QSize windowedSize() const = 0;
    // Moves the windowed window, frame and all, onto its screen's available
    // area where its size would reach past it.
    virtual void keepOnScreen() = 0;
};

// Full screen as the window manager's full-screen state: the user's request
// (F11, the menu item, any request to maximise the window) and whether the
// window is in it, kept in step with what the manager reports. The window
// is never maximised: every maximise toggles full screen. Leaving full
// screen puts the window back where it stood before, however full screen
// was entered.
class FullScreenSwitch {
public:
    FullScreenSwitch(QWidget& window, FullScreenLayout& layout)
        : window_(window), layout_(layout) {}

    bool wanted() const { return wanted_; }
    bool active() const { return active_; }
    // What the maximise command does: toggles the request.
    void toggleRequest() { wanted_ = !wanted_; }

    // Enters or leaves full screen as requested; true when it left.
    bool follow();
    void leave();
    // The state the window manager reports changed.
    void followWindowState(Qt::WindowStates before, Qt::WindowStates now);
    // The window moved: where it stands while plainly windowed is where it
    // goes back to.
    void windowMoved();
    // Where the window's client area stood when last plainly windowed.
    const std::optional<QPoint>& windowedPlace() const { return windowedPlace_; }

private:
    void enter();
    // A full-screen request that no window manager answered in time: the
    // window covers the screen itself.
    void coverScreenUnanswered();
    static constexpr std::chrono::milliseconds kAnswerTime{300};

    QWidget& window_;
    FullScreenLayout& layout_;
    bool wanted_ = false;
    bool active_ = false;
    bool beforeMinimise_ = false;
    std::chrono::steady_clock::time_point askedAt_;
    bool coverChecked_ = true;
    bool coveredOurselves_ = false;
    // Where the window stood when last plainly windowed.
    std::optional<QPoint> windowedPlace_;
};

}  // namespace quenby
