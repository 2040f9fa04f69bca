#pragma once

#include <Qt>

class QKeyEvent;

namespace quenby {

class MouseController;
struct PicturePlace;

// The player's keys and mouse on the window: keys go to the program's key
// table (auto-repeat ignored, W A S D also as the arrows they steer like),
// mouse positions to the mouse controller in picture pixels.
class WindowInput {
public:
    // What a key means to the window itself rather than to the game.
    enum class WindowKey { None, FullScreen, Pause };

    WindowInput(MouseController& mouse, const PicturePlace& place) : mouse_(mouse), place_(place) {}

    WindowKey keyPressed(const QKeyEvent& event);
    void keyReleased(const QKeyEvent& event);
    // Every key let go, as when the window loses the focus.
    void releaseKeyboard();

    // A position in the client area's widget.
    void mouseMoved(int x, int y, Qt::MouseButtons buttons);
    void mouseButton(Qt::MouseButton button, bool down);

private:
    MouseController& mouse_;
    const PicturePlace& place_;
};

}  // namespace quenby
