#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "desktop/application.h"
#include "testing/memory_registry.h"

class QAction;

namespace quenby {

class Game;
class MainWindow;

namespace testing {

// The program's application in this process, on the program's own devices
// (system clock, key table, screen surface, sound) and settings on a memory
// registry, with its window under openbox on the test's X server. The
// window manager's view is read with xprop and xwininfo, the player's
// hands are xdotool and wmctrl.
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the application on these settings and waits for its window
    // to be active.
    void startApplication(Settings& settings);
    // One main-loop pass, timed.
    void pass();

    MainWindow& window();
    Game& game();
    // The program's shared values (the best score, the dialogs asked for).
    ProgramState& state();
    // Runs main-loop passes while the tool runs; its output, or
    // "<failed>".
    std::string tool(const std::vector<std::string>& argv);
    // Runs passes until done holds (at most 15 s); true when it did.
    bool passUntil(const std::function<bool()>& done);
    // Runs passes for the time given.
    void passFor(int ms);

    std::string windowId() const { return windowId_; }
    std::string netWmState();
    std::string wmState();
    QSize windowSize();
    // A real key press with the window focused.
    void key(const std::string& name);
    // A real click on a menu of the menu bar, then on one of its items (when
    // given): the positions come from the toolkit, the clicks from xdotool.
    void clickMenu(int popupIndex);
    void clickMenuItem(int popupIndex, int commandId);
    void click(QPoint global);

    MemoryRegistry registry_;
    Settings settings_{registry_};
    std::unique_ptr<Application> application_;
    std::string windowId_;
    // The longest pass so far.
    std::chrono::steady_clock::duration longestPass_{};
};

}  // namespace testing
}  // namespace quenby
