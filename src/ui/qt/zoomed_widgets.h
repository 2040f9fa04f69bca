#pragma once

#include <QFont>
#include <QProxyStyle>

class QWidget;

namespace quenby {

// A font at a whole-number scale of its zoom-1 size (pixels or points as
// the font has them).
QFont zoomedFont(const QFont& atOne, int scale);

// The scale the game's window shows its picture at (the zoom, or the full
// screen's scale) for a widget it owns, or for a window without an owner
// while the game's window is open; 1 otherwise.
int ownersScale(const QWidget* owner);

// Gives a dialog or message box the toolkit's font at its owner's scale,
// so it is as readable as the window it stands over.
void followOwnersScale(QWidget& dialog, const QWidget* owner);

// The menus' style: the base style with every menu item wider by its own
// height. Styles draw the check column at a share of the item's height but
// reserve it at a fixed width, so a tall (zoomed) item would elide its text.
class RoomyMenuStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

}  // namespace quenby
