/*
 * Drives a real MainWindow on the toolkit's offscreen platform and checks what a player would see
 * and what the program would read. The fixture builds the window on the devices of ProgramDoubles,
 * and the tests send it clicks, keys and commands. Results are read back from the widgets, from
 * grabbed pixels, from the mouse controller's fields or from keyTable(). That table is reached
 * through a function and is not one of the fixture's doubles, so it is emptied before and after
 * each test. Changes that travel through the event queue need pump() before they are checked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>

#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "gfx/screen_surface.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/sound_device.h"
#include "support/program_doubles.h"
#include "support/qt_application.h"
#include "ui/qt/caption_button.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby {
namespace {

// The view copies nothing, so it is good only as long as the bytes that find() gave. The name must
// be that of a resource there is, as the result is used at once.
std::string_view table(const char* name) {
    auto bytes = embeddedResources().find(ResourceType::RawData, name);
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// The program's window with its seven buttons, on devices of its own.
class MainWindowTest : public ::testing::Test, protected test::ProgramDoubles {
protected:
    void SetUp() override {
        test::qtApplication();
        setModuleResources(&embeddedResources());
        // A key still held from an earlier test would make the next press look like a repeat.
        keyTable().releaseAll();
        window_ = std::make_unique<MainWindow>(system(), "Quenby Cruise (Tarvo Edition)");
        window_->setMenu(128);
        window_->setImageSize(420, 300);
        ButtonBar& bar = window_->buttonBar();
        // Left edge, top of the first button and width: the picture is 420 wide, a gap of 2
        // follows, and 422 + 130 gives the client area's 552.
        bar.layoutVertical(422, 2, 130);
        // The three arrays run in step: entry i of each describes button i. The tests below rely
        // on this order, as when button(2) is expected to give 40007.
        const int heights[] = {38, 49, 38, 38, 38, 49, 48};
        const int commands[] = {40002, 40030, 40007, 40010, 40009, 40031, 40039};
        const char* keys[] = {"[bgrp_gamerules]",  "[bgrp_compoinfo]", "[bgrp_reg]",
                              "[bgrp_zentivowww]", "[bgrp_clientwww]", "[bgrp_send]",
                              "[bgrp_clientwww2]"};
        for (int i = 0; i < 7; ++i) bar.addButton(keys[i], commands[i], heights[i]);
        window_->create();
        translator.attachWindow(window_.get());
        translator.setButtonBar(&bar);
        // Loaded once the window and the bar are attached, so that the bracketed keys given as
        // captions are replaced by Swedish texts before a test starts.
        translator.loadTable(table("strings_sv"));
        window_->activateWindow();
        pump();
    }
    void TearDown() override {
        // The window goes before the keys are released, so nothing it does on its way out can
        // leave one held.
        window_.reset();
        keyTable().releaseAll();
    }

    void pump() {
        // Several passes, so that events posted while others are handled get their turn too.
        for (int i = 0; i < 5; ++i) window_->pumpMessages();
    }
    QPushButton* button(int index) const {
        // Null for a button that has no window yet, which the tests can assert on. The cast is
        // unchecked and relies on the windows being CaptionButtonWindow objects.
        return window_->buttonBar().buttons()[index]->window()
                   ? static_cast<CaptionButtonWindow*>(
                         window_->buttonBar().buttons()[index]->window())
                         ->widget()
                   : nullptr;
    }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, ClientAreaPictureAndButtonsSitWhereTheyShould) {
    QWidget* client = window_->clientArea();
    EXPECT_EQ(client->size(), QSize(552, 300));
    EXPECT_EQ(window_->imageX(), 0);
    EXPECT_EQ(window_->imageY(), 0);
    // Each top is the one before plus its height: 2 + 38 = 40, 40 + 49 = 89. QRect's bottom() is
    // the last row inside, so the first button ends at 2 + 38 - 1 = 39 and the last at 252 + 48 -
    // 1 = 299.
    const int top[] = {2, 40, 89, 127, 165, 203, 252};
    const int bottom[] = {39, 88, 126, 164, 202, 251, 299};
    for (int i = 0; i < 7; ++i) {
        QPushButton* b = button(i);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->parentWidget(), client);
        EXPECT_EQ(b->geometry().left(), 422) << i;
        EXPECT_EQ(b->geometry().width(), 130) << i;
        EXPECT_EQ(b->geometry().top(), top[i]) << i;
        EXPECT_EQ(b->geometry().bottom(), bottom[i]) << i;
        // A button that took the focus on a click would keep later keys from reaching the window.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << i;
    }
    EXPECT_FALSE(window_->menuBar()->isNativeMenuBar());
    EXPECT_EQ(window_->windowTitle(), "Quenby Cruise (Tarvo Edition)");
}

TEST_F(MainWindowTest, PresentDrawsTheSurfaceOneToOne) {
    screen.fill(0xFF102030u);
    // Opposite corners in different colours show a flipped or shifted picture, and the neighbour
    // at (1, 0) shows one that is stretched or smoothed.
    screen.setPixel(0xFFFF0000u, 0, 0);
    screen.setPixel(0xFF00FF00u, 419, 299);
    screen.setPixel(0xFF0000FFu, 1, 0);
    window_->present();
    QImage shot = window_->clientArea()->grab().toImage();
    // The mask drops the alpha byte, which says nothing about the colour shown.
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot.pixel(2, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(shot.pixel(419, 299) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shot.pixel(420, 100) & 0xFFFFFF, 0x000000u);  // the gap before the buttons
}

// What the window shows, from its own pixels rather than a fresh paint.
QImage shownPicture(MainWindow& window) {
    // The grab covers the whole window, menu bar included, so the client area's corner is needed
    // to cut out the picture.
    QPoint at = window.clientArea()->mapTo(&window, QPoint(0, 0));
    QImage all = window.screen()->grabWindow(window.winId()).toImage();
    return all.copy(at.x(), at.y(), 420, 300).convertToFormat(QImage::Format_RGB32);
}

bool showsScreen(MainWindow& window, const ScreenSurface& screen) {
    QImage shown = shownPicture(window);
    for (int y = 0; y < 300; ++y) {
        // Format_RGB32 holds a pixel in 32 bits as 0xffRRGGBB, so a row can be read as integers.
        const auto* row = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y));
        for (int x = 0; x < 420; ++x) {
            if ((row[x] & 0xFFFFFFu) != (screen.pixel(x, y) & 0xFFFFFFu)) {
                ADD_FAILURE() << "at (" << x << ", " << y << ") " << std::hex << row[x]
                              << " instead of " << screen.pixel(x, y);
                // Stops at the first wrong pixel; a frame that is wrong all over would otherwise
                // report 126000 failures.
                return false;
            }
        }
    }
    return true;
}

// A present sends the rows from the first to the last that changed; the
// window shows every frame whole, whichever rows changed.
TEST_F(MainWindowTest, EveryPresentedFrameIsShownWhole) {
    // Both rows are included. Just every seventh pixel changes (0, 7, up to 413), so a row must
    // show new pixels among those left from earlier frames.
    auto band = [this](int top, int bottom, std::uint32_t colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < 420; x += 7) screen.setPixel(colour, x, y);
    };
    // The steps build on each other without a reset, so rows that one step failed to send still
    // show as wrong in the next. Rows 3 and 290 make the span from first to last changed row 288
    // rows high with unchanged ones between; the rewritten pixel makes a present with nothing new.
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a first frame", [&] { screen.fill(0xFF204060u); }},
        {"the top row", [&] { band(0, 0, 0xFFFF0000u); }},
        {"the bottom row", [&] { band(299, 299, 0xFF00FF00u); }},
        {"a band in the middle", [&] { band(140, 160, 0xFF0000FFu); }},
        {"two rows far apart", [&] { band(3, 3, 0xFFFFFF00u), band(290, 290, 0xFF00FFFFu); }},
        {"one pixel", [&] { screen.setPixel(0xFFFFFFFFu, 419, 150); }},
        {"a write of the same pixels", [&] { screen.setPixel(screen.pixel(5, 5), 5, 5); }},
        {"everything", [&] { screen.fill(0xFF806040u); }},
    };
    for (const Step& step : steps) {
        step.change();
        window_->present();
        // The repaint may wait in the event queue, so the window is grabbed only after a pump.
        pump();
        EXPECT_TRUE(showsScreen(*window_, screen)) << step.what;
    }
}

TEST_F(MainWindowTest, AButtonPressGivesItsCommandAndKeepsTheFocus) {
    QTest::mouseClick(button(2), Qt::LeftButton);
    pump();
    EXPECT_EQ(window_->takeCommand(), 40007);
    // Taking a command clears it, so one click can't run twice.
    EXPECT_EQ(window_->takeCommand(), 0);
    EXPECT_EQ(QApplication::focusWidget(), window_.get());
}

TEST_F(MainWindowTest, OnlyTheLaterOfTwoCommandsInOnePassCounts) {
    // Tried both ways round, menu before button and button before menu: what counts is the order,
    // not where the command comes from.
    window_->menuAction(40001)->trigger();
    QTest::mouseClick(button(5), Qt::LeftButton);
    pump();
    EXPECT_EQ(window_->takeCommand(), 40031);
    QTest::mouseClick(button(0), Qt::LeftButton);
    window_->menuAction(40024)->trigger();
    pump();
    EXPECT_EQ(window_->takeCommand(), 40024);
}

TEST_F(MainWindowTest, TranslationReachesTheMenuBarAndTheButtons) {
    QList<QAction*> top = window_->menuBar()->actions();
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[0]->text(), "Spel");
    EXPECT_EQ(top[3]->text(), QString::fromUtf8("Inställningar"));
    EXPECT_EQ(top[4]->text(), " ");
    EXPECT_FALSE(top[4]->isEnabled());
    EXPECT_EQ(window_->menuAction(40002)->text(), "Spelinstruktioner");
    EXPECT_EQ(button(1)->text(), QString::fromUtf8("Tävlings-\ninformation"));

    // The actions in top were fetched before this second table, so the new language must relabel
    // the same actions. The blank fifth item has no key and keeps its space.
    translator.loadTable(table("strings_en"));
    EXPECT_EQ(top[0]->text(), "Game");
    EXPECT_EQ(top[4]->text(), " ");
    EXPECT_EQ(window_->menuAction(40035)->text(), "Sound Fx Off");
    EXPECT_EQ(button(1)->text(), "Info about\ncompetition");
    EXPECT_EQ(button(6)->text(), "www.tarvo.example");
}

TEST_F(MainWindowTest, LongCaptionsShowTheOverflowText) {
    Button& first = *window_->buttonBar().buttons()[0];
    // 49 characters are the most that are shown; from 50 on a fixed text takes the caption's
    // place.
    first.setCaption(std::string(49, 'x'));
    EXPECT_EQ(button(0)->text(), QString(49, 'x'));
    first.setCaption(std::string(50, 'x'));
    EXPECT_EQ(button(0)->text(), "caption to long");
}

TEST_F(MainWindowTest, FullScreenCentresAndMapsTheMouseBack) {
    window_->maximiseCommand();
    window_->present();
    pump();
    ASSERT_TRUE(window_->fullScreenActive());
    const ViewLayout& layout = window_->viewLayout();
    // The offscreen screen is 800 × 800: scale 1, the client area 800 × 780
    // below the menu bar, the picture and the buttons centred in it.
    EXPECT_EQ(layout.scale, 1);
    // Half of what is left over: (800 - 552) / 2 = 124 across and (780 - 300) / 2 = 240 down.
    EXPECT_EQ(window_->imageX(), 124);
    EXPECT_EQ(window_->imageY(), 240);
    QPushButton* first = button(0);
    // The windowed place moved by the same margins: 124 + 422 = 546 and 240 + 2 = 242.
    EXPECT_EQ(first->geometry().topLeft(), QPoint(layout.toWidgetX(546), layout.toWidgetY(242)));
    EXPECT_EQ(first->width(), 130 * layout.scale);

    // Ten right and twenty down from the picture's corner, so the controller must get (10, 20)
    // with the margins taken off again.
    QPoint onPicture(layout.toWidgetX(124 + 10), layout.toWidgetY(240 + 20));
    QTest::mouseMove(window_->clientArea(), onPicture);
    QMouseEvent move(QEvent::MouseMove, QPointF(onPicture), QPointF(onPicture), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers the move before it returns, so the fields can be read without a pump.
    QApplication::sendEvent(window_->clientArea(), &move);
    EXPECT_EQ(mouse.pointerX, 10);
    EXPECT_EQ(mouse.pointerY, 20);

    // The same command switches back, and the places must be those of the start, not the centred
    // ones.
    window_->maximiseCommand();
    window_->present();
    pump();
    EXPECT_FALSE(window_->fullScreenActive());
    EXPECT_EQ(window_->imageX(), 0);
    EXPECT_EQ(button(0)->geometry().topLeft(), QPoint(422, 2));
    EXPECT_EQ(window_->clientArea()->size(), QSize(552, 300));
}

TEST_F(MainWindowTest, MouseButtonsSetTheControllerFields) {
    QWidget* client = window_->clientArea();
    QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse.fireHeld, 1);
    // Checked after the release as well, since a field that stuck at 1 would go on firing.
    QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse.fireHeld, 0);
    QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse.actionHeld, 1);
    QTest::mouseRelease(client, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(mouse.actionHeld, 0);
}

TEST_F(MainWindowTest, KeysFeedTheKeyStateWithoutRepeats) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &press);
    EXPECT_EQ(keyTable().query(vk::kSpace), KeyState::kDownBit | KeyState::kPressedBit);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window_.get(), &repeat);
    // The query above used up the pressed bit. A repeat that counted as a new press would set it
    // again, so the down bit alone shows that it was ignored.
    EXPECT_EQ(keyTable().query(vk::kSpace), KeyState::kDownBit);
    // Auto-repeat also sends releases while the key is held; taking one for real would let go of
    // the key.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window_.get(), &repeatUp);
    EXPECT_EQ(keyTable().query(vk::kSpace), KeyState::kDownBit);

    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &left);
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window_.get(), &lost);
    // The release of a held key would go to whatever has the focus now, so losing it lets go of
    // all keys. Just the down bit is tested here, as the press of Left was never queried and may
    // still be reported; that of Space was, so its state must be 0.
    EXPECT_EQ(keyTable().query(vk::kLeft) & KeyState::kDownBit, 0);
    EXPECT_EQ(keyTable().query(vk::kSpace), 0);
}

TEST_F(MainWindowTest, WasdSteerAsTheArrowsBesideThem) {
    auto send = [this](QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &event);
    };
    struct Case {
        int letter;
        int arrow;
        int qtArrow;
    };
    // One letter at a time, and each round ends with both keys up and the state read as 0, so the
    // next starts from nothing.
    for (Case c :
         {Case{Qt::Key_W, vk::kUp, Qt::Key_Up}, Case{Qt::Key_A, vk::kLeft, Qt::Key_Left},
          Case{Qt::Key_S, vk::kDown, Qt::Key_Down}, Case{Qt::Key_D, vk::kRight, Qt::Key_Right}}) {
        send(QEvent::KeyPress, c.letter);
        EXPECT_EQ(keyTable().query(c.arrow), KeyState::kDownBit | KeyState::kPressedBit)
            << c.letter;
        // The arrow too: no new press while the letter holds it, and it
        // stays down when only one of the two is let go.
        send(QEvent::KeyPress, c.qtArrow);
        EXPECT_EQ(keyTable().query(c.arrow), KeyState::kDownBit) << c.letter;
        send(QEvent::KeyRelease, c.letter);
        EXPECT_EQ(keyTable().query(c.arrow), KeyState::kDownBit) << c.letter;
        send(QEvent::KeyRelease, c.qtArrow);
        EXPECT_EQ(keyTable().query(c.arrow), 0) << c.letter;
    }
    send(QEvent::KeyPress, Qt::Key_Q);  // other letters steer nothing
    for (int arrow : {vk::kLeft, vk::kUp, vk::kRight, vk::kDown}) {
        EXPECT_EQ(keyTable().query(arrow), 0);
    }
    send(QEvent::KeyRelease, Qt::Key_Q);
    // Held through the letter alone, the arrow must be let go on loss of focus too.
    send(QEvent::KeyPress, Qt::Key_D);
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window_.get(), &lost);
    EXPECT_EQ(keyTable().query(vk::kRight) & KeyState::kDownBit, 0);
}

TEST_F(MainWindowTest, ClosingAsksTheLoopToEnd) {
    EXPECT_FALSE(window_->quitRequested());
    window_->close();
    // Closing just raises the flag: the window object lives on until TearDown(), so it can still
    // be asked.
    EXPECT_TRUE(window_->quitRequested());
}

}  // namespace
}  // namespace quenby
