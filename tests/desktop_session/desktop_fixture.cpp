/*
 * Drives the application on an X desktop through outside tools (xdotool, xprop, xwininfo), which
 * act on its window as a user or window manager would. Nothing else runs the application's loop,
 * so waiting for a tool or a condition goes through pass(); otherwise the window could not answer.
 * startApplication sets windowId_, which the tools need, so it comes before any of them.
 */
#include "desktop_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <chrono>
#include <regex>

#include "desktop_tools.h"
#include "game/game.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"

namespace quenby::testing {

void DesktopFixture::SetUp() {
    startApplication(settings_);
}

void DesktopFixture::startApplication(Settings& settings) {
    setModuleResources(&embeddedResources());
    // The key table is shared by the whole process, so keys still held from an earlier test are
    // let go before the start.
    keyTable().releaseAll();
    application_ = std::make_unique<Application>(theSystem(), settings);
    application_->start();
    windowId_ = std::to_string(window().winId());
    // openbox gives a new window the focus; under load the pointer may
    // still be on its way, so the test asks for it once more.
    if (!waitUntil([&] { return window().isActiveWindow(); }, [&] { pass(); },
                   std::chrono::seconds(2))) {
        // Reached only if the window has not become active by itself within two seconds.
        tool({"xdotool", "windowactivate", "--sync", windowId_});
    }
    ASSERT_TRUE(passUntil([&] { return window().isActiveWindow(); }));
}

ProgramState& DesktopFixture::state() {
    return application_->program().state();
}

// Also keeps the longest time a single pass has taken so far.
void DesktopFixture::pass() {
    const auto start = std::chrono::steady_clock::now();
    application_->runPass();
    longestPass_ = std::max(longestPass_, std::chrono::steady_clock::now() - start);
}

void DesktopFixture::TearDown() {
    application_.reset();
    keyTable().releaseAll();
}

MainWindow& DesktopFixture::window() {
    return *application_->window();
}

Game& DesktopFixture::game() {
    return *application_->game();
}

// Passes go on while the tool runs, since a --sync call waits for something the window may have to
// take part in. A tool without a result gives "<failed>", which shows up in a comparison.
std::string DesktopFixture::tool(const std::vector<std::string>& argv) {
    return runTool(argv, [&] { pass(); }).value_or("<failed>");
}

bool DesktopFixture::passUntil(const std::function<bool()>& done) {
    // Generous: the window manager answers in milliseconds, but the whole
    // suite may be running beside it.
    return waitUntil(
        done, [&] { pass(); }, std::chrono::seconds(15));
}

void DesktopFixture::passFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) pass();
}

std::string DesktopFixture::netWmState() {
    return tool({"xprop", "-id", windowId_, "_NET_WM_STATE"});
}

std::string DesktopFixture::wmState() {
    return tool({"xprop", "-id", windowId_, "WM_STATE"});
}

// Takes the numbers from lines such as "Width: 420". If either is absent, as in "<failed>", the
// result is an invalid size.
QSize DesktopFixture::windowSize() {
    std::string info = tool({"xwininfo", "-id", windowId_});
    std::smatch width, height;
    std::regex widthLine("Width: (\\d+)"), heightLine("Height: (\\d+)");
    if (!std::regex_search(info, width, widthLine) ||
        !std::regex_search(info, height, heightLine)) {
        return {};
    }
    return QSize(std::stoi(width[1]), std::stoi(height[1]));
}

void DesktopFixture::key(const std::string& name) {
    // The key goes to whichever window has the focus, so that is settled first.
    tool({"xdotool", "windowfocus", "--sync", windowId_});
    tool({"xdotool", "key", name});
}

void DesktopFixture::click(QPoint global) {
    tool(
        {"xdotool", "mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y())});
    tool({"xdotool", "click", "1"});
}

// Returns once a popup is open or the wait has run out, so clickMenuItem checks the popup itself.
void DesktopFixture::clickMenu(int popupIndex) {
    QMenuBar* bar = window().menuBar();
    QAction* title = bar->actions().at(popupIndex);
    click(bar->mapToGlobal(bar->actionGeometry(title).center()));
    passUntil([&] { return QApplication::activePopupWidget() != nullptr; });
}

void DesktopFixture::clickMenuItem(int popupIndex, int commandId) {
    clickMenu(popupIndex);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* item = window().menuAction(commandId);
    if (!popup || !item) {
        ADD_FAILURE() << "no open menu or no item " << commandId;
        return;
    }
    passFor(100);
    // The popup only knows the place of its own items, so commandId must belong to the menu at
    // popupIndex.
    click(popup->mapToGlobal(popup->actionGeometry(item).center()));
    passUntil([&] { return QApplication::activePopupWidget() == nullptr; });
}

}  // namespace quenby::testing
