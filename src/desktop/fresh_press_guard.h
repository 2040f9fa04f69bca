#pragma once

#include <QObject>
#include <cstdint>

#include "app/fresh_press_rule.h"

class QWidget;

namespace quenby {

class Clock;

// Feeds every key event of the program to the fresh-press rule and, while a
// dialog is guarded, lets only the presses the rule finds fresh reach it.
// Mouse clicks are always deliberate and go through. Lives as long as the
// program's window, so that a dialog knows which keys moved before it.
class FreshPressGuard : public QObject {
public:
    explicit FreshPressGuard(Clock& clock);
    ~FreshPressGuard() override;

    FreshPressGuard(const FreshPressGuard&) = delete;
    FreshPressGuard& operator=(const FreshPressGuard&) = delete;

    // While it lives, the dialog answers only fresh presses.
    class Scope {
    public:
        Scope(FreshPressGuard& guard, QWidget& dialog);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FreshPressGuard& guard_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inDialog(QObject* watched) const;

    Clock& clock_;
    FreshPressRule rule_;
    QWidget* dialog_ = nullptr;
    // The time of the last key event, in the key events' own clock.
    std::uint32_t lastKeyTime_ = 0;
};

}  // namespace quenby
