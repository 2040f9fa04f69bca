#pragma once

#include <QPointer>
#include <QPushButton>

#include "ui/button.h"
#include "ui/view_layout.h"

namespace quenby {

// A push button that never takes the keyboard focus and draws its caption
// left-aligned; a multi-line one breaks at line feeds and wraps words.
class CaptionButton : public QPushButton {
public:
    CaptionButton(bool multiLine, QWidget* parent);

    bool multiLine() const { return multiLine_; }
    // The pixel size of the caption font at scale 1.
    static constexpr int kFontPixels = 11;
    static constexpr int kTextMargin = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool multiLine_;
};

// The toolkit side of a Button: places the widget through the window's
// current layout, so that it follows the picture when full screen scales.
class CaptionButtonWindow : public ButtonWindow {
public:
    CaptionButtonWindow(CaptionButton* widget, const ViewLayout& layout);
    ~CaptionButtonWindow() override;

    void setText(std::string_view text) override;
    void setGeometry(int x, int y, int width, int height) override;

    CaptionButton* widget() const { return widget_; }

private:
    QPointer<CaptionButton> widget_;
    const ViewLayout& layout_;
};

}  // namespace quenby
