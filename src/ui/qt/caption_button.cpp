/*
 * Draws a push button in two steps, the style's frame and then a left-aligned caption, and adapts
 * it to the ButtonWindow interface. setGeometry scales font, place and size together from the
 * window's current layout, so it must be called again when that layout changes.
 */
#include "ui/qt/caption_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "ui/qt/qt_text.h"

namespace quenby {

CaptionButton::CaptionButton(bool multiLine, QWidget* parent)
    : QPushButton(parent), multiLine_(multiLine) {
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    QFont captionFont = font();
    captionFont.setPixelSize(kFontPixels);
    setFont(captionFont);
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text left in, the style would draw its own caption beneath the one drawn below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The margin grows with the font: at scale 2 the font has 22 pixels and the margin is 6.
    int margin = kTextMargin * std::max(1, font().pixelSize() / kFontPixels);
    QRect textArea = rect().adjusted(margin, 2, -margin, -2);
    if (isDown()) textArea.translate(1, 1);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | (multiLine_ ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, textArea, flags, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
}

CaptionButtonWindow::CaptionButtonWindow(CaptionButton* widget, const ViewLayout& layout)
    : widget_(widget), layout_(layout) {}

CaptionButtonWindow::~CaptionButtonWindow() {
    // The parent may have deleted the widget already; the QPointer is then null and the delete
    // does nothing.
    delete widget_.data();
}

void CaptionButtonWindow::setText(std::string_view text) {
    if (widget_) widget_->setText(fromWindows1252(text));
}

void CaptionButtonWindow::setGeometry(int x, int y, int width, int height) {
    if (!widget_) return;
    QFont scaled = widget_->font();
    scaled.setPixelSize(CaptionButton::kFontPixels * layout_.scale);
    widget_->setFont(scaled);
    widget_->setGeometry(layout_.toWidgetX(x), layout_.toWidgetY(y), width * layout_.scale,
                         height * layout_.scale);
    widget_->update();
}

}  // namespace quenby
