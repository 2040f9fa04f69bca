#include "desktop/close_box.h"

#include <QCloseEvent>
#include <QWidget>

namespace quenby {

CloseBox::CloseBox(QWidget& window, std::function<void()> closeAsked)
    : window_(window), closeAsked_(std::move(closeAsked)) {
    window_.installEventFilter(this);
}

CloseBox::~CloseBox() {
    window_.removeEventFilter(this);
}

bool CloseBox::eventFilter(QObject* watched, QEvent* event) {
    // Only the window system's close is the player's: close() from the
    // program is not spontaneous.
    if (watched != &window_ || event->type() != QEvent::Close || !event->spontaneous()) {
        return false;
    }
    event->ignore();
    closeAsked_();
    return true;
}

}  // namespace quenby
