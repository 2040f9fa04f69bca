/*
 * Stacks buttons from a running position and finds a command by its button's window.
 * layoutVertical comes before addButton, and createWindows reaches only the buttons added before
 * it.
 */
#include "ui/button_bar.h"

namespace quenby {

void ButtonBar::layoutVertical(int x, int y, int width) {
    nextX_ = x;
    nextY_ = y;
    buttonWidth_ = width;
    vertical_ = true;
}

Button* ButtonBar::addButton(std::string_view caption, int commandId, int extent) {
    if (!vertical_) return nullptr;
    Button& button = appendNew<Button>(caption, commandId);
    button.setSize(buttonWidth_, extent);
    button.setPosition(float(nextX_), float(nextY_), 0.0f);
    // From y 10, heights of 30 and 50 place buttons at 10 and 40 and leave 90 for the next.
    nextY_ += extent;
    buttons_.push_back(&button);
    return &button;
}

void ButtonBar::createWindows(ButtonParent& parent) {
    for (Button* button : buttons_) button->createWindow(parent);
}

int ButtonBar::commandForControl(const ButtonWindow* control) const {
    int command = 0;
    // A button without a window also answers null, so a null control would match it.
    if (!control) return 0;
    for (const Button* button : buttons_) {
        if (button->window() == control) command = button->commandId();
    }
    return command;
}

void ButtonBar::moveAll(int dx, int dy) {
    for (Button* button : buttons_) button->moveWindow(dx, dy);
}

}  // namespace quenby
