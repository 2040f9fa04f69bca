#pragma once

#include <string_view>
#include <vector>

#include "engine/actor_list.h"
#include "ui/button.h"

namespace quenby {

// The column of push buttons beside the picture. The list owns the buttons
// and keeps them in the order they were added.
class ButtonBar : public ActorList {
public:
    ButtonBar() = default;
    virtual ~ButtonBar() = default;

    // Stacks the following buttons downward from (x, y), each width wide.
    void layoutVertical(int x, int y, int width);
    // Adds a button of the bar's width and the given height at the next
    // place; none (and nothing added) when no layout was set.
    Button* addButton(std::string_view caption, int commandId, int extent);

    int barWidth() const { return buttonWidth_ + 2; }
    void createWindows(ButtonParent& parent);
    // The command of the button whose window is control (the last if
    // several), 0 when none is.
    int commandForControl(const ButtonWindow* control) const;
    // Every button window at its base position moved by (dx, dy).
    void moveAll(int dx, int dy);

    const std::vector<Button*>& buttons() const { return buttons_; }

private:
    bool vertical_ = false;
    int buttonWidth_ = 0;
    int nextX_ = 0;
    int nextY_ = 0;
    std::vector<Button*> buttons_;  // the list's buttons, in order
};

}  // namespace quenby
