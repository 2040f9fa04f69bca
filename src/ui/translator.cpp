/*
 * Parses a string table into two parallel lists, keys_ and texts_, and uses them to rewrite menu
 * items and button captions in place. The texts found before rewriting are saved, so reset can put
 * the keys back before another table is applied. The window and the button bar are borrowed
 * pointers: detach must be called before they go away while the translator lives on.
 */
#include "ui/translator.h"

#include <algorithm>

#include "ui/button_bar.h"

namespace quenby {

namespace {

constexpr std::string_view kKeyMarker = "|key|";
constexpr std::string_view kTextMarker = "|str|";

const std::string& missingText() {
    static const std::string text(Translator::kMissing);
    return text;
}

}  // namespace

Translator::~Translator() {
    // Set before reset so that the restore steps skip the menu and the buttons, which may be gone
    // by now.
    shuttingDown_ = true;
    reset();
}

void Translator::attachWindow(MenuHost* window) {
    window_ = window;
    Menu* menu = window ? window->menu() : nullptr;
    if (menu) {
        // Runs while menu_ still points to the old menu, so the saved texts return to the menu
        // they came from. It also drops the loaded table, so loadTable has to follow. A null
        // window, or one without a menu, leaves menu_ unchanged.
        reset();
        menu_ = menu;
    }
}

void Translator::detach() {
    window_ = nullptr;
    menu_ = nullptr;
    buttonBar_ = nullptr;
    buttonsTranslated_ = false;
    savedMenuTexts_.clear();
    savedCaptions_.clear();
}

void Translator::loadTable(std::string_view table) {
    reset();
    parse(table);
    translateMenu();
    translateButtons();
    if (window_) window_->redrawMenuBar();
}

const std::string& Translator::translate(std::string_view key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return texts_[i];
    }
    return missingText();
}

void Translator::parse(std::string_view table) {
    table = table.substr(0, table.find('\0'));
    std::size_t at = table.find(kKeyMarker);
    while (at != std::string_view::npos) {
        std::size_t keyBegin = at + kKeyMarker.size();
        std::size_t keyEnd = table.find(kTextMarker, keyBegin);
        // A key without a text marker ends the parsing; the records before it stay.
        if (keyEnd == std::string_view::npos) break;
        std::size_t textBegin = keyEnd + kTextMarker.size();
        std::size_t next = table.find(kKeyMarker, textBegin);
        // In "|key|[a]|str|Yes|key|[b]|str|No" the first text begins at 13 and the next marker is
        // at 16, which gives "Yes".
        std::size_t textEnd = next == std::string_view::npos ? table.size() : next;
        // Over-long fields are cut to the lengths a record may have.
        keys_.emplace_back(table.substr(keyBegin, std::min(keyEnd - keyBegin, kMaxKeyLength)));
        texts_.push_back(
            fillIn(table.substr(textBegin, std::min(textEnd - textBegin, kMaxTextLength))));
        at = next;
    }
}

std::string Translator::fillIn(std::string_view text) const {
    std::string filled(text);
    for (const auto& [name, value] : fillIns_) {
        // The search goes on behind the inserted value, so a value that contains its own name is
        // not replaced again.
        for (std::size_t at = filled.find(name); at != std::string::npos;
             at = filled.find(name, at + value.size())) {
            filled.replace(at, name.size(), value);
        }
    }
    // Cut once more, because the inserted values can make the text longer.
    return filled.substr(0, kMaxTextLength);
}

void Translator::translateMenu() {
    if (!menu_) return;
    restoreMenu();
    forEachMenuItem(menu_->items, [this](MenuItem& item, int depth) {
        std::string text = item.text.substr(0, kMaxMenuText);
        // Saved even for an item that is not translated, because restoreMenu matches texts to
        // items by position.
        savedMenuTexts_.push_back(text);
        if (!(depth == 0 && text == " ")) item.text = translate(text);
    });
}

void Translator::translateButtons() {
    if (!buttonBar_) return;
    restoreButtons();
    for (Button* button : buttonBar_->buttons()) {
        if (button->caption().empty()) continue;
        savedCaptions_.emplace_back(button, button->caption());
        button->setCaption(translate(button->caption()));
    }
    buttonsTranslated_ = true;
}

void Translator::restoreMenu() {
    if (menu_ && !savedMenuTexts_.empty() && !shuttingDown_) {
        std::size_t next = 0;
        forEachMenuItem(menu_->items, [this, &next](MenuItem& item, int) {
            if (next < savedMenuTexts_.size()) item.text = savedMenuTexts_[next++];
        });
    }
    savedMenuTexts_.clear();
}

void Translator::restoreButtons() {
    if (buttonsTranslated_ && buttonBar_ && !shuttingDown_) {
        for (auto& [button, caption] : savedCaptions_) button->setCaption(caption);
    }
    savedCaptions_.clear();
    buttonsTranslated_ = false;
}

// The keys are put back into the menu and captions before the table is dropped.
void Translator::reset() {
    restoreMenu();
    restoreButtons();
    keys_.clear();
    texts_.clear();
}

Translator& translator() {
    static Translator instance;
    return instance;
}

}  // namespace quenby
