/*
 * Key events become virtual keys for the key map, which updates the key table, while mouse events
 * write straight into the controller's fields.
 */
#include "ui/qt/window_input.h"

#include <QKeyEvent>
#include <cstdint>

#include "engine/mouse_controller.h"
#include "platform/key_state.h"
#include "ui/qt/key_map.h"
#include "ui/qt/window_layout.h"

namespace quenby {

int WindowInput::keyPressed(const QKeyEvent& event) {
    return keyMap_->keyEvent(*keys_, virtualKeyFromQt(event.key()), true, event.isAutoRepeat());
}

void WindowInput::keyReleased(const QKeyEvent& event) {
    keyMap_->keyEvent(*keys_, virtualKeyFromQt(event.key()), false, event.isAutoRepeat());
}

void WindowInput::releaseKeyboard() {
    keys_->releaseKeyboard();
}

void WindowInput::mouseMoved(int x, int y, Qt::MouseButtons buttons) {
    // Exact comparison: with both buttons down neither flag changes. A move only sets a flag;
    // clearing it is left to the release.
    if (buttons == Qt::LeftButton) {
        mouse_.fireHeld = 1;
    } else if (buttons == Qt::RightButton) {
        mouse_.actionHeld = 1;
    }
    // Left of or above the picture the result is negative: virtual 30 with imageX 40 gives -10.
    mouse_.pointerX = std::int16_t(place_.layout.toVirtualX(x) - place_.imageX);
    mouse_.pointerY = std::int16_t(place_.layout.toVirtualY(y) - place_.imageY);
}

void WindowInput::mouseButton(Qt::MouseButton button, bool down) {
    if (down) ++mouse_.presses;
    if (button == Qt::LeftButton) mouse_.fireHeld = down ? 1 : 0;
    if (button == Qt::RightButton) mouse_.actionHeld = down ? 1 : 0;
}

}  // namespace quenby
