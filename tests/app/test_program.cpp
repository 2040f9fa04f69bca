#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/dialog_models.h"
#include "app/high_scores.h"
#include "app/program.h"
#include "engine/game_loop.h"
#include "game/game.h"
#include "net/score_report.h"
#include "net/web_links.h"
#include "platform/embedded_resources.h"
#include "support/net_harness.h"
#include "support/program_doubles.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

// A front end as the page is one: dialogs open and close later, when the
// test presses their buttons; what the program asks of it is recorded.
class PageLikeFrontEnd : public FrontEnd {
public:
    void present() override { ++presents; }
    int takeCommand() override {
        if (commands.empty()) return 0;
        int command = commands.front();
        commands.pop_front();
        return command;
    }
    void postCommand(int commandId) override { commands.push_back(commandId); }
    void setMenuChecked(int commandId, bool checked) override { checks[commandId] = checked; }
    void openDialog(DialogModel& dialog) override { opened.push_back(dialog.resourceId()); }
    void closeDialog() override { ++closed; }
    void quit() override { quitAsked = true; }
    void showControlText(int controlId, const std::string& text) override {
        shown.emplace_back(controlId, text);
    }
    bool ask(const Question& question) override {
        asked.push_back(question.title);
        return answer;
    }

    int presents = 0;
    std::deque<int> commands;
    std::map<int, bool> checks;
    std::vector<int> opened;
    int closed = 0;
    bool quitAsked = false;
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::string> asked;
    bool answer = true;
};

// The program on doubles with a page-like front end, the score server a
// local one of the test's own.
class ProgramTest : public testing::NetHarness {
protected:
    void SetUp() override {
        NetHarness::SetUp();
        setModuleResources(&embeddedResources());
        playTimeTotal = 0;
    }
    void TearDown() override {
        program.reset();
        playTimeTotal = 0;
    }
    Program& start() {
        program = std::make_unique<Program>(doubles.system(), doubles.settings,
                                            OnlineParts{net, report, links}, frontEnd);
        program->open("SOFTWARE\\zentivo\\Test");
        program->takeGame(program->makeGame());
        return *program;
    }

    test::ProgramDoubles doubles;
    ScoreReport report;
    WebLinks links{net};
    PageLikeFrontEnd frontEnd;
    std::unique_ptr<Program> program;
};

TEST_F(ProgramTest, F1FromTheGivenKeysStartsANewGameAtTheEndOfAPass) {
    Program& running = start();
    // Not a best score, so no prompt comes between.
    running.state().bestScore.set(kCounterBias + 500);
    running.game()->scoreCounter().set(kCounterBias + 120);
    running.runPass();
    EXPECT_EQ(running.game()->score(), 120);
    doubles.keys.tap(vk::kF1);
    running.runPass();
    EXPECT_EQ(running.game()->score(), 0);
    EXPECT_EQ(frontEnd.presents, 2);
}

// The game records from its start through a tap on the keyboard
// controller, which lives on after the game: a program made after it polls
// the same controller.
TEST_F(ProgramTest, AGameGoneLeavesNoTapOnTheKeyboardThatOutlivesIt) {
    Program& running = start();
    for (int i = 0; i < 200 && running.game()->currentWorld() != &running.game()->playWorld();
         ++i) {
        if (i % 10 == 0) doubles.keys.tap(vk::kSpace);
        doubles.clock.advance(40);
        running.runPass();
    }
    ASSERT_EQ(running.game()->currentWorld(), &running.game()->playWorld());
    ASSERT_NE(doubles.keyboard.tap(), nullptr);
    program.reset();
    EXPECT_EQ(doubles.keyboard.tap(), nullptr);
    Program& again = start();
    doubles.clock.advance(40);
    again.runPass();
    EXPECT_EQ(again.game()->currentWorld(), &again.game()->introWorld());
}

TEST_F(ProgramTest, AGameGoneDuringTheAutopilotsDemoLeavesNoTapOnTheKeyboard) {
    Program& running = start();
    running.game()->watchAutopilot("DEMO");
    for (int i = 0; i < 100 && running.game()->currentWorld() != &running.game()->playWorld();
         ++i) {
        doubles.clock.advance(40);
        running.runPass();
    }
    ASSERT_TRUE(running.game()->watching());
    ASSERT_NE(doubles.keyboard.tap(), nullptr);
    program.reset();
    EXPECT_EQ(doubles.keyboard.tap(), nullptr);
}

// Return held down until the clock reaches a moment.
class ReturnHeldUntil : public KeyState {
public:
    ReturnHeldUntil(Clock& clock, std::uint32_t untilMs) : clock_(clock), untilMs_(untilMs) {}
    int query(int code) override {
        return code == vk::kReturn && clock_.nowMs() < untilMs_ ? kDownBit : 0;
    }

private:
    Clock& clock_;
    std::uint32_t untilMs_;
};

TEST_F(ProgramTest, TheWaitForEnterReadsTheGivenKeysAndSleepsUntilItIsUp) {
    ReturnHeldUntil held(doubles.clock, 1250);
    Program waiting(doubles.system(nullptr, nullptr, &held), doubles.settings,
                    OnlineParts{net, report, links}, frontEnd);
    waiting.open("SOFTWARE\\zentivo\\Test");
    EXPECT_EQ(doubles.clock.nowMs(), 1250u);
    EXPECT_EQ(doubles.clock.sleepCount(), 25u);
    EXPECT_EQ(doubles.clock.lastSleepMs(), 10u);
}

TEST_F(ProgramTest, AFrontEndWhoseDialogsCloseLaterGetsTheFreshPressGuard) {
    using Move = FreshPressRule::Move;
    Program& running = start();
    // Space is hammered through the end of the game.
    EXPECT_TRUE(running.keyMove(vk::kSpace, Move::Press));
    doubles.clock.advance(100);
    running.state().scorePromptRequested = true;
    running.runPass();
    ASSERT_EQ(frontEnd.opened, std::vector<int>{135});
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Repeat));
    doubles.clock.advance(100);
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Release));
    doubles.clock.advance(100);
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Press));
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Release));
    // A key that lay still answers at once, and then is the player's.
    EXPECT_TRUE(running.keyMove(vk::kReturn, Move::Press));
    EXPECT_TRUE(running.keyMove(vk::kReturn, Move::Release));
    // Space, once it lay still for 400 ms.
    doubles.clock.advance(399);
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Press));
    EXPECT_FALSE(running.keyMove(vk::kSpace, Move::Release));
    doubles.clock.advance(400);
    EXPECT_TRUE(running.keyMove(vk::kSpace, Move::Press));
    // The information box answers every key.
    running.pressDialogButton(ScorePromptModel::kNoId);
    running.state().infoBoxRequested = true;
    running.runPass();
    ASSERT_EQ(frontEnd.opened, (std::vector<int>{135, 129}));
    EXPECT_TRUE(running.keyMove(vk::kSpace, Move::Repeat));
}

TEST_F(ProgramTest, ThePassGoesOnWithTheNextDialogWhenOneClosesLater) {
    Program& running = start();
    running.state().bestScore.set(kCounterBias + 120);
    running.state().scorePromptRequested = true;
    running.state().infoBoxRequested = true;
    running.runPass();
    ASSERT_EQ(frontEnd.opened, std::vector<int>{135});
    // The frame and the paused picture for the dialog; no pass runs while
    // the dialog is open.
    running.runPass();
    EXPECT_EQ(frontEnd.presents, 2);
    running.pressDialogButton(ScorePromptModel::kYesId);
    EXPECT_EQ(frontEnd.closed, 1);
    ASSERT_EQ(frontEnd.opened, (std::vector<int>{135, 131}));
    running.pressDialogButton(RegistrationModel::kCancelId);
    EXPECT_EQ(frontEnd.opened, (std::vector<int>{135, 131, 129}));
    running.pressDialogButton(InfoBoxModel::kOkId);
    EXPECT_EQ(frontEnd.closed, 3);
    EXPECT_EQ(running.openDialog(), nullptr);
    // The paused picture for each of the two later dialogs, then a frame.
    running.runPass();
    EXPECT_EQ(frontEnd.presents, 5);
}

TEST_F(ProgramTest, ARegistrationShowsTheCaptionsAndKeepsThePasswordOutOfTheRecord) {
    server.setReply(testing::ServerReply::answer("3"));
    Program& running = start();
    running.state().bestScore.set(kCounterBias + 120);
    running.state().registerRequested = true;
    running.runPass();
    ASSERT_EQ(frontEnd.opened, std::vector<int>{131});
    DialogModel& dialog = *running.openDialog();
    dialog.setField(RegistrationModel::kUserId, "anna@x.se");
    dialog.setField(RegistrationModel::kPasswordId, "hemligt1-and-more-than-sixteen");
    EXPECT_EQ(dialog.field(RegistrationModel::kPasswordId), "hemligt1-and-mor");
    running.pressDialogButton(RegistrationModel::kOkId);
    // A wrong password: the password page, the retry caption, the dialog
    // stays with the password in its field for another try.
    ASSERT_EQ(frontEnd.shown.size(), 2u);
    EXPECT_EQ(frontEnd.shown[0], (std::pair<int, std::string>{1, "Skickar..."}));
    EXPECT_EQ(frontEnd.shown[1].first, 1);
    EXPECT_NE(frontEnd.shown[1].second, "OK");
    EXPECT_EQ(running.openDialog(), &dialog);
    EXPECT_EQ(report.password, "");
    EXPECT_EQ(dialog.field(RegistrationModel::kPasswordId), "hemligt1-and-mor");
    running.pressDialogButton(RegistrationModel::kCancelId);
    EXPECT_EQ(running.openDialog(), nullptr);
}

TEST_F(ProgramTest, PlayTimeOfTwoCopiesBothCountAndSavingAgainAddsOnlyWhatCameSince) {
    doubles.settings.open("SOFTWARE\\zentivo\\Test");
    doubles.settings.writeInt("time", 500);
    Settings otherSettings{doubles.registry};
    PageLikeFrontEnd otherFrontEnd;
    Program& first = start();
    Program second(doubles.system(), otherSettings, OnlineParts{net, report, links}, otherFrontEnd);
    second.open("SOFTWARE\\zentivo\\Test");
    second.takeGame(second.makeGame());
    playTimeTotal = 3000;
    first.savePlayTime();
    EXPECT_EQ(doubles.settings.readInt("time"), 3500u);
    second.savePlayTime();
    EXPECT_EQ(doubles.settings.readInt("time"), 6500u);
    // The page saves whenever its tab is hidden, and again when it goes.
    first.savePlayTime();
    EXPECT_EQ(doubles.settings.readInt("time"), 6500u);
    playTimeTotal = 4200;
    first.savePlayTime();
    EXPECT_EQ(doubles.settings.readInt("time"), 7700u);
}

TEST_F(ProgramTest, TheCommandSwitchIsThePrograms) {
    Program& running = start();
    running.executeCommand(command::kPauseByHand);
    EXPECT_TRUE(running.pausedByHand());
    running.runPass();
    EXPECT_TRUE(running.game()->paused());
    running.executeCommand(command::kPauseByHand);
    running.runPass();
    EXPECT_FALSE(running.game()->paused());
    running.executeCommand(command::kAutoPause);
    EXPECT_FALSE(running.player().autoPause());
    EXPECT_FALSE(frontEnd.checks.at(command::kAutoPause));
    running.executeCommand(command::kGameRules);
    running.runPass();
    EXPECT_EQ(frontEnd.opened, std::vector<int>{129});
    running.pressDialogButton(InfoBoxModel::kOkId);
    running.executeCommand(command::kSendGame);
    EXPECT_EQ(frontEnd.opened, (std::vector<int>{129, 380}));
    running.pressDialogButton(SendGameModel::kCancelId);
    running.executeCommand(command::kQuit);
    EXPECT_TRUE(frontEnd.quitAsked);
}

// The title at half brightness, as the table dims it.
std::uint32_t dimmed(std::uint32_t pixel) {
    return 0xFF000000u | ((pixel >> 1) & 0x007F7F7Fu);
}

std::vector<std::uint32_t> pictureOf(const ScreenSurface& screen) {
    const std::uint32_t* pixels = screen.pixels.data();
    return {pixels, pixels + screen.pixels.count()};
}

int rowsIn(const std::vector<RowBand>& bands) {
    int rows = 0;
    for (const RowBand& band : bands) rows += band.last - band.first + 1;
    return rows;
}

TEST_F(ProgramTest, TheTitlesHighScoreTableIsReadOnceAndDrawnAgainOnlyWhereTheTitleChanged) {
    test::TempFolder folder;
    std::filesystem::path file = folder.path() / "scores.txt";
    HighScoreTable shown, later;
    shown.insert(HighScore{4200, 3, "2027-01-02", "anna"});
    later.insert(HighScore{9900, 7, "2027-01-03", "bert"});
    ASSERT_TRUE(saveHighScores(file, shown));
    doubles.screen.resize(420, 300);
    Program& running = start();
    running.setHighScoreFile(file);
    ScreenSurface& screen = doubles.screen;
    screen.pixels.trackChangedRows();
    // The title alone for 10 s; the last millisecond moves no tick.
    running.runPass();
    for (int i = 0; i < 500; ++i, doubles.clock.advance(20)) running.runPass();
    doubles.clock.advance(19);
    running.runPass();
    std::vector<std::uint32_t> title = pictureOf(screen);
    doubles.clock.advance(1);
    running.runPass();
    std::vector<std::uint32_t> table = pictureOf(screen);
    // The title dimmed, the table's lines drawn over its middle only.
    int firstText = 300, lastText = -1;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 420; ++x) {
            std::size_t i = std::size_t(y * 420 + x);
            if (table[i] != dimmed(title[i])) firstText = std::min(firstText, y);
            if (table[i] != dimmed(title[i])) lastText = std::max(lastText, y);
        }
    }
    EXPECT_GT(firstText, 40);
    EXPECT_LT(lastText, 260);
    EXPECT_LT(firstText, lastText);
    // A still title: nothing is drawn again, and the file is not read again.
    ASSERT_TRUE(saveHighScores(file, later));
    screen.pixels.takeChangedRows();
    for (int pass = 0; pass < 3; ++pass) {
        running.runPass();
        EXPECT_EQ(rowsIn(screen.pixels.takeChangedRows()), 0) << "pass " << pass;
    }
    EXPECT_EQ(pictureOf(screen), table);
    // After 8 s the title shows alone again, undimmed.
    doubles.clock.advance(8000);
    running.runPass();
    EXPECT_EQ(rowsIn(screen.pixels.takeChangedRows()), 300);
    std::vector<std::uint32_t> after = pictureOf(screen);
    int text = 0, textLeft = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (table[i] == dimmed(title[i])) continue;
        ++text;
        textLeft += after[i] == table[i];
    }
    EXPECT_GT(text, 500);
    EXPECT_LT(textLeft, text / 10);
}

// The end of a game good enough for the table asks for its name; a program
// that ends with the prompt still open keeps the game, under the name used
// before.
TEST_F(ProgramTest, AProgramEndingWithTheNamePromptOpenKeepsTheGame) {
    test::TempFolder folder;
    std::filesystem::path file = folder.path() / "scores.txt";
    doubles.screen.resize(420, 300);
    Program& running = start();
    ASSERT_TRUE(doubles.settings.writeString("highScoreName", "bert"));
    running.setHighScoreFile(file);
    Game& game = *running.game();
    auto passUntil = [&](World* world) {
        for (int pass = 0; pass < 3000 && game.currentWorld() != world; ++pass) {
            doubles.clock.advance(40);
            running.runPass();
        }
        return game.currentWorld() == world;
    };
    // The title takes Space once it has been shown.
    for (int pass = 0; pass < 25; ++pass, doubles.clock.advance(40)) running.runPass();
    doubles.keys.tap(vk::kSpace);
    ASSERT_TRUE(passUntil(&game.playWorld()));
    // Not a best score, so no prompt of the competition comes first.
    running.state().bestScore.set(kCounterBias + 100000);
    game.scoreCounter().set(kCounterBias + 640);
    game.livesCounter().set(kCounterBias + 0);
    ASSERT_TRUE(passUntil(&game.adWorld()));
    for (int pass = 0; pass < 5; ++pass, doubles.clock.advance(40)) running.runPass();
    ASSERT_TRUE(running.nameEntry().isOpen());
    EXPECT_EQ(running.nameEntry().typed(), "bert");
    EXPECT_EQ(loadHighScores(file).entries().size(), 0u);
    running.close();
    HighScoreTable kept = loadHighScores(file);
    ASSERT_EQ(kept.entries().size(), 1u);
    EXPECT_EQ(kept.entries()[0].score, 640u);
    EXPECT_EQ(kept.entries()[0].name, "bert");
}

}  // namespace
}  // namespace quenby
