#include "desktop/fresh_press_guard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/clock.h"

namespace quenby {

FreshPressGuard::FreshPressGuard(QWidget& dialog, Clock& clock)
    : dialog_(dialog), clock_(clock), start_(clock.nowMs()) {
    // Key events go to whichever control has the focus: watch them all.
    QCoreApplication::instance()->installEventFilter(this);
}

FreshPressGuard::~FreshPressGuard() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool FreshPressGuard::inDialog(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == &dialog_ || dialog_.isAncestorOf(widget));
}

bool FreshPressGuard::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    bool key =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!key || !inDialog(watched)) return false;
    bool quiet = clock_.nowMs() - start_ < kQuietMs;
    auto* press = static_cast<QKeyEvent*>(event);
    bool fresh = freshKeys_.count(press->key()) != 0;
    // Without the server's detectable repeat a held key repeats as a
    // release and a press at once, which the toolkit may not mark: a press
    // right after a release that did nothing is such a repeat.
    auto stale = staleReleases_.find(press->key());
    bool repeatPair =
        stale != staleReleases_.end() && clock_.nowMs() - stale->second < kRepeatGapMs;
    if (type == QEvent::KeyPress && !press->isAutoRepeat() && !quiet && !repeatPair) {
        freshKeys_.insert(press->key());
        return false;
    }
    if (type == QEvent::KeyRelease && !press->isAutoRepeat() && fresh) {
        freshKeys_.erase(press->key());
        return false;
    }
    if (type == QEvent::KeyRelease) staleReleases_[press->key()] = clock_.nowMs();
    // A repeat, a release or a shortcut check of a key that went down
    // before (or in the quiet time) does nothing.
    return !fresh;
}

}  // namespace quenby
