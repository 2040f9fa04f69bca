/*
 * Scales fonts and menu items to the zoom, which is looked up from the main window that owns a
 * widget.
 */
#include "ui/qt/zoomed_widgets.h"

#include <QApplication>
#include <QWidget>

#include "ui/qt/main_window.h"

namespace quenby {

QFont zoomedFont(const QFont& atOne, int scale) {
    QFont font = atOne;
    // Qt reports a pixel size of -1 for a font set in points, so such a font is scaled by points:
    // 9 at scale 3 becomes 27.
    if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() * scale);
    } else {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    return font;
}

int ownersScale(const QWidget* owner) {
    for (const QWidget* widget = owner; widget; widget = widget->parentWidget()) {
        if (auto* window = dynamic_cast<const MainWindow*>(widget))
            return window->viewLayout().scale;
    }
    // An owner outside any main window gets 1; the search through the top-level windows is for a
    // null owner.
    if (owner) return 1;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<const MainWindow*>(widget))
            return window->viewLayout().scale;
    }
    return 1;
}

void followOwnersScale(QWidget& dialog, const QWidget* owner) {
    int scale = ownersScale(owner);
    if (scale > 1) dialog.setFont(zoomedFont(QApplication::font(&dialog), scale));
}

QSize RoomyMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
    QSize wanted = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) wanted.rwidth() += wanted.height();
    return wanted;
}

}  // namespace quenby
