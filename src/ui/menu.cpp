/*
 * Builds the menu tree with a stack of open item lists: a popup pushes its own list, END pops it,
 * and other entries go into the innermost one.
 */
#include "ui/menu.h"

#include "ui/resource_script.h"

namespace quenby {

std::optional<Menu> parseMenu(std::span<const std::uint8_t> bytes) {
    auto lines = parseResourceScript(bytes);
    if (!lines) return std::nullopt;
    Menu menu;
    // The chain of open popups; the bar itself is the bottom.
    std::vector<std::vector<MenuItem>*> open = {&menu.items};
    for (const ScriptLine& line : *lines) {
        std::vector<MenuItem>& into = *open.back();
        bool disabled = line.hasFlag("DISABLED");
        if (line.keyword == "POPUP" && line.text && line.numbers.empty()) {
            // The bar counts as one entry, so four nested popups are accepted and a fifth is
            // refused.
            if (int(open.size()) > kMaxMenuDepth) return std::nullopt;
            MenuItem& item = into.emplace_back();
            item.popup = true;
            item.text = *line.text;
            item.enabled = !disabled;
            // This pointer stays valid because the list holding the popup does not grow until END
            // closes it.
            open.push_back(&item.items);
        } else if (line.keyword == "ITEM" && line.text && line.numbers.size() == 1 &&
                   line.numbers[0] >= 0 && line.numbers[0] <= 0xFFFF) {
            MenuItem& item = into.emplace_back();
            item.id = line.numbers[0];
            item.text = *line.text;
            item.enabled = !disabled;
        } else if (line.keyword == "SEPARATOR" && !line.text && line.numbers.empty()) {
            into.emplace_back().separator = true;
        } else if (line.keyword == "END" && open.size() > 1) {
            open.pop_back();
        } else {
            return std::nullopt;
        }
    }
    // A popup left without its END refuses the script.
    if (open.size() != 1) return std::nullopt;
    return menu;
}

MenuItem* findMenuItem(Menu& menu, int commandId) {
    MenuItem* found = nullptr;
    forEachMenuItem(menu.items, [&](MenuItem& item, int) {
        // The walk cannot stop early, so the first match is kept by hand. Popups keep id 0 and are
        // skipped, or a search for 0 could return one.
        if (!found && !item.popup && item.id == commandId) found = &item;
    });
    return found;
}

}  // namespace quenby
