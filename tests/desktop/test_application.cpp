/*
 * Runs the whole Application, mostly on the program's doubles, and checks what command numbers,
 * passes and shutdown do to the game, the settings and the shared program state. Commands go in
 * through executeCommand, or wait in the window until runPass takes them. The play time tests
 * write a stored time to the registry, shut down and read the sum back. The last test uses no
 * doubles: it starts the real program as a child process and judges it by its exit status and the
 * settings it leaves on disk.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <thread>

#include "app/app_state.h"
#include "app/settings.h"
#include "application_fixture.h"
#include "desktop/application.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby {
namespace {

// Tests write values under this key for the application to find, and read back what shutdown left
// there, so it has to match the path the program itself uses.
constexpr const char* kKey = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

class ApplicationTest : public test::ApplicationFixture {
protected:
    // Qt needs its application object before a widget is made, so it comes before the start that
    // creates the main window.
    void SetUp() override {
        test::qtApplication();
        startApplication();
    }
};

TEST_F(ApplicationTest, StartUpShowsTheWindowInSwedish) {
    MainWindow* window = application_->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(screen.width(), 420);
    EXPECT_EQ(screen.height(), 300);
    EXPECT_EQ(window->buttonBar().buttons().size(), 7u);
    EXPECT_EQ(window->buttonBar().buttons()[0]->caption(), "Spelinstruktioner");
    EXPECT_EQ(translator.translate("[yes]"), "Ja");
    EXPECT_TRUE(settings.isOpen());
    EXPECT_TRUE(application_->game()->gameOver);
    EXPECT_TRUE(application_->game()->startAllowed);
}

TEST_F(ApplicationTest, InformationCommandsAskForTheBoxWithTranslatedTexts) {
    struct Case {
        int command;
        const char* head;
    };
    // The heads are compared byte for byte: \xE4 is a single-byte "ä", not UTF-8. The escape ends
    // there because the next letter, v, is not a hex digit.
    for (Case c : {Case{40002, "Spelinstruktioner"}, Case{40030, "T\xE4vlingsinformation"},
                   Case{40006, "Om zentivo"}}) {
        ProgramState& state = application_->program().state();
        // Cleared on each turn, or the true left by the case before would pass for this one.
        state.infoBoxRequested = false;
        application_->executeCommand(c.command);
        EXPECT_TRUE(state.infoBoxRequested) << c.command;
        ASSERT_TRUE(state.infoHead && state.infoBody);
        EXPECT_EQ(*state.infoHead, c.head);
        EXPECT_FALSE(state.infoBody->empty());
    }
}

TEST_F(ApplicationTest, SwitchesStartAndQuitCommands) {
    application_->executeCommand(40033);
    EXPECT_FALSE(application_->playerSettings().musicOn());
    application_->executeCommand(40032);
    EXPECT_TRUE(application_->playerSettings().musicOn());
    application_->executeCommand(40035);
    EXPECT_FALSE(application_->playerSettings().effectsOn());
    application_->executeCommand(40034);
    EXPECT_TRUE(application_->playerSettings().effectsOn());

    application_->executeCommand(40028);
    EXPECT_TRUE(application_->game()->startRequested);
    // Cleared by hand so that the second start command, sent while starting is not allowed, can be
    // seen to leave it false.
    application_->game()->startRequested = false;
    application_->game()->startAllowed = false;
    application_->executeCommand(40028);
    EXPECT_FALSE(application_->game()->startRequested);

    application_->executeCommand(40007);  // game over: registration asked for
    ProgramState& state = application_->program().state();
    EXPECT_TRUE(state.registerRequested);
    state.registerRequested = false;
    application_->game()->gameOver = false;
    application_->executeCommand(40007);
    EXPECT_FALSE(state.registerRequested);

    application_->executeCommand(12345);
    EXPECT_FALSE(application_->window()->quitRequested());
    application_->executeCommand(40024);
    EXPECT_TRUE(application_->window()->quitRequested());
}

TEST_F(ApplicationTest, APassRunsTheCommandOfThatPass) {
    // The command waits in the window until the pass takes it out. The 0 read afterwards shows
    // that a later pass would not run it again.
    application_->window()->setPendingCommand(40033);
    application_->runPass();
    EXPECT_FALSE(application_->playerSettings().musicOn());
    EXPECT_EQ(application_->window()->takeCommand(), 0);
}

TEST_F(ApplicationTest, ShutdownStoresTheTimeOfEarlierRunsAndThisOne) {
    application_.reset();
    auto key = registry.createKey(kKey);
    // Lowest byte first: 0x10 + 0x27 * 256 = 16 + 9984 = 10000.
    std::uint8_t earlier[4] = {0x10, 0x27, 0, 0};  // 10000 ms
    key->set("time", RegistryType::Dword, earlier);
    // The stored time is read at start, so it takes a second application, started after the value
    // was written, to pick it up.
    Application second(system(), settings);
    second.start();
    EXPECT_EQ(second.program().state().storedPlayTime, 10000u);
    std::uint32_t before = playTimeTotal;
    second.shutdown();
    EXPECT_EQ(settings.readInt("time"), 10000u + before);
    EXPECT_EQ(registry.values(kKey)->at("time").type, RegistryType::Dword);
}

// Quitting in the middle of a game: the time played so far is counted.
TEST_F(ApplicationTest, QuittingDuringAGameCountsItsTimeSoFar) {
    auto key = registry.createKey(kKey);
    std::uint8_t earlier[4] = {0x88, 0x13, 0, 0};  // 5000 ms
    // Written after SetUp has started the application, so the sum expected at the end needs the
    // stored time to be read later than at start.
    key->set("time", RegistryType::Dword, earlier);
    const std::uint32_t before = playTimeTotal;
    application_->executeCommand(40028);
    Game& game = *application_->game();
    // The play timer does not run as soon as the command is given. The limit of 500 passes turns a
    // game that never gets going into a failure instead of an endless loop.
    for (int pass = 0; pass < 500 && !game.playTiming(); ++pass) application_->runPass();
    ASSERT_TRUE(game.playTiming());
    const std::uint32_t started = game.playTimerStart();
    while (clock.nowMs() - started < 7000) application_->runPass();
    ASSERT_FALSE(game.gameOver);
    // No pass runs between this reading and the quit. With 0 in playTimeTotal and 7000 ms played,
    // the stored sum would be 5000 + 0 + 7000 = 12000.
    const std::uint32_t played = clock.nowMs() - started;
    application_->executeCommand(40024);
    application_->shutdown();
    EXPECT_EQ(settings.readInt("time"), 5000u + before + played);
}

// The real program, offscreen with the dummy audio driver: SIGTERM ends it
// like a quit, with "time" written.
TEST(Executable, EndsOnSigtermAndStoresTheTime) {
    test::TempFolder config;
    // The child only sets its environment and becomes the program. If that fails, _exit leaves
    // with 127 without running the test program's own exit handlers, and the status check below
    // reports it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(QUENBY_CRUISE_PATH, QUENBY_CRUISE_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Time for the program to get going: a SIGTERM that arrives before it is handled ends the
    // process by default, and WIFEXITED would be false.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(child, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    // WNOHANG returns 0 while the child still runs, so this waits up to 100 * 100 ms, about ten
    // seconds.
    for (int i = 0; i < 100 && ended == 0; ++i) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child that is still running is killed and waited for before the test fails, so that no
    // process is left behind.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Opens the folder the child was given as XDG_CONFIG_HOME, so the value found is the one the
    // child wrote.
    FileRegistry registry(config.path());
    auto key = registry.createKey(kKey);
    ASSERT_TRUE(key);
    auto time = key->query("time", 4);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->type, RegistryType::Dword);
    EXPECT_EQ(time->data.size(), 4u);
}

}  // namespace
}  // namespace quenby
