#include "desktop/fresh_press_guard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/clock.h"

namespace quenby {

FreshPressGuard::FreshPressGuard(FreshPressRule& rule, Clock& clock) : rule_(rule), clock_(clock) {
    // Key events go to whichever control has the focus: watch them all.
    QCoreApplication::instance()->installEventFilter(this);
}

FreshPressGuard::~FreshPressGuard() {
    QCoreApplication::instance()->removeEventFilter(this);
}

FreshPressGuard::Scope::Scope(FreshPressGuard& guard, QWidget& dialog)
    : guard_(guard), previous_(guard.dialog_) {
    guard_.dialog_ = &dialog;
}

FreshPressGuard::Scope::~Scope() {
    guard_.dialog_ = previous_;
}

bool FreshPressGuard::inDialog(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && dialog_ && (widget == dialog_ || dialog_->isAncestorOf(widget));
}

bool FreshPressGuard::eventFilter(QObject* watched, QEvent* event) {
    using Move = FreshPressRule::Move;
    QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) rule_.releaseAll(lastKeyTime_);
    bool key =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!key) return false;
    bool guarded = inDialog(watched);
    // While a dialog is guarded, what reaches the rest of the program is
    // not the player's answer and is not noted.
    if (rule_.guarding() && !guarded) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    Move move = type == QEvent::ShortcutOverride ? Move::Check
                : press->isAutoRepeat()          ? Move::Repeat
                : type == QEvent::KeyPress       ? Move::Press
                                                 : Move::Release;
    // The time the key moved, from the display server where it says: the
    // rule compares the player's moves, not when a busy loop came to them.
    std::uint32_t at = press->timestamp() ? std::uint32_t(press->timestamp()) : clock_.nowMs();
    bool through = rule_.pass(press->key(), move, at);
    lastKeyTime_ = at;
    return guarded && !through;
}

}  // namespace quenby
