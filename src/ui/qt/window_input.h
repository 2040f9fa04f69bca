#pragma once

#include <Qt>

#include "app/key_map.h"

class QKeyEvent;

namespace quenby {

class MouseController;
struct PicturePlace;

// The player's keys and mouse on the window: keys go as raw keys through
// the program's key map into its key table (by default the program-wide
// table and the standard map), mouse positions to the mouse controller in
// picture pixels.
class WindowInput {
public:
    WindowInput(MouseController& mouse, const PicturePlace& place)
        : mouse_(mouse), place_(place), keys_(&keyTable()), keyMap_(&KeyMap::standard()) {}

    void setKeyInput(KeyTable& keys, const KeyMap& map) {
        keys_ = &keys;
        keyMap_ = &map;
    }
    // The command the key's press gives (P pauses, F11 full screen), 0 for
    // none.
    int keyPressed(const QKeyEvent& event);
    void keyReleased(const QKeyEvent& event);
    // Every key let go, as when the window loses the focus.
    void releaseKeyboard();

    // A position in the client area's widget.
    void mouseMoved(int x, int y, Qt::MouseButtons buttons);
    void mouseButton(Qt::MouseButton button, bool down);

private:
    MouseController& mouse_;
    const PicturePlace& place_;
    KeyTable* keys_;
    const KeyMap* keyMap_;
};

}  // namespace quenby
