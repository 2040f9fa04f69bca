/*
 * Turns a toolkit key number into a virtual-key code without keeping any state: named keys go
 * through a switch, then function keys, letters and digits are matched by range.
 */
#include "ui/qt/key_map.h"

#include <Qt>

#include "platform/key_state.h"

namespace quenby {

int virtualKeyFromQt(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        // The keypad's Enter gives the same code as the main Return, so callers cannot tell them
        // apart.
        case Qt::Key_Enter:
            return vk::kReturn;
        case Qt::Key_Space:
            return vk::kSpace;
        case Qt::Key_Left:
            return vk::kLeft;
        case Qt::Key_Up:
            return vk::kUp;
        case Qt::Key_Right:
            return vk::kRight;
        case Qt::Key_Down:
            return vk::kDown;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Pause:
            return 0x13;
        default:
            break;
    }
    // Relies on consecutive codes on both sides: F5 lies 4 past F1 and gives vk::kF1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::kF1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        // Qt numbers letters by their capitals, so A gives 0x41 with or without Shift.
        return qtKey;  // letters and digits share their ASCII codes
    }
    return 0;
}

}  // namespace quenby
