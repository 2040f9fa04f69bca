// Full screen, zoom and pause of the program's window under a real window
// manager (openbox on Xvfb): what the manager records (_NET_WM_STATE,
// WM_STATE, the window's size) after real keys, clicks and the manager's
// own actions.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "desktop_fixture.h"
#include "game/game.h"
#include "gfx/scale.h"
#include "gfx/screen_surface.h"
#include "platform/sound_device.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"

namespace quenby::testing {
namespace {

constexpr int kSettingsMenu = 3;
constexpr const char* kFullScreenAtom = "_NET_WM_STATE_FULLSCREEN";
// The window at zoom 1 is 552 × 319 (the picture and buttons, the menu bar).
const QSize kWindowAtOne(552, 319);
const QSize kScreen(1920, 1080);
// The first start's window: the largest zoom that fits the screen.
const QSize kFirstStart = kWindowAtOne * 3;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WindowManagerTest : public DesktopFixture {
protected:
    // The highest red of the picture's top left 100 x 40 pixels.
    static int brightestRedTopLeft() {
        const ScreenSurface& frame = theSystem().loop.screen;
        int brightest = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                brightest = std::max(brightest, int(frame.pixel(x, y) >> 16 & 0xFF));
        return brightest;
    }
    // The pixels of the picture on screen, outside the open menus and
    // dialogs (with their frames), that are not the screen surface's.
    int shownDifferent() {
        const ScreenSurface& frame = theSystem().loop.screen;
        QPoint origin = window().clientArea()->mapToGlobal(QPoint(0, 0));
        QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, origin.x(), origin.y(), frame.width(), frame.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        QRegion covered;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top->inherits("QMenu")) {
                covered += QRect(top->mapToGlobal(QPoint(0, 0)) - origin, top->size());
            } else if (top->inherits("QDialog")) {
                covered += top->frameGeometry().translated(-origin).adjusted(-2, -2, 2, 2);
            }
        }
        int different = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if (covered.contains(QPoint(x, y))) continue;
                different += (row[x] & 0xFFFFFFu) != (frame.pixel(x, y) & 0xFFFFFFu);
            }
        }
        return different;
    }
    // The manager shows it and the window knows it (the manager's news
    // reaches the window a moment after it reaches xprop).
    bool fullScreenShown() {
        return passUntil([&] {
            return window().fullScreenActive() && window().wantFullScreen() &&
                   window().size() == kScreen && has(netWmState(), kFullScreenAtom) &&
                   windowSize() == kScreen;
        });
    }
    bool windowedShown(QSize size) {
        return passUntil([&] {
            return !window().fullScreenActive() && !window().wantFullScreen() &&
                   window().size() == size && !has(netWmState(), kFullScreenAtom) &&
                   windowSize() == size;
        });
    }
};

// 1656 × 957 and the frame fit 1920 × 1080; 2208 × 1276 does not.
TEST_F(WindowManagerTest, TheFirstStartTakesTheLargestZoomThatFits1920By1080) {
    EXPECT_EQ(window().zoom(), 3);
    EXPECT_TRUE(windowedShown(kFirstStart));
    EXPECT_TRUE(window().menuAction(command::kZoom1x + 2)->isChecked());
    EXPECT_FALSE(window().menuAction(command::kZoom1x + 1)->isChecked());
    QRect frame = window().frameGeometry();
    EXPECT_GE(frame.top(), 0);
    EXPECT_LE(frame.bottom(), 1079);
}

TEST_F(WindowManagerTest, F11AndTheMenuItemToggleTheManagersFullScreenState) {
    const QPoint placeBefore = window().geometry().topLeft();
    key("F11");
    EXPECT_TRUE(fullScreenShown());
    EXPECT_TRUE(window().menuAction(command::kFullScreen)->isChecked());
    // The picture, the buttons and the menu bar at the largest whole factor
    // that fits 1920 × 1080 (3: 1656 × 957), centred on black: the client
    // area of 1920 × 1023 holds 640 × 341 virtual pixels.
    EXPECT_EQ(window().viewLayout().scale, 3);
    EXPECT_EQ(window().menuBar()->height(), 57);
    EXPECT_EQ(window().imageX(), 44);
    EXPECT_EQ(window().imageY(), 20);
    key("F11");
    EXPECT_TRUE(windowedShown(kFirstStart));
    EXPECT_FALSE(window().menuAction(command::kFullScreen)->isChecked());
    // Back where it stood, its title bar on the screen.
    EXPECT_TRUE(passUntil([&] { return window().geometry().topLeft() == placeBefore; }))
        << "at " << window().geometry().x() << ", " << window().geometry().y();

    clickMenuItem(kSettingsMenu, command::kFullScreen);
    EXPECT_TRUE(fullScreenShown());
    clickMenuItem(kSettingsMenu, command::kFullScreen);
    EXPECT_TRUE(windowedShown(kFirstStart));
}

TEST_F(WindowManagerTest, TheManagersOwnActionAndTheMaximiseBoxGiveFullScreen) {
    EXPECT_TRUE(passUntil([&] {
        return has(tool({"xprop", "-id", windowId(), "_NET_WM_ALLOWED_ACTIONS"}),
                   "_NET_WM_ACTION_MAXIMIZE_HORZ");
    }));
    tool({"wmctrl", "-i", "-r", windowId(), "-b", "add,fullscreen"});
    EXPECT_TRUE(fullScreenShown());
    EXPECT_EQ(window().viewLayout().scale, 3);
    tool({"wmctrl", "-i", "-r", windowId(), "-b", "remove,fullscreen"});
    EXPECT_TRUE(windowedShown(kFirstStart));

    // What the maximise box asks for: the window is never maximised.
    tool({"wmctrl", "-i", "-r", windowId(), "-b", "add,maximized_vert,maximized_horz"});
    EXPECT_TRUE(fullScreenShown());
    EXPECT_FALSE(has(netWmState(), "MAXIMIZED"));
}

TEST_F(WindowManagerTest, MinimiseFromFullScreenMinimisesAndRestoreComesBackToFullScreen) {
    key("F11");
    ASSERT_TRUE(fullScreenShown());
    tool({"xdotool", "windowminimize", "--sync", windowId()});
    EXPECT_TRUE(passUntil([&] { return has(wmState(), "Iconic"); }));
    EXPECT_TRUE(has(netWmState(), "_NET_WM_STATE_HIDDEN"));
    passFor(300);
    EXPECT_TRUE(has(wmState(), "Iconic"));
    tool({"xdotool", "windowactivate", "--sync", windowId()});
    EXPECT_TRUE(passUntil([&] { return has(wmState(), "Normal"); }));
    EXPECT_TRUE(fullScreenShown());
    EXPECT_FALSE(has(netWmState(), "_NET_WM_STATE_HIDDEN"));
}

TEST_F(WindowManagerTest, ZoomFromTheMenuIsRememberedAndTheWindowTakesItsSize) {
    clickMenuItem(kSettingsMenu, command::kZoom1x + 2);
    EXPECT_TRUE(windowedShown(kWindowAtOne * 3));
    EXPECT_TRUE(window().menuAction(command::kZoom1x + 2)->isChecked());
    EXPECT_FALSE(window().menuAction(command::kZoom1x + 1)->isChecked());
    EXPECT_EQ(settings_.readInt("zoom"), 3u);
    clickMenuItem(kSettingsMenu, command::kZoom1x);
    EXPECT_TRUE(windowedShown(kWindowAtOne));
    EXPECT_EQ(settings_.readInt("zoom"), 1u);
}

TEST_F(WindowManagerTest, TheZoomedPictureIsScaledByNearestNeighbour) {
    clickMenuItem(kSettingsMenu, command::kZoom1x + 2);
    ASSERT_TRUE(windowedShown(kWindowAtOne * 3));
    passFor(300);
    // What the X server shows in the picture's area (below the menu bar).
    QPoint picture = window().clientArea()->mapToGlobal(QPoint(0, 0));
    QImage shown = QGuiApplication::primaryScreen()
                       ->grabWindow(0, picture.x(), picture.y(), 420 * 3, 300 * 3)
                       .toImage();
    ASSERT_EQ(shown.size(), QSize(1260, 900));
    int uneven = 0, edges = 0;
    for (int y = 0; y < 300; y += 3) {
        for (int x = 0; x < 420; x += 2) {
            QRgb first = shown.pixel(3 * x, 3 * y);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    uneven += shown.pixel(3 * x + dx, 3 * y + dy) != first;
            if (x > 0 && shown.pixel(3 * x - 1, 3 * y) != first) ++edges;
        }
    }
    EXPECT_EQ(uneven, 0);
    EXPECT_GT(edges, 100);  // the picture has detail, so the blocks were compared
}

// A frame of many colours, different for each seed.
void fillFrame(ScreenSurface& frame, std::uint32_t seed) {
    std::uint32_t* pixels = frame.pixels.data();
    for (int i = 0; i < frame.width() * frame.height(); ++i) {
        std::uint32_t mixed = std::uint32_t(i) * 2654435761u + seed;
        pixels[i] = 0xFF000000u | (mixed ^ mixed >> 13) & 0xFFFFFFu;
    }
}

// The picture read back from the X server, and the one the widget draws
// when asked for a picture of itself (our scaler's copy), against our own
// scaler's output for the screen's frame, bit for bit.
void expectShownIsOurs(MainWindow& window, const ScreenSurface& frame, int scale,
                       const char* when) {
    const int width = frame.width(), height = frame.height();
    std::vector<std::uint32_t> ours(std::size_t(width * scale) * std::size_t(height * scale));
    scaleWholeScalar(ours.data(), width * scale, std::as_const(frame.pixels).data(), width, width,
                     height, scale);
    const ViewLayout& layout = window.viewLayout();
    QRect place(layout.toWidgetX(window.imageX()), layout.toWidgetY(window.imageY()), width * scale,
                height * scale);
    QPoint onScreen = window.clientArea()->mapToGlobal(place.topLeft());
    QImage shown = QGuiApplication::primaryScreen()
                       ->grabWindow(0, onScreen.x(), onScreen.y(), place.width(), place.height())
                       .toImage();
    QImage grabbed = window.clientArea()->grab(place).toImage();
    const std::pair<const char*, const QImage*> pictures[] = {{"shown", &shown},
                                                              {"grabbed", &grabbed}};
    for (auto [name, picture] : pictures) {
        QImage words = picture->convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(words.size(), place.size());
        if (words.size() != place.size()) continue;
        int different = 0;
        for (int y = 0; y < words.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(words.constScanLine(y));
            for (int x = 0; x < words.width(); ++x) {
                std::uint32_t expected = ours[std::size_t(y) * std::size_t(words.width()) + x];
                different += (row[x] & 0xFFFFFFu) != (expected & 0xFFFFFFu);
            }
        }
        EXPECT_EQ(different, 0) << name << " at scale " << scale << ", " << when;
    }
}

// A frame of many colours, and its picture read back from the X server
// against our own scaler's output for it, bit for bit, where the server
// scales it: windowed at zoom 1 to 3 and in full screen (3 here). The
// widget's own grab() gives the same picture.
TEST_F(WindowManagerTest, TheServerScaledPictureIsOurScalersPictureBitForBit) {
    ScreenSurface& frame = theSystem().loop.screen;
    auto shownIsOurs = [&](int scale) {
        passFor(300);
        EXPECT_TRUE(window().serverScales());
        EXPECT_EQ(window().viewLayout().scale, scale);
        fillFrame(frame, std::uint32_t(scale));
        window().present();
        expectShownIsOurs(window(), frame, scale, "a whole new frame");
    };
    for (int zoom = 1; zoom <= 3; ++zoom) {
        clickMenuItem(kSettingsMenu, command::kZoom1x + zoom - 1);
        ASSERT_TRUE(windowedShown(kWindowAtOne * zoom));
        shownIsOurs(zoom);
    }
    key("F11");
    ASSERT_TRUE(fullScreenShown());
    shownIsOurs(3);
}

// A present sends the server only the rows from the first to the last that
// changed; the server shows every frame whole, whichever rows changed.
TEST_F(WindowManagerTest, EveryFrameWithSomeRowsChangedIsShownWholeByTheServer) {
    ScreenSurface& frame = theSystem().loop.screen;
    auto band = [&frame](int top, int bottom, std::uint32_t colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < frame.width(); x += 3) frame.setPixel(colour, x, y);
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the top row", [&] { band(0, 0, 0xFFFF0000u); }},
        {"the bottom row", [&] { band(299, 299, 0xFF00FF00u); }},
        {"a band in the middle", [&] { band(140, 160, 0xFF0000FFu); }},
        {"two rows far apart", [&] { band(3, 3, 0xFFFFFF00u), band(290, 290, 0xFF00FFFFu); }},
        {"one pixel", [&] { frame.setPixel(0xFFFFFFFFu, 419, 150); }},
    };
    for (int zoom : {1, 2}) {
        clickMenuItem(kSettingsMenu, command::kZoom1x + zoom - 1);
        ASSERT_TRUE(windowedShown(kWindowAtOne * zoom));
        passFor(300);
        ASSERT_TRUE(window().serverScales());
        fillFrame(frame, std::uint32_t(zoom) * 77u);
        window().present();
        for (const auto& [what, change] : changes) {
            change();
            window().present();
            expectShownIsOurs(window(), frame, zoom, what);
        }
    }
}

}  // namespace
}  // namespace quenby::testing

namespace quenby::testing {
namespace {

// A drag of the window's border with Alt and the right button, as openbox
// resizes, from near the bottom-right corner by (dx, dy).
struct BorderDrag {
    const char* name;
    int dx, dy;
    int zoom;  // the zoom the window settles at
};

void PrintTo(const BorderDrag& drag, std::ostream* out) {
    *out << drag.name;
}

class WindowSizeTest : public WindowManagerTest, public ::testing::WithParamInterface<BorderDrag> {
protected:
    void dragBorder(int dx, int dy) {
        QRect frame = window().frameGeometry();
        QPoint from = frame.bottomRight() - QPoint(20, 20);
        QPoint to = from + QPoint(dx, dy);
        tool(
            {"xdotool", "mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y())});
        tool({"xdotool", "keydown", "alt"});
        tool({"xdotool", "mousedown", "3"});
        for (int step = 1; step <= 4; ++step) {
            QPoint at = from + (to - from) * step / 4;
            tool(
                {"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
            passFor(50);
        }
        tool({"xdotool", "mouseup", "3"});
        tool({"xdotool", "keyup", "alt"});
    }
};

TEST_P(WindowSizeTest, DraggingTheBorderSettlesOnAWholeZoomStep) {
    clickMenuItem(kSettingsMenu, command::kZoom1x);
    ASSERT_TRUE(windowedShown(kWindowAtOne));
    EXPECT_TRUE(
        has(tool({"xprop", "-id", windowId(), "WM_NORMAL_HINTS"}), "resize increment: 552 by 319"));
    dragBorder(GetParam().dx, GetParam().dy);
    const int zoom = GetParam().zoom;
    EXPECT_TRUE(passUntil([&] { return windowSize() == kWindowAtOne * zoom; }))
        << "the window is " << windowSize().width() << " x " << windowSize().height();
    passFor(600);
    EXPECT_EQ(windowSize(), kWindowAtOne * zoom);
    EXPECT_EQ(window().zoom(), zoom);
    // The picture fills the client area at that zoom, the buttons beside it.
    EXPECT_EQ(window().viewLayout().scale, zoom);
    EXPECT_EQ(window().clientArea()->size(), QSize(552, 300) * zoom);
    EXPECT_TRUE(window().menuAction(command::kZoom1x + zoom - 1)->isChecked());
    EXPECT_EQ(settings_.readInt("zoom"), std::uint32_t(zoom));
}

const BorderDrag kBorderDrags[] = {
    {"LessThanAStep", 220, 160, 1},        {"OneStepBothWays", 600, 350, 2},
    {"TwoStepsBothWays", 1150, 670, 3},    {"OneStepWideOnly", 600, 0, 1},
    {"TwoStepsWideOneDown", 1150, 350, 2},
};

INSTANTIATE_TEST_SUITE_P(Drags, WindowSizeTest, ::testing::ValuesIn(kBorderDrags),
                         [](const ::testing::TestParamInfo<BorderDrag>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quenby::testing

namespace quenby::testing {
namespace {

// Every way of asking to maximise the window: full screen, never a
// maximised window, and back where the window stood when full screen is
// left.
enum class MaximiseRequest { DoubleClickOnTheCaption, ManagersMaximise, F11 };

void PrintTo(MaximiseRequest request, std::ostream* out) {
    *out << int(request);
}

class MaximiseTest : public WindowManagerTest,
                     public ::testing::WithParamInterface<MaximiseRequest> {
protected:
    void ask(MaximiseRequest request) {
        switch (request) {
            case MaximiseRequest::DoubleClickOnTheCaption: {
                QRect frame = window().frameGeometry();
                int captionY = frame.top() + (window().geometry().top() - frame.top()) / 2;
                tool({"xdotool", "mousemove", "--sync", std::to_string(frame.center().x()),
                      std::to_string(captionY)});
                tool({"xdotool", "click", "--repeat", "2", "--delay", "60", "1"});
                break;
            }
            case MaximiseRequest::ManagersMaximise:
                tool({"wmctrl", "-i", "-r", windowId(), "-b", "add,maximized_vert,maximized_horz"});
                break;
            case MaximiseRequest::F11:
                key("F11");
                break;
        }
    }
};

TEST_P(MaximiseTest, TogglesFullScreenAndLeavingItPutsTheWindowBackWhereItStood) {
    // At 2x the window at (300, 200) stands wholly on the screen.
    window().setZoom(2);
    ASSERT_TRUE(windowedShown(kWindowAtOne * 2));
    tool({"xdotool", "windowmove", "--sync", windowId(), "300", "200"});
    // The frame or the client area at (300, 200), as the gravity the toolkit
    // last gave the manager says.
    ASSERT_TRUE(passUntil([&] {
        return window().frameGeometry().topLeft() == QPoint(300, 200) ||
               window().geometry().topLeft() == QPoint(300, 200);
    })) << "at "
        << window().frameGeometry().x() << ", " << window().frameGeometry().y();
    passFor(200);
    const QPoint placeBefore = window().geometry().topLeft();
    ask(GetParam());
    EXPECT_TRUE(fullScreenShown());
    EXPECT_FALSE(has(netWmState(), "MAXIMIZED"));
    key("F11");
    EXPECT_TRUE(windowedShown(kWindowAtOne * 2));
    EXPECT_FALSE(has(netWmState(), "MAXIMIZED"));
    EXPECT_TRUE(passUntil([&] { return window().geometry().topLeft() == placeBefore; }))
        << "at " << window().geometry().x() << ", " << window().geometry().y() << " instead of "
        << placeBefore.x() << ", " << placeBefore.y();
}

std::string requestName(const ::testing::TestParamInfo<MaximiseRequest>& info) {
    const char* names[] = {"ADoubleClickOnTheCaption", "TheManagersMaximise", "F11"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Requests, MaximiseTest,
                         ::testing::Values(MaximiseRequest::DoubleClickOnTheCaption,
                                           MaximiseRequest::ManagersMaximise, MaximiseRequest::F11),
                         requestName);

}  // namespace
}  // namespace quenby::testing

namespace quenby::testing {
namespace {

// How a menu is opened, and whether the automatic pause is on.
struct OpenMenu {
    const char* name;
    bool byKeyboard;
    bool submenu;
    bool autoPause;
};

void PrintTo(const OpenMenu& open, std::ostream* out) {
    *out << open.name;
}

class OpenMenuPictureTest : public WindowManagerTest,
                            public ::testing::WithParamInterface<OpenMenu> {
protected:
    void openMenu() {
        if (!GetParam().byKeyboard) {
            clickMenu(kSettingsMenu);
            return;
        }
        key("alt");
        passFor(150);
        tool({"xdotool", "key", "Right", "Right", "Right", "Down"});
        ASSERT_TRUE(passUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        if (GetParam().submenu) {
            passFor(150);
            tool({"xdotool", "key", "Down", "Down", "Right"});
            passFor(300);
        }
    }
};

TEST_P(OpenMenuPictureTest, ThePictureOnScreenIsNeverMoreThanOnePassOld) {
    clickMenuItem(kSettingsMenu, command::kZoom1x);
    ASSERT_TRUE(windowedShown(kWindowAtOne));
    if (!GetParam().autoPause) clickMenuItem(kSettingsMenu, command::kAutoPause);
    passFor(300);
    ASSERT_TRUE(window().serverScales());
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    passFor(400);
    openMenu();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    std::uint32_t ticks = game().tickCount();
    int changedFrames = 0;
    std::uint64_t lastEdits = theSystem().loop.screen.pixels.version().edits;
    for (int sample = 0; sample < 12; ++sample) {
        passFor(120);
        EXPECT_EQ(shownDifferent(), 0) << "sample " << sample;
        std::uint64_t edits = theSystem().loop.screen.pixels.version().edits;
        changedFrames += edits != lastEdits;
        lastEdits = edits;
    }
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    if (GetParam().autoPause) {
        EXPECT_TRUE(game().paused());
        EXPECT_EQ(game().tickCount(), ticks);
        // The dimmed picture: nothing in it brighter than half.
        EXPECT_LE(brightestRedTopLeft(), 0x7F);
    } else {
        EXPECT_GE(game().tickCount() - ticks, 25u);
        EXPECT_GE(changedFrames, 10);
    }
}

const OpenMenu kOpenMenus[] = {
    {"ByMouse", false, false, false},
    {"ByKeyboard", true, false, false},
    {"SubmenuByKeyboard", true, true, false},
    {"ByMouseWithTheAutomaticPause", false, false, true},
    {"ByKeyboardWithTheAutomaticPause", true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Menus, OpenMenuPictureTest, ::testing::ValuesIn(kOpenMenus),
                         [](const ::testing::TestParamInfo<OpenMenu>& info) {
                             return std::string(info.param.name);
                         });

// A modal dialog freezes the game: no pass runs while it is open, and the
// picture around it on screen is the last pass's, whole, also after the
// dialog moved across it; with the automatic pause it is the dimmed one.
class OpenDialogPictureTest : public WindowManagerTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(OpenDialogPictureTest, ThePictureAroundItIsTheLastPassesAndStaysWholeWhenItMoves) {
    const bool autoPause = GetParam();
    clickMenuItem(kSettingsMenu, command::kZoom1x);
    ASSERT_TRUE(windowedShown(kWindowAtOne));
    if (!autoPause) clickMenuItem(kSettingsMenu, command::kAutoPause);
    ASSERT_EQ(application_->playerSettings().autoPause(), autoPause);
    key("space");
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    passFor(400);
    ASSERT_FALSE(game().paused());
    // Samples taken while the dialog runs its own loop, then it is moved
    // over the picture and sampled again, then closed.
    std::vector<int> different;
    std::vector<std::uint32_t> ticksSeen;
    int moved = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        different.push_back(shownDifferent());
        ticksSeen.push_back(game().tickCount());
        if (different.size() == 6) {
            QPoint at = window().clientArea()->mapToGlobal(QPoint(0, 0));
            dialog->move(at + QPoint(10 + 60 * moved, 20));
            ++moved;
        }
        if (different.size() == 12 && moved == 1) {
            dialog->move(window().clientArea()->mapToGlobal(QPoint(200, 120)));
            ++moved;
        }
        if (different.size() == 18) dialog->reject();
    });
    sampler.start(120);
    application_->executeCommand(command::kGameRules);
    ASSERT_TRUE(passUntil([&] { return different.size() >= 18; }));
    sampler.stop();
    for (std::size_t i = 0; i < different.size(); ++i) {
        EXPECT_EQ(different[i], 0) << "sample " << i;
        EXPECT_EQ(ticksSeen[i], ticksSeen.front()) << "sample " << i;
    }
    EXPECT_EQ(moved, 2);
    if (autoPause) {
        // The dimmed picture: nothing in it brighter than half.
        EXPECT_LE(brightestRedTopLeft(), 0x7F);
    }
    // Closed, the game goes on.
    passFor(400);
    EXPECT_FALSE(game().paused());
    EXPECT_GT(game().tickCount(), ticksSeen.back());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OpenDialogPictureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithTheAutomaticPause"
                                                           : "WithoutTheAutomaticPause");
                         });

}  // namespace
}  // namespace quenby::testing

namespace quenby::testing {
namespace {

// On 1920 x 1080 the 4x window (2208 x 1276) does not fit, the 3x one
// (1656 x 957 and the frame) does: 4x is not offered, and asked for anyway
// (a zoom stored on a larger screen) the window takes 3x.
TEST_F(WindowManagerTest, OnlyTheZoomsWhoseWindowFitsTheScreenAreOfferedAndApplied) {
    passFor(200);
    for (int zoom = 1; zoom <= 3; ++zoom) {
        EXPECT_TRUE(window().menuAction(command::kZoom1x + zoom - 1)->isEnabled()) << zoom;
    }
    EXPECT_FALSE(window().menuAction(command::kZoom1x + 3)->isEnabled());
    window().setZoom(4);
    EXPECT_EQ(window().zoom(), 3);
    EXPECT_TRUE(windowedShown(kWindowAtOne * 3));
    QRect frame = window().frameGeometry();
    EXPECT_LE(frame.bottom(), 1079);
    EXPECT_LE(frame.right(), 1919);
}

// The 3x window (1656 × 957 and the frame) fits 1920 × 1080 only from near
// the screen's top-left corner: chosen in full screen, it takes its size when
// full screen is left and moves from (300, 200) onto the screen.
TEST_F(WindowManagerTest, AZoomChosenInFullScreenAppliesOnLeavingItAndKeepsTheWindowOnTheScreen) {
    clickMenuItem(kSettingsMenu, command::kZoom1x + 1);
    ASSERT_TRUE(windowedShown(kWindowAtOne * 2));
    tool({"xdotool", "windowmove", "--sync", windowId(), "300", "200"});
    ASSERT_TRUE(passUntil([&] { return window().frameGeometry().top() >= 180; }));
    key("F11");
    ASSERT_TRUE(fullScreenShown());
    clickMenuItem(kSettingsMenu, command::kZoom1x + 2);
    EXPECT_TRUE(fullScreenShown());
    EXPECT_EQ(settings_.readInt("zoom"), 3u);
    key("F11");
    EXPECT_TRUE(windowedShown(kWindowAtOne * 3));
    EXPECT_TRUE(passUntil([&] {
        QRect frame = window().frameGeometry();
        return frame.top() >= 0 && frame.left() >= 0 && frame.bottom() <= 1079 &&
               frame.right() <= 1919 && frame.height() > 957;
    })) << "the frame at "
        << window().frameGeometry().x() << ", " << window().frameGeometry().y() << ", "
        << window().frameGeometry().width() << " x " << window().frameGeometry().height();
    passFor(300);
    QRect frame = window().frameGeometry();
    EXPECT_LE(frame.bottom(), 1079);
    EXPECT_LE(frame.right(), 1919);
}

}  // namespace
}  // namespace quenby::testing
