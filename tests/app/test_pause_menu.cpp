// The pause menu in the picture: its keys, its questions, its lines in both
// languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pause_menu.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/resources.h"
#include "ui/translator.h"

namespace quenby {
namespace {

using Outcome = PauseMenu::Outcome;
constexpr int kEscape = 0x1B;

struct Case {
    const char* what;
    bool duringGame;
    std::vector<int> keys;
    Outcome last;    // what the last key asked for
    bool open;       // the menu afterwards
    int markedLine;  // afterwards, when open
};

TEST(PauseMenu, KeysMoveChooseAndAskFirstDuringAGame) {
    const Case cases[] = {
        {"Return on the first item resumes", true, {vk::kReturn}, Outcome::Resume, false, -1},
        {"Escape resumes", true, {kEscape}, Outcome::Resume, false, -1},
        {"Down twice and Space opens the settings, the menu stays",
         true,
         {vk::kDown, vk::kDown, vk::kSpace},
         Outcome::OpenSettings,
         true,
         3},
        {"Up from the first wraps to Quit, which asks during a game, on No",
         true,
         {vk::kUp, vk::kReturn},
         Outcome::None,
         true,
         2},
        {"Quit asked and Yes quits",
         true,
         {vk::kUp, vk::kReturn, vk::kUp, vk::kReturn},
         Outcome::Quit,
         false,
         -1},
        {"Quit asked and No goes back to Quit in the menu",
         true,
         {vk::kUp, vk::kReturn, vk::kReturn},
         Outcome::None,
         true,
         4},
        {"New game asked, Escape goes back to New game",
         true,
         {vk::kDown, vk::kReturn, kEscape},
         Outcome::None,
         true,
         2},
        {"New game asked and Yes starts one",
         true,
         {vk::kDown, vk::kReturn, vk::kDown, vk::kReturn},
         Outcome::NewGame,
         false,
         -1},
        {"without a game New game and Quit do not ask",
         false,
         {vk::kDown, vk::kReturn},
         Outcome::NewGame,
         false,
         -1},
        {"without a game Quit does not ask",
         false,
         {vk::kUp, vk::kSpace},
         Outcome::Quit,
         false,
         -1},
        {"other keys do nothing", true, {'A', vk::kLeft, vk::kF1}, Outcome::None, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PauseMenu menu;
        menu.open();
        Outcome last = Outcome::None;
        for (int key : c.keys) last = menu.press(key, c.duringGame);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(menu.isOpen(), c.open);
        EXPECT_EQ(menu.markedLine(), c.markedLine);
    }
}

TEST(PauseMenu, AQuestionAskedOnItsOwnResumesOnNo) {
    PauseMenu menu;
    menu.ask(PauseMenu::Question::NewGame);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.markedLine(), 2);  // No
    EXPECT_EQ(menu.press(vk::kReturn, true), Outcome::Resume);
    EXPECT_FALSE(menu.isOpen());
    menu.ask(PauseMenu::Question::Quit);
    menu.press(vk::kUp, true);
    EXPECT_EQ(menu.press(vk::kReturn, true), Outcome::Quit);
    EXPECT_EQ(menu.press(vk::kReturn, true), Outcome::None);  // closed
}

std::string table(const char* name) {
    auto bytes = embeddedResources().find(ResourceType::RawData, name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(PauseMenu, ItsLinesComeFromTheStringTablesOfBothLanguages) {
    struct Language {
        const char* table;
        std::vector<std::string> menu, question;
    } languages[] = {
        {"strings_en",
         {"Paused", "Resume", "New game", "Settings", "Quit", "",
          "Arrows and Return choose, Esc or P goes on"},
         {"Quit the game?", "Yes", "No", "", "Arrows and Return choose, Esc or P goes on"}},
        {"strings_sv",
         {"Pausat", "Forts\xE4tt", "Nytt spel", "Inst\xE4llningar", "Avsluta", "",
          "Pilar och Retur v\xE4ljer, Esc eller P forts\xE4tter"},
         {"Avsluta spelet?", "Ja", "Nej", "",
          "Pilar och Retur v\xE4ljer, Esc eller P forts\xE4tter"}},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.table);
        Translator texts;
        texts.setFillIns({{"{pause}", "P"}});
        texts.loadTable(table(language.table));
        PauseMenu menu;
        menu.open();
        EXPECT_EQ(menu.lines(texts), language.menu);
        menu.ask(PauseMenu::Question::Quit);
        EXPECT_EQ(menu.lines(texts), language.question);
    }
}

}  // namespace
}  // namespace quenby
