#pragma once

#include <QObject>
#include <cstdint>

#include "app/fresh_press_rule.h"

class QWidget;

namespace quenby {

class Clock;

// Feeds every key event of the program to the program's fresh-press rule
// and, while a dialog is guarded (the program starts guarding for the
// dialogs that want it), lets only the presses the rule finds fresh reach
// it. Mouse clicks are always deliberate and go through. Lives as long as
// the program's window, so that a dialog knows which keys moved before it.
class FreshPressGuard : public QObject {
public:
    FreshPressGuard(FreshPressRule& rule, Clock& clock);
    ~FreshPressGuard() override;

    FreshPressGuard(const FreshPressGuard&) = delete;
    FreshPressGuard& operator=(const FreshPressGuard&) = delete;

    // While it lives, the dialog is the one the rule may guard.
    class Scope {
    public:
        Scope(FreshPressGuard& guard, QWidget& dialog);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FreshPressGuard& guard_;
        // The one guarded before (the window under a dialog), again after.
        QWidget* previous_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inDialog(QObject* watched) const;

    FreshPressRule& rule_;
    Clock& clock_;
    QWidget* dialog_ = nullptr;
    // The time of the last key event, in the key events' own clock.
    std::uint32_t lastKeyTime_ = 0;
};

}  // namespace quenby
