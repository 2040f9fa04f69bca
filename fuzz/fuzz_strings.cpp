// String tables: the parse into keys and texts, the lookups, and the menu
// and button translation with its restore on the next load.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ui/button_bar.h"
#include "ui/menu.h"
#include "ui/translator.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

class FixedMenuHost : public MenuHost {
public:
    FixedMenuHost() {
        MenuItem game{.text = "[mnu_game]", .popup = true};
        game.items.push_back({.id = 40001, .text = "[mnu_game_new]"});
        game.items.push_back({.separator = true});
        game.items.push_back({.id = 40002, .text = "[ok]"});
        menu_.items.push_back(game);
        menu_.items.push_back({.text = " ", .enabled = false});
        menu_.items.push_back({.id = 40003, .text = "[mnu_help]"});
    }

    Menu* menu() override { return &menu_; }
    void redrawMenuBar() override {}

    Menu menu_;
};

std::string shownCaption(const std::string& text) {
    return text.size() > Button::kMaxCaption ? std::string(Button::kOverflowCaption) : text;
}

// Every item and caption shows the translation of its key.
void checkTranslated(const Translator& translator, const Menu& original, const Menu& shown,
                     const std::vector<std::string>& keys, const ButtonBar& bar) {
    for (std::size_t i = 0; i < original.items.size(); ++i) {
        const MenuItem& item = original.items[i];
        const std::string expected = item.text == " " ? item.text : translator.translate(item.text);
        require(shown.items[i].text == expected);
        for (std::size_t j = 0; j < item.items.size(); ++j) {
            if (item.items[j].separator) continue;
            require(shown.items[i].items[j].text == translator.translate(item.items[j].text));
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        require(bar.buttons()[i]->caption() == shownCaption(translator.translate(keys[i])));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view table(reinterpret_cast<const char*>(data), size);
    FixedMenuHost host;
    const Menu original = host.menu_;
    ButtonBar bar;
    bar.layoutVertical(0, 0, 100);
    const std::vector<std::string> captions = {"[bgrp_reg]", "[ok]", "[bgrp_send]"};
    for (const std::string& caption : captions) bar.addButton(caption, 40010, 30);

    Translator translator;
    translator.attachWindow(&host);
    translator.setButtonBar(&bar);
    translator.loadTable(table);

    // A record takes at least the two markers.
    const std::vector<std::string>& keys = translator.keys();
    require(keys.size() <= size / 10);
    for (const std::string& key : keys) {
        require(key.size() <= Translator::kMaxKeyLength);
        // Keys and texts are cut out of the table, never made up.
        require(table.find(key) != std::string_view::npos);
        const std::string& text = translator.translate(key);
        require(text.size() <= Translator::kMaxTextLength);
        require(table.find(text) != std::string_view::npos);
    }
    checkTranslated(translator, original, host.menu_, captions, bar);

    // The next load starts again from the keys.
    translator.loadTable("|key|[ok]|str|OK");
    checkTranslated(translator, original, host.menu_, captions, bar);
    translator.detach();
    return 0;
}
