#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/menu.h"

namespace quenby {

class Button;
class ButtonBar;

// The window whose menu the translator rewrites.
class MenuHost {
public:
    virtual ~MenuHost() = default;

    virtual Menu* menu() = 0;  // null when the window has no menu
    // Shows the menu's current texts.
    virtual void redrawMenuBar() = 0;
};

// Turns translation keys such as "[mnu_game_new]" into the texts of the
// loaded string table, and rewrites the window's menu items and the button
// captions in place, keeping what they showed before so that the next load
// starts again from the keys. Texts are Windows-1252.
//
// A table is a sequence of records "|key|" key "|str|" text; a text ends
// where the next "|key|" begins, the last one at the end (or at a zero).
class Translator {
public:
    static constexpr std::string_view kMissing = "[translation missing]";
    static constexpr std::size_t kMaxKeyLength = 1023;
    static constexpr std::size_t kMaxTextLength = 8079;
    static constexpr std::size_t kMaxMenuText = 199;

    Translator() = default;
    virtual ~Translator();

    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    void attachWindow(MenuHost* window);
    void setButtonBar(ButtonBar* bar) { buttonBar_ = bar; }
    // Forgets the window and the bar without touching them (they are being
    // destroyed).
    void detach();

    // Names a text may hold in braces ("{pause}") and what stands there
    // instead (the keys the player chose); they take effect with the next
    // loadTable.
    using FillIn = std::pair<std::string, std::string>;
    void setFillIns(std::vector<FillIn> fillIns) { fillIns_ = std::move(fillIns); }
    void loadTable(std::string_view table);
    // The text of the first record with exactly this key, else kMissing. It
    // stays valid until the next loadTable.
    const std::string& translate(std::string_view key) const;

    const std::vector<std::string>& keys() const { return keys_; }

private:
    void reset();
    void parse(std::string_view table);
    std::string fillIn(std::string_view text) const;
    void translateMenu();
    void translateButtons();
    void restoreMenu();
    void restoreButtons();

    MenuHost* window_ = nullptr;
    Menu* menu_ = nullptr;
    ButtonBar* buttonBar_ = nullptr;
    bool buttonsTranslated_ = false;
    bool shuttingDown_ = false;
    std::vector<std::string> keys_;
    std::vector<std::string> texts_;
    std::vector<FillIn> fillIns_;
    std::vector<std::string> savedMenuTexts_;
    std::vector<std::pair<Button*, std::string>> savedCaptions_;
};

// The program's translator.
Translator& translator();

}  // namespace quenby
