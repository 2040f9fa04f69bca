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

}  // namespace quenby
