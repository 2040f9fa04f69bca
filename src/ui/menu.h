#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenby {

// A menu bar: top-level items, each either a command or a popup with items
// of its own. Texts are Windows-1252.
struct MenuItem {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;  // shows a check mark
    bool separator = false;
    std::vector<MenuItem> items;  // a popup's entries
    bool popup = false;
};

struct Menu {
    std::vector<MenuItem> items;
};

// Reads a menu resource:
//   POPUP "text" [DISABLED]   opens a popup, closed by END
//   ITEM id "text" [DISABLED] a command
//   SEPARATOR
// Popups nest at most kMaxMenuDepth deep. None when the script is malformed.
std::optional<Menu> parseMenu(std::span<const std::uint8_t> bytes);

constexpr int kMaxMenuDepth = 4;

// Calls visit(item, depth) for every item but separators, each popup before
// its own items (depth 0 for the bar's items), in menu order. The
// translator and the window walk the menu in this one order.
template <typename Items, typename Visit>
void forEachMenuItem(Items& items, Visit&& visit, int depth = 0) {
    for (auto& item : items) {
        if (item.separator) continue;
        visit(item, depth);
        forEachMenuItem(item.items, visit, depth + 1);
    }
}

// The command item with this id, null when there is none.
MenuItem* findMenuItem(Menu& menu, int commandId);

}  // namespace quenby
