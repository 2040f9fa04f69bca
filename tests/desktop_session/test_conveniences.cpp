// The conveniences of the window under openbox, with real key presses:
// Escape's pause menu in the picture, F1 asking first during a game, M
// muting, and the high-score table from the Spel menu and after a game. The pictures of the pause
// menu and the table in both languages are written for a look where QUENBY_SHOTS names a folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/high_scores.h"
#include "app/key_choices.h"
#include "app/key_map.h"
#include "desktop_fixture.h"
#include "engine/guarded_counter.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/registry.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"

namespace quenby::testing {
namespace {

// The pause's picture drawn anew over the same scene with these lines: the
// one the window shows when its label is in that language.
bool showsPauseLines(Game& game, const std::vector<std::string>& lines, int marked = -1) {
    const ScreenSurface& picture = screen();
    std::vector<std::uint32_t> shown(picture.pixels.data(),
                                     picture.pixels.data() + picture.pixels.count());
    game.drawPausedPicture(lines, marked);
    return std::equal(shown.begin(), shown.end(), picture.pixels.data());
}

class ConveniencesTest : public DesktopFixture {
protected:
    Program& program() { return application_->program(); }
    void startDriving() {
        // The title screen takes its first keys once it has been shown.
        passFor(500);
        key("space");
        ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
        passFor(300);
    }
    // The picture as the window shows it, twice the size, when asked for.
    void shoot(const std::string& name) {
        const char* folder = std::getenv("QUENBY_SHOTS");
        if (!folder) return;
        const ScreenSurface& picture = screen();
        QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width(),
                     picture.height(), picture.width() * 4, QImage::Format_RGB32);
        image.scaled(picture.width() * 2, picture.height() * 2)
            .save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
};

TEST_F(ConveniencesTest, EscapeOpensThePauseMenuInThePictureAndItsKeysChoose) {
    startDriving();
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return game().paused(); }));
    EXPECT_TRUE(program().pauseMenu().isOpen());
    EXPECT_EQ(program().pauseMenu().markedLine(), 1);
    // The picture under the menu is dimmed to half its brightness.
    for (int y = 0; y < screen().height(); y += 7) {
        std::uint32_t pixel = screen().pixels.get(3, y);
        EXPECT_EQ(pixel & 0x00808080u, 0u) << std::hex << pixel << " at y " << std::dec << y;
    }
    shoot("conv-pause-menu-sv");
    key("Down");
    passUntil([&] { return program().pauseMenu().markedLine() == 2; });
    EXPECT_EQ(program().pauseMenu().markedLine(), 2);
    // New game during a game asks first; No is marked and goes back.
    key("Return");
    ASSERT_TRUE(passUntil(
        [&] { return program().pauseMenu().question() == PauseMenu::Question::NewGame; }));
    shoot("conv-pause-question-sv");
    key("Return");
    ASSERT_TRUE(
        passUntil([&] { return program().pauseMenu().question() == PauseMenu::Question::None; }));
    EXPECT_EQ(program().pauseMenu().markedLine(), 2);
    EXPECT_EQ(game().currentWorld(), &game().playWorld());
    // Up to Resume, and Return goes on.
    key("Up");
    key("Return");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_FALSE(program().pauseMenu().isOpen());
    EXPECT_EQ(game().currentWorld(), &game().playWorld());
}

TEST_F(ConveniencesTest, ThePauseMenuSpeaksEnglishToo) {
    window().setPendingCommand(command::kLanguageEnglish);
    passFor(200);
    startDriving();
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return game().paused(); }));
    shoot("conv-pause-menu-en");
    key("P");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_FALSE(program().pauseMenu().isOpen());
}

TEST_F(ConveniencesTest, F1DuringAGameAsksFirstAndOnTheTitleStartsAtOnce) {
    startDriving();
    game().scoreCounter().set(kCounterBias + 40);
    key("F1");
    ASSERT_TRUE(passUntil(
        [&] { return program().pauseMenu().question() == PauseMenu::Question::NewGame; }));
    EXPECT_TRUE(game().paused());
    // Escape: no new game, the game goes on as it was.
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_EQ(game().score(), 40);
    EXPECT_EQ(game().currentWorld(), &game().playWorld());
    // Yes starts one.
    key("F1");
    ASSERT_TRUE(passUntil([&] { return program().pauseMenu().isOpen(); }));
    key("Up");
    key("Return");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().introWorld(); }));
    EXPECT_FALSE(game().paused());
    EXPECT_EQ(game().score(), 0);
}

TEST_F(ConveniencesTest, QuitDuringAGameAsksFirst) {
    startDriving();
    window().setPendingCommand(command::kQuit);
    ASSERT_TRUE(
        passUntil([&] { return program().pauseMenu().question() == PauseMenu::Question::Quit; }));
    EXPECT_FALSE(window().quitRequested());
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_FALSE(window().quitRequested());
}

TEST_F(ConveniencesTest, TheCloseBoxDuringAGameAsksFirstAndOnTheTitleClosesAtOnce) {
    startDriving();
    // The window manager's close, as the title bar's close box gives it.
    tool({"wmctrl", "-i", "-c", windowId()});
    ASSERT_TRUE(
        passUntil([&] { return program().pauseMenu().question() == PauseMenu::Question::Quit; }));
    passFor(200);
    EXPECT_FALSE(window().quitRequested());
    EXPECT_TRUE(window().isVisible());
    // No is marked: the game goes on.
    key("Return");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_FALSE(window().quitRequested());
    EXPECT_EQ(game().currentWorld(), &game().playWorld());
    // Yes ends the program.
    tool({"wmctrl", "-i", "-c", windowId()});
    ASSERT_TRUE(passUntil([&] { return program().pauseMenu().isOpen(); }));
    key("Up");
    key("Return");
    EXPECT_TRUE(passUntil([&] { return window().quitRequested(); }));
}

TEST_F(ConveniencesTest, TheCloseBoxOnTheTitleClosesAtOnce) {
    passFor(300);
    tool({"wmctrl", "-i", "-c", windowId()});
    EXPECT_TRUE(passUntil([&] { return window().quitRequested(); }));
    EXPECT_FALSE(program().pauseMenu().isOpen());
}

TEST_F(ConveniencesTest, MMutesAndUnmutesAllSoundWithItsMarkInTheMenu) {
    passFor(300);
    key("m");
    ASSERT_TRUE(passUntil([&] { return program().player().muted(); }));
    EXPECT_TRUE(theSystem().sound.switchedOff());
    QAction* item = window().menuAction(command::kMute);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(settings_.readInt("muted"), 1u);
    key("m");
    ASSERT_TRUE(passUntil([&] { return !program().player().muted(); }));
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(theSystem().sound.switchedOff());
}

TEST_F(ConveniencesTest, TheHighScoreTableOpensFromTheSpelMenuInBothLanguages) {
    std::filesystem::path file =
        highScoreFile(settingsFiles(defaultRegistryRoot()).settings.parent_path());
    HighScoreTable table;
    table.insert({12450, 4, "2027-01-02", "Åsa"});
    table.insert({8800, 3, "2027-01-03", "tarvo"});
    table.insert({310, 1, "2027-01-04", ""});
    ASSERT_TRUE(saveHighScores(file, table));
    for (int language : {command::kLanguageSwedish, command::kLanguageEnglish}) {
        window().setPendingCommand(language);
        passFor(100);
        clickMenuItem(0, command::kLocalHighScores);
        ASSERT_TRUE(passUntil([&] { return game().paused(); }));
        shoot(language == command::kLanguageSwedish ? "conv-high-scores-sv"
                                                    : "conv-high-scores-en");
        key("Escape");
        ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    }
    std::filesystem::remove(file);
}

// A game good enough for the table asks for its name in the picture,
// prefilled with the name used last; real keys type it.
class NameEntryTest : public ConveniencesTest {
protected:
    void SetUp() override {
        ConveniencesTest::SetUp();
        file_ = highScoreFile(settingsFiles(defaultRegistryRoot()).settings.parent_path());
        std::filesystem::remove(file_);
        ASSERT_TRUE(settings_.writeString("highScoreName", "tarvo"));
    }
    void TearDown() override {
        state().bestScore.set(kCounterBias);
        std::filesystem::remove(file_);
        ConveniencesTest::TearDown();
    }
    // A game of 777 points ends; below the best score, so that no
    // registration prompt asks.
    void endAGame() {
        startDriving();
        state().bestScore.set(kCounterBias + 100000);
        game().scoreCounter().set(kCounterBias + 777);
        game().livesCounter().set(kCounterBias + 0);
    }
    bool typedIs(const std::string& name) {
        return passUntil([&] { return program().nameEntry().typed() == name; });
    }
    std::filesystem::path file_;
};

TEST_F(NameEntryTest, ANameTypedWithRealKeysGoesIntoTheTableAndTheFile) {
    endAGame();
    ASSERT_TRUE(passUntil([&] { return program().nameEntry().isOpen(); }));
    EXPECT_EQ(game().currentWorld(), &game().adWorld());
    EXPECT_TRUE(game().paused());
    EXPECT_EQ(program().nameEntry().typed(), "tarvo");
    // Not in the file before it has its name.
    EXPECT_EQ(loadHighScores(file_).entries().size(), 0u);
    EXPECT_TRUE(showsPauseLines(game(),
                                {"Ett nytt resultat bland de tio b\xE4sta!", "", "Skriv ditt namn:",
                                 "tarvo_", "", "Retur sparar, Esc beh\xE5ller f\xF6rra namnet"},
                                3));
    shoot("conv-name-entry-sv");
    for (const char* letter : {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}) {
        key(letter);
    }
    ASSERT_TRUE(typedIs(""));
    for (const char* letter : {"a", "n", "n", "a", "space", "l", "i", "n", "d"}) key(letter);
    ASSERT_TRUE(typedIs("Anna Lind"));
    shoot("conv-name-typed-sv");
    key("Return");
    ASSERT_TRUE(passUntil([&] { return !program().nameEntry().isOpen(); }));
    HighScoreTable stored = loadHighScores(file_);
    ASSERT_EQ(stored.entries().size(), 1u);
    EXPECT_EQ(stored.entries()[0], (HighScore{777, 1, todaysDate(), "Anna Lind"}));
    EXPECT_EQ(std::string(settings_.readString("highScoreName").value_or("")), "Anna Lind");
    // The table shows, with the new name on its line.
    EXPECT_TRUE(game().paused());
    std::vector<std::string> table = highScoreTableLines(stored, theSystem().translator);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[3], " 1.      777     1 " + todaysDate() + " Anna Lind     ");
    EXPECT_TRUE(showsPauseLines(game(), table));
    shoot("conv-name-table-sv");
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
}

TEST_F(NameEntryTest, EscapeKeepsTheNameUsedBefore) {
    endAGame();
    ASSERT_TRUE(passUntil([&] { return program().nameEntry().isOpen(); }));
    key("x");
    ASSERT_TRUE(typedIs("tarvox"));
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !program().nameEntry().isOpen(); }));
    HighScoreTable stored = loadHighScores(file_);
    ASSERT_EQ(stored.entries().size(), 1u);
    EXPECT_EQ(stored.entries()[0].name, "tarvo");
    EXPECT_EQ(std::string(settings_.readString("highScoreName").value_or("")), "tarvo");
}

// W (steering) hammered at 5 presses a second from before the last life
// is lost until the prompt has been open two seconds never types; pressed
// after half a second of rest it does.
TEST_F(NameEntryTest, AKeyHammeredSinceBeforeThePromptNeverTypesIntoIt) {
    endAGame();
    tool({"xdotool", "windowfocus", "--sync", windowId()});
    QProcess hammer;
    hammer.start("xdotool",
                 {"key", "--delay", "5", "--repeat", "100", "--repeat-delay", "195", "w"});
    ASSERT_TRUE(passUntil([&] { return program().nameEntry().isOpen(); }));
    passFor(2000);
    hammer.kill();
    hammer.waitForFinished();
    QProcess::execute("xdotool", {"keyup", "w"});
    EXPECT_EQ(program().nameEntry().typed(), "tarvo");
    passFor(600);
    key("w");
    EXPECT_TRUE(typedIs("tarvow"));
    key("Return");
    ASSERT_TRUE(passUntil([&] { return !program().nameEntry().isOpen(); }));
    EXPECT_EQ(loadHighScores(file_).entries().at(0).name, "tarvow");
}

TEST_F(ConveniencesTest, TheKeysPageSetsAKeyRemembersItAndRefusesOneThatIsTaken) {
    passFor(300);
    window().setPendingCommand(command::kKeys);
    ASSERT_TRUE(passUntil([&] { return program().keysPageOpen() && game().paused(); }));
    shoot("conv-keys-sv");
    // Steer up: Return, then the new key.
    key("Return");
    passFor(100);
    key("i");
    ASSERT_TRUE(
        passUntil([&] { return program().player().keys().key(KeyChoices::Action::Up) == 'I'; }));
    EXPECT_EQ(program().keysPageMessage(), "");
    // Throw (four lines down) cannot take P, the pause's key.
    // (One press a pass: the next once the page has moved.)
    for (int line = 1; line <= 4; ++line) {
        key("Down");
        ASSERT_TRUE(passUntil([&] { return program().keysPageMarked() == line; }));
    }
    key("Return");
    passFor(100);
    key("p");
    // The page asks for the key until the pass that reads P answers.
    const std::string refused = "Den tangenten anv\xE4nds redan av: Paus";
    EXPECT_TRUE(passUntil([&] { return program().keysPageMessage() == refused; }))
        << program().keysPageMessage();
    EXPECT_EQ(program().player().keys().key(KeyChoices::Action::Throw), 0x20);
    EXPECT_TRUE(game().paused());
    shoot("conv-keys-refused-sv");
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    EXPECT_FALSE(program().keysPageOpen());
    auto stored = settings_.readString("keys");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(*stored), "up=73 down=83 left=65 right=68 throw=32 pause=80 mute=77");
    // I now steers as the up arrow, and W no longer does.
    bool iSteers = false, wSteers = false;
    for (const KeyMap::Binding& binding : program().keyMap().bindings()) {
        iSteers = iSteers || (binding.rawKey == 'I' && binding.gameKey == vk::kUp);
        wSteers = wSteers || binding.rawKey == 'W';
    }
    EXPECT_TRUE(iSteers);
    EXPECT_FALSE(wSteers);

    window().setPendingCommand(command::kLanguageEnglish);
    passFor(100);
    window().setPendingCommand(command::kKeys);
    ASSERT_TRUE(passUntil([&] { return program().keysPageOpen() && game().paused(); }));
    shoot("conv-keys-en");
}

TEST_F(ConveniencesTest, TheMenuAndThePauseHintNameThePauseAndMuteKeysChosen) {
    EXPECT_TRUE(window().menuAction(command::kPauseByHand)->text().endsWith("(P)"));
    EXPECT_TRUE(window().menuAction(command::kMute)->text().endsWith("(M)"));
    passFor(300);
    window().setPendingCommand(command::kKeys);
    ASSERT_TRUE(passUntil([&] { return program().keysPageOpen() && game().paused(); }));
    // Pause is the sixth line, mute the seventh.
    for (int line = 1; line <= 5; ++line) {
        key("Down");
        ASSERT_TRUE(passUntil([&] { return program().keysPageMarked() == line; }));
    }
    key("Return");
    passFor(100);
    key("o");
    ASSERT_TRUE(
        passUntil([&] { return program().player().keys().key(KeyChoices::Action::Pause) == 'O'; }));
    key("Down");
    ASSERT_TRUE(passUntil([&] { return program().keysPageMarked() == 6; }));
    key("Return");
    passFor(100);
    key("n");
    ASSERT_TRUE(
        passUntil([&] { return program().player().keys().key(KeyChoices::Action::Mute) == 'N'; }));
    EXPECT_EQ(window().menuAction(command::kPauseByHand)->text(), "Pausa (O)");
    EXPECT_EQ(window().menuAction(command::kMute)->text(),
              QString::fromUtf8("St\u00e4ng av allt ljud (N)"));
    EXPECT_EQ(theSystem().translator.translate("[pause_hint]"),
              "Pilar och Retur v\xE4ljer, Esc eller O forts\xE4tter");
    // In English too.
    window().setPendingCommand(command::kLanguageEnglish);
    passFor(100);
    EXPECT_EQ(window().menuAction(command::kPauseByHand)->text(), "Pause (O)");
    EXPECT_EQ(theSystem().translator.translate("[pause_hint_p]"), "O goes on, Esc opens the menu");
    // The standard keys again: P and M.
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().paused(); }));
    window().setPendingCommand(command::kKeys);
    ASSERT_TRUE(passUntil([&] { return program().keysPageOpen(); }));
    key("Up");
    ASSERT_TRUE(passUntil([&] { return program().keysPageMarked() == 7; }));
    key("Return");
    ASSERT_TRUE(passUntil(
        [&] { return window().menuAction(command::kPauseByHand)->text() == "Pause (P)"; }));
    EXPECT_EQ(window().menuAction(command::kMute)->text(), "Mute all sound (M)");
}

TEST_F(ConveniencesTest, ThePauseLabelFollowsALanguageChosenWhilePaused) {
    startDriving();
    key("p");
    ASSERT_TRUE(passUntil([&] { return game().paused(); }));
    passFor(100);
    const std::vector<std::string> swedish = {"Pausat", "", "P forts\xE4tter, Esc \xF6ppnar menyn"};
    const std::vector<std::string> english = {"Paused", "", "P goes on, Esc opens the menu"};
    EXPECT_TRUE(showsPauseLines(game(), swedish));
    // Inställningar › Språk / Language › English, by the pointer.
    clickMenu(3);
    QAction* languages = window().menuAction(command::kLanguageEnglish);
    ASSERT_TRUE(languages);
    QMenu* settingsMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(settingsMenu);
    QMenu* languageMenu = nullptr;
    for (QAction* item : settingsMenu->actions()) {
        if (item->menu() && item->menu()->actions().contains(languages))
            languageMenu = item->menu();
    }
    ASSERT_TRUE(languageMenu);
    tool({"xdotool", "mousemove", "--sync",
          std::to_string(
              settingsMenu
                  ->mapToGlobal(settingsMenu->actionGeometry(languageMenu->menuAction()).center())
                  .x()),
          std::to_string(
              settingsMenu
                  ->mapToGlobal(settingsMenu->actionGeometry(languageMenu->menuAction()).center())
                  .y())});
    ASSERT_TRUE(passUntil([&] { return languageMenu->isVisible(); }));
    passFor(100);
    click(languageMenu->mapToGlobal(languageMenu->actionGeometry(languages).center()));
    ASSERT_TRUE(passUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_TRUE(passUntil(
        [&] { return window().menuAction(command::kPauseByHand)->text() == "Pause (P)"; }));
    passFor(200);
    EXPECT_TRUE(game().paused());
    EXPECT_TRUE(showsPauseLines(game(), english));
    EXPECT_FALSE(showsPauseLines(game(), swedish));
}

}  // namespace
}  // namespace quenby::testing
