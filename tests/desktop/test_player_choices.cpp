// The player's choices through the real window (offscreen): the language,
// the sound switches and the volumes, with their check marks, and what a
// restart finds of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "application_fixture.h"
#include "desktop/application.h"
#include "support/qt_application.h"
#include "ui/button.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_text.h"

namespace quenby {
namespace {

// Where the tests put a language before a start and where stored() looks for the result.
constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

// SetUp does not start the application, so a test can first prepare the registry or the
// environment, which are read at start. QUENBY_LANG is removed before and after each test: a value
// from the developer's shell would override the stored language, and one set by a test would reach
// the next.
class PlayerChoicesTest : public test::ApplicationFixture {
protected:
    void SetUp() override {
        test::qtApplication();
        ::unsetenv("QUENBY_LANG");
    }
    void TearDown() override {
        ApplicationFixture::TearDown();
        ::unsetenv("QUENBY_LANG");
    }

    // A menu item chosen as the player chooses it, then the pass that
    // executes it.
    void choose(int commandId) {
        // trigger() goes through the menu item, as a click would, and leaves the command for the
        // next pass. A test that looked before runPass would still see the old state.
        QAction* action = application_->window()->menuAction(commandId);
        ASSERT_TRUE(action) << commandId;
        action->trigger();
        application_->runPass();
    }
    // A missing item, or one that cannot be checked, also counts as unchecked, so a false answer
    // alone does not show that the item exists.
    bool checked(int commandId) {
        QAction* action = application_->window()->menuAction(commandId);
        return action && action->isCheckable() && action->isChecked();
    }
    // The program ends and starts again on the same settings.
    void restart() {
        // Reset first: startApplication builds the new application before it lets go of the old
        // one, and without this the two would overlap for a while.
        application_.reset();
        startApplication();
    }
    // The titles come in the order of the menu bar, and the tests pick them by position.
    QStringList menuTitles() {
        QStringList titles;
        for (QAction* action : application_->window()->menuBar()->actions()) {
            titles << action->text();
        }
        return titles;
    }
    // Reads the raw bytes from the registry, past the settings, so it shows what was really
    // written. A string is stored without a terminating zero: "en" is two bytes. at() throws if
    // the value was never stored.
    std::string stored(const char* name) {
        const RegistryValue& value = registry.values(kKey)->at(name);
        return std::string(value.data.begin(), value.data.end());
    }
};

TEST_F(PlayerChoicesTest, TheFirstStartIsSwedishWithItsChecksShown) {
    startApplication();
    // Just the first four titles are compared, so menus further along do not matter here.
    EXPECT_EQ(menuTitles().mid(0, 4),
              QStringList({"Spel", "Info", "Internet", QString::fromUtf8("Inställningar")}));
    EXPECT_EQ(application_->window()->menuAction(40101)->text(), "Svenska");
    EXPECT_TRUE(checked(40101));
    EXPECT_FALSE(checked(40102));
    EXPECT_TRUE(checked(40032));
    EXPECT_FALSE(checked(40033));
    EXPECT_TRUE(checked(40034));
    // The volumes are two groups of five items, 40110 to 40114 and 40120 to 40124. On a first
    // start the last of each group is checked.
    EXPECT_TRUE(checked(40114));
    EXPECT_TRUE(checked(40124));
    EXPECT_FALSE(checked(40112));
}

TEST_F(PlayerChoicesTest, EnglishSwitchesMenusButtonsAndGameTextsAtOnceAndIsRemembered) {
    startApplication();
    choose(40102);
    EXPECT_EQ(menuTitles().mid(0, 4), QStringList({"Game", "Info", "Internet", "Settings"}));
    EXPECT_EQ(application_->window()->menuAction(40001)->text(), "New game (F1)");
    EXPECT_EQ(application_->window()->menuAction(40033)->text(), "Music Off");
    EXPECT_EQ(application_->window()->buttonBar().buttons()[0]->caption(), "How to play");
    EXPECT_EQ(application_->window()->buttonBar().buttons()[1]->caption(),
              "Info about\ncompetition");
    // The game's own texts come from the shared translator, so its table must be changed too, not
    // just the menus and buttons.
    EXPECT_EQ(translator.translate("[space_continue]"), "Press space...");
    EXPECT_EQ(translator.translate("[yes]"), "Yes");
    EXPECT_TRUE(checked(40102));
    EXPECT_FALSE(checked(40101));
    // Read before the restart: the choice is stored when it is made, not at shutdown.
    EXPECT_EQ(stored("language"), "en");

    restart();
    // "Info" and "Internet" are the same in both languages, so just the first and the fourth title
    // tell them apart.
    EXPECT_EQ(menuTitles()[3], "Settings");
    EXPECT_TRUE(checked(40102));
    EXPECT_EQ(application_->playerSettings().language(), Language::English);

    choose(40101);
    EXPECT_EQ(menuTitles()[0], "Spel");
    EXPECT_EQ(application_->window()->buttonBar().buttons()[0]->caption(), "Spelinstruktioner");
    EXPECT_TRUE(checked(40101));
    EXPECT_EQ(stored("language"), "sv");
}

// The text fields' context menus are the toolkit's own; they follow the
// language too (Debian's qt6-translations-l10n carries the Swedish texts).
TEST_F(PlayerChoicesTest, TheToolkitsOwnTextsFollowTheLanguage) {
    startApplication();
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QString::fromUtf8("&Ångra"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), "Markera alla");
    choose(40102);
    // translate() returns the source text when no installed translator knows it, so "&Undo" here
    // shows that the Swedish toolkit texts are gone again.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
    choose(40101);
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), "Markera alla");
}

TEST_F(PlayerChoicesTest, QuenbyLangChoosesAtStartAndTheStoredChoiceFollows) {
    struct Case {
        const char* environment;
        const char* storedBefore;
        const char* firstMenu;
        const char* storedAfter;
    };
    // In the first two cases the variable contradicts the stored language, wins, and is written
    // back. In the third, "xx" is not a known language, so the stored "en" stays; it does not fall
    // back to Swedish.
    for (Case c : {Case{"en", "sv", "Game", "en"}, Case{"sv", "en", "Spel", "sv"},
                   Case{"xx", "en", "Game", "en"}}) {
        // Done before the start, which reads it. The length 2 leaves out the literal's terminating
        // zero.
        registry.createKey(kKey)->set("language", RegistryType::String,
                                      {reinterpret_cast<const std::uint8_t*>(c.storedBefore), 2});
        ::setenv("QUENBY_LANG", c.environment, 1);
        startApplication();
        EXPECT_EQ(menuTitles()[0], c.firstMenu) << c.environment;
        EXPECT_EQ(stored("language"), c.storedAfter) << c.environment;
        // Ends this turn's application before the next turn changes the registry and the variable.
        application_.reset();
    }
}

TEST_F(PlayerChoicesTest, SoundSwitchesShowTheirStateAndSurviveARestart) {
    startApplication();
    choose(40033);
    EXPECT_FALSE(application_->playerSettings().musicOn());
    // On and off are separate menu items, so each switch has to check one and uncheck the other.
    EXPECT_TRUE(checked(40033));
    EXPECT_FALSE(checked(40032));
    choose(40035);
    EXPECT_FALSE(application_->playerSettings().effectsOn());
    EXPECT_TRUE(checked(40035));
    EXPECT_FALSE(checked(40034));
    // Off is stored as the number 0, and the value must be there even though the application is
    // still running.
    EXPECT_EQ(settings.readInt("musicOn"), 0u);
    EXPECT_EQ(settings.readInt("effectsOn"), 0u);

    restart();
    EXPECT_FALSE(application_->playerSettings().musicOn());
    EXPECT_FALSE(application_->playerSettings().effectsOn());
    EXPECT_TRUE(checked(40033));
    EXPECT_TRUE(checked(40035));

    // Turned on again after a restart that began with both off, which shows that the stored state
    // is a starting point and not a lock.
    choose(40032);
    choose(40034);
    EXPECT_TRUE(application_->playerSettings().musicOn());
    EXPECT_TRUE(application_->playerSettings().effectsOn());
    EXPECT_TRUE(checked(40032));
    EXPECT_FALSE(checked(40033));
}

TEST_F(PlayerChoicesTest, VolumesGoToTheSoundDeviceWithOneCheckEachAndSurviveARestart) {
    startApplication();
    choose(40111);  // music 25 %
    choose(40120);  // effects 0 %
    EXPECT_EQ(sound.musicVolume(), 25);
    EXPECT_EQ(sound.effectsVolume(), 0);
    // The item's place in its group is the volume step: i == 1 is 25 % for music, i == 0 is 0 %
    // for effects. Going through all five also shows that the earlier check is gone.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(checked(40110 + i), i == 1) << i;
        EXPECT_EQ(checked(40120 + i), i == 0) << i;
    }
    EXPECT_EQ(settings.readInt("musicVolume"), 25u);
    EXPECT_EQ(settings.readInt("effectsVolume"), 0u);

    // The sound double outlives the application and would still hold 25 and 0. Setting both to 100
    // first means the values seen after the restart can only come from the stored settings.
    sound.setMusicVolume(100);
    sound.setEffectsVolume(100);
    restart();
    EXPECT_EQ(sound.musicVolume(), 25);
    EXPECT_EQ(sound.effectsVolume(), 0);
    EXPECT_TRUE(checked(40111));
    EXPECT_TRUE(checked(40120));
}

}  // namespace
}  // namespace quenby
