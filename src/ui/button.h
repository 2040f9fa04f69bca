#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/actor.h"

namespace quenby {

// The toolkit's push button behind a Button. Positions are client-area
// pixels of the windowed layout; the toolkit side maps them when the
// picture is scaled.
class ButtonWindow {
public:
    virtual ~ButtonWindow() = default;

    virtual void setText(std::string_view text) = 0;  // Windows-1252
    virtual void setGeometry(int x, int y, int width, int height) = 0;
};

// How a button window is drawn: always a push button with left-aligned
// text; multi-line text breaks at line feeds and wraps.
struct ButtonStyle {
    bool multiLine = false;
};

// The window that creates button windows as its children.
class ButtonParent {
public:
    virtual ~ButtonParent() = default;

    virtual std::unique_ptr<ButtonWindow> createButton(const ButtonStyle& style,
                                                       std::string_view caption, int x, int y,
                                                       int width, int height) = 0;
};

// One push button of the column beside the picture. It is an Actor only for
// its position and lifetime; no world holds or draws it.
class Button : public Actor {
public:
    static constexpr std::size_t kMaxCaption = 49;
    static constexpr std::string_view kOverflowCaption = "caption to long";

    Button(std::string_view caption, int commandId);
    ~Button() override;

    // A text of 50 or more characters shows the overflow caption instead.
    void setCaption(std::string_view text);
    const std::string& caption() const { return caption_; }
    int commandId() const { return commandId_; }
    ButtonWindow* window() const { return window_.get(); }

    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    bool multiLine() const { return multiLine_; }

    void createWindow(ButtonParent& parent);
    // Places the window at the button's position moved by (dx, dy).
    void moveWindow(int dx, int dy);

private:
    std::string caption_;
    ButtonParent* parent_ = nullptr;
    std::unique_ptr<ButtonWindow> window_;
    int commandId_;
    int width_ = 100;
    int height_ = 30;
    bool multiLine_ = false;
};

}  // namespace quenby
