#pragma once

#include <QFont>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/menu.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quenby {

// The window's menu bar, made from the menu resource: a toolkit action for
// every item the translator walks, the check marks the program sets, and
// the font and height scaled with the zoom.
class WindowMenuBar {
public:
    // The menu resource; false when it is missing or malformed.
    bool load(int resourceId);
    bool loaded() const { return loaded_; }
    Menu& menu() { return menu_; }

    // Makes the toolkit's menu bar in parent; a chosen item calls
    // onCommand with its id.
    QMenuBar* create(QWidget* parent, std::function<void(int)> onCommand);
    QMenuBar* bar() const { return bar_; }

    QAction* action(int commandId) const;
    void setChecked(int commandId, bool checked);
    // Shows the item with this text, or hides it for an empty one.
    void setNote(int commandId, std::string_view text);
    // The items' texts again, after the translator changed them.
    void redraw();
    // The bar's and its menus' font and height at a scale of the zoom-1
    // size; false when they had that scale already.
    bool scale(int scale);
    int heightAtOne() const { return heightAtOne_; }

private:
    // Adds the items to the bar or to a popup, popups with their own items.
    void addItems(const std::vector<MenuItem>& items, QMenuBar* bar, QMenu* popup);
    // With no menu open any more, the keyboard goes from the bar back to
    // the window.
    void giveKeysBack();

    Menu menu_;
    bool loaded_ = false;
    QMenuBar* bar_ = nullptr;
    std::function<void(int)> onCommand_;
    int heightAtOne_ = 0;
    int scale_ = 0;
    QFont fontAtOne_;
    // The check marks the menu's actions show, by command.
    std::vector<std::pair<int, bool>> shownChecks_;
    // The toolkit action of every item the translator walks, in its order.
    std::vector<QAction*> actions_;
    std::vector<QMenu*> popups_;
};

}  // namespace quenby
