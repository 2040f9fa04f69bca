/*
 * Caption, size and position are kept here, so they can be set before a window exists;
 * createWindow builds the window from them. Later captions reach it at once, a new size or
 * position only through moveWindow.
 */
#include "ui/button.h"

namespace quenby {

Button::Button(std::string_view caption, int commandId) : commandId_(commandId) {
    setCaption(caption);
    setPosition(0.0f, 0.0f, 0.0f);
}

Button::~Button() = default;

void Button::setCaption(std::string_view text) {
    caption_ = text.size() > kMaxCaption ? kOverflowCaption : text;
    if (window_) window_->setText(caption_);
}

void Button::setSize(int width, int height) {
    width_ = width;
    height_ = height;
    // A height of 45 is still single-line, 46 is not.
    multiLine_ = height > 45;
}

void Button::createWindow(ButtonParent& parent) {
    parent_ = &parent;
    ButtonStyle style;
    style.multiLine = multiLine_ || caption_.find('\n') != std::string::npos;
    window_ = parent.createButton(style, caption_, pixelX(), pixelY(), width_, height_);
}

void Button::moveWindow(int dx, int dy) {
    if (window_) window_->setGeometry(pixelX() + dx, pixelY() + dy, width_, height_);
}

}  // namespace quenby
