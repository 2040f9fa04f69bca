/*
 * Turns a parsed menu resource into a Qt menu bar and keeps its actions in step with the menu
 * model. load has to come first and create second, since create builds the actions from menu_.
 * Actions are stored by position, and later lookups pair them with forEachMenuItem's walk, so both
 * walks must visit the same items in the same order. Marks and notes are written to the model and
 * to the action alike.
 */
#include "ui/qt/window_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/resources.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/zoomed_widgets.h"

namespace quenby {

// A missing resource and one that does not parse end the same way: menu_ becomes empty, so no
// earlier menu outlives a failed load.
bool WindowMenuBar::load(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::Menu, resourceId);
    std::optional<Menu> parsed = bytes ? parseMenu(*bytes) : std::nullopt;
    loaded_ = parsed.has_value();
    menu_ = parsed ? std::move(*parsed) : Menu{};
    return loaded_;
}

QMenuBar* WindowMenuBar::create(QWidget* parent, std::function<void(int)> onCommand) {
    onCommand_ = std::move(onCommand);
    bar_ = new QMenuBar(parent);
    // Keeps the bar a widget inside the window, where the font and height set by scale take
    // effect.
    bar_->setNativeMenuBar(false);
    actions_.clear();
    shownChecks_.clear();
    addItems(menu_.items, bar_, nullptr);
    // Made after the menus, so that the bar deletes it after them.
    auto* style = new RoomyMenuStyle;
    // QWidget::setStyle takes no ownership, so the parent is what deletes the style.
    style->setParent(bar_);
    for (QMenu* popup : popups_) popup->setStyle(style);
    // Measured before any zoom is applied. scale multiplies these values and not the current ones,
    // so repeated zooming does not add up.
    fontAtOne_ = bar_->font();
    heightAtOne_ = bar_->sizeHint().height();
    return bar_;
}

// One of bar and popup is null: the top level goes to the bar, and the recursion passes a popup. A
// submenu's action is stored before its children and a separator stores none, so a menu with New,
// a separator and Exit fills positions 0, 1 and 2.
void WindowMenuBar::addItems(const std::vector<MenuItem>& items, QMenuBar* bar, QMenu* popup) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            if (bar) bar->addSeparator();
            if (popup) popup->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        QString text = fromWindows1252(item.text);
        if (item.popup) {
            QMenu* sub = bar ? bar->addMenu(text) : popup->addMenu(text);
            popups_.push_back(sub);
            // The bar keeps the keyboard once a menu closed with Escape, so
            // Space would open it again: the keys go back to the game.
            // Later, once the bar has taken them.
            QObject::connect(sub, &QMenu::aboutToHide, bar_,
                             [this] { QTimer::singleShot(0, bar_, [this] { giveKeysBack(); }); });
            action = sub->menuAction();
            actions_.push_back(action);
            addItems(item.items, nullptr, sub);
        } else {
            action = bar ? bar->addAction(text) : popup->addAction(text);
            int id = item.id;
            // A checkable action flips its own mark when triggered; the mark
            // shows the program's state, which the command then sets.
            QObject::connect(action, &QAction::triggered, bar_, [this, action, id] {
                if (const MenuItem* shown = findMenuItem(menu_, id)) {
                    action->setChecked(shown->checked);
                }
                onCommand_(id);
            });
            actions_.push_back(action);
        }
        action->setEnabled(item.enabled);
    }
}

// Popups advance the position but never match, and the first item with the id wins. A match
// indexes actions_, so create must have run for the current menu_.
QAction* WindowMenuBar::action(int commandId) const {
    std::size_t next = 0;
    QAction* found = nullptr;
    forEachMenuItem(menu_.items, [&](const MenuItem& item, int) {
        if (!found && !item.popup && item.id == commandId) found = actions_[next];
        ++next;
    });
    return found;
}

void WindowMenuBar::setChecked(int commandId, bool checked) {
    // The main loop sets its marks every pass; a mark the menu shows
    // already is not looked up again.
    auto shown = std::find_if(shownChecks_.begin(), shownChecks_.end(),
                              [commandId](const auto& mark) { return mark.first == commandId; });
    if (shown != shownChecks_.end() && shown->second == checked) return;
    MenuItem* item = findMenuItem(menu_, commandId);
    if (!item) return;
    // The model is set first because the triggered handler reads the mark back from it.
    item->checked = checked;
    if (QAction* found = action(commandId)) {
        // Qt ignores setChecked on an action that is not checkable, so this comes first.
        found->setCheckable(true);
        found->setChecked(checked);
        if (shown != shownChecks_.end()) {
            shown->second = checked;
        } else {
            shownChecks_.emplace_back(commandId, checked);
        }
    }
}

void WindowMenuBar::setNote(int commandId, std::string_view text) {
    MenuItem* item = findMenuItem(menu_, commandId);
    if (!item) return;
    // An empty note hides the action but leaves the model's text as it was.
    if (!text.empty()) item->text = std::string(text);
    if (QAction* found = action(commandId)) {
        found->setText(fromWindows1252(text));
        found->setVisible(!text.empty());
    }
}

void WindowMenuBar::giveKeysBack() {
    // Moving from one menu to the next also hides the first; the popup open by then keeps the
    // keyboard where it is.
    if (QApplication::activePopupWidget() || !bar_->hasFocus()) return;
    bar_->window()->setFocus(Qt::PopupFocusReason);
}

void WindowMenuBar::redraw() {
    if (!bar_) return;
    std::size_t next = 0;
    forEachMenuItem(menu_.items, [&](const MenuItem& item, int) {
        actions_[next++]->setText(fromWindows1252(item.text));
    });
    bar_->update();
}

bool WindowMenuBar::scale(int scale) {
    // scale_ starts at 0, so a first call with scale 1 is still applied.
    if (!bar_ || scale == scale_) return false;
    scale_ = scale;
    QFont font = zoomedFont(fontAtOne_, scale);
    bar_->setFont(font);
    for (QMenu* popup : popups_) popup->setFont(font);
    bar_->setFixedHeight(heightAtOne_ * scale);
    return true;
}

}  // namespace quenby
