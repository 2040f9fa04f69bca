#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/surface.h"
#include "ui/button_bar.h"
#include "ui/command_target.h"
#include "ui/menu.h"
#include "ui/translator.h"
#include "ui/view_layout.h"

class QAction;
class QMenu;
class QMenuBar;

namespace quenby {

class PictureView;
class ServerPictureView;
class ScreenSurface;
class System;

// The game's top-level window: the menu bar, the 420 × 300 picture shown
// from the screen surface's memory at a whole-number zoom, the button
// column beside it, the pending command and the quit flag, and full screen
// as the window manager's full-screen state, where the picture and buttons
// are centred in a 640 × 480 display's client area and scaled by the
// largest whole factor that fits.
class MainWindow : public QWidget, public MenuHost, public ButtonParent, public CommandTarget {
public:
    MainWindow(System& system, std::string_view title);
    ~MainWindow() override;

    // Before create: the menu and icon resources, and the picture size.
    bool setMenu(int resourceId);
    bool setIcon(int resourceId);
    // The same with the icon resource's picture decoded already, by
    // iconPicture, which may run on another thread meanwhile; false when
    // the picture is null.
    bool setIcon(const QImage& picture);
    void setImageSize(int width, int height);
    // Makes and shows the window with its buttons (once).
    void create();

    // Handles every waiting event without blocking, deferred deletes
    // included, after noting whether the window is in front.
    void pumpMessages();
    // Switches full screen on or off as requested, then repaints what
    // changed of the picture since the last present before returning.
    void present();
    // The pending command, 0 when none; reading it clears it.
    int takeCommand();
    void setPendingCommand(int commandId) override { pendingCommand_ = std::uint16_t(commandId); }
    bool quitRequested() const { return quitRequested_; }
    // Leaves full screen and ends the main loop after this pass.
    void requestQuit();
    // What the maximise command does: toggles the full-screen request.
    void maximiseCommand() { wantFullScreen_ = !wantFullScreen_; }

    // The zoom of the windowed picture, buttons and menu bar (clamped to
    // 1..4); the window takes the size of the zoom.
    void setZoom(int factor);
    int zoom() const { return zoom_; }
    // The largest zoom whose window fits in half of the available area of
    // the window's screen.
    int fittingZoom() const;
    // The same for an available area and the window's size at zoom 1.
    static int fittingZoom(QSize available, QSize windowAtOne);
    // The window's size (menu bar and client area) at zoom 1.
    QSize sizeAtZoomOne() const;

    // The window is away from the player: minimised, a menu of it or a
    // dialog is open, or it lost the focus after it had it once.
    bool away() const;
    // P and Pause toggle it.
    bool pausedByHand() const { return pausedByHand_; }
    void setPausedByHand(bool paused) { pausedByHand_ = paused; }
    // Brings the window to the front and gives it the focus; a minimised
    // window is restored (to full screen if it was).
    void raiseToFront();

    ButtonBar& buttonBar() { return buttonBar_; }
    // The area below the menu bar that holds the picture and the buttons.
    QWidget* clientArea() const;
    QMenuBar* menuBar() const { return menuBar_; }
    // The toolkit action of a menu item, by command id.
    QAction* menuAction(int commandId) const;
    // Shows or clears the check mark of a menu item.
    void setMenuChecked(int commandId, bool checked);
    // Shows the item with this text (Windows-1252), or hides it for an
    // empty one: a line of the menu that tells the player something.
    void setMenuNote(int commandId, std::string_view text);

    bool wantFullScreen() const { return wantFullScreen_; }
    bool fullScreenActive() const { return fullScreenActive_; }
    int imageX() const { return imageX_; }
    int imageY() const { return imageY_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    const ViewLayout& viewLayout() const { return layout_; }
    // The X server scales and shows the picture (on X11 with RENDER; our
    // scaler does it elsewhere).
    bool serverScales() const;
    // Shows these rows of the picture, which changed.
    void showRows(const std::vector<RowBand>& rows);

    Menu* menu() override { return hasMenu_ ? &menu_ : nullptr; }
    void redrawMenuBar() override;
    std::unique_ptr<ButtonWindow> createButton(const ButtonStyle& style, std::string_view caption,
                                               int x, int y, int width, int height) override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class PictureView;
    friend class ServerPictureView;

    // A command from a menu item (control null) or a button.
    void onCommand(const ButtonWindow* control, int menuId);
    void buildMenuBar();
    // Adds the items to the bar or to a popup, popups with their own items.
    void addMenuItems(const std::vector<MenuItem>& items, QMenuBar* bar, QMenu* popup);
    void enterFullScreen();
    void leaveFullScreen();
    // The size hints and sizes of windowed mode at the current zoom, or
    // none in full screen.
    void applyWindowedSize();
    void liftSizeLimits();
    // A full-screen request that no window manager answered in time: the
    // window covers the screen itself.
    void coverScreenUnanswered();
    static constexpr std::chrono::milliseconds kFullScreenAnswerTime{300};
    // The menu bar's and its menus' font and height at a scale.
    void scaleMenus(int scale);
    // Follows the full-screen state the window manager reports.
    void followWindowState(Qt::WindowStates before, Qt::WindowStates now);
    // Recomputes the layout and the picture's place; moves the buttons
    // when the place or the scale changed.
    void placePicture();
    // Paints the part of the client area asked for.
    void paintPicture(QPainter& painter, const QRegion& asked);
    // The picture at the layout's scale: the frame itself at 1, else the
    // frame scaled by whole-number nearest neighbour, made again only when
    // a new frame was presented or the scale changed.
    const QImage& scaledPicture();
    // Scales the frame's rows in part straight into the image the painter
    // paints on (the window's backing store), saving a copy of the scaled
    // picture; false,
    // with nothing done, where the painter paints elsewhere or transforms
    // more than by an offset.
    bool scaleIntoPaintDevice(QPainter& painter, const QRect& target, const QRect& part);
    // On X11, the picture's own X window scaled by the server, where the
    // server offers that; our scaler paints the picture elsewhere.
    void openServerPicture();
    // Where the picture goes in the client area's widget.
    QRect pictureRect() const;
    void mouseMoved(int x, int y, Qt::MouseButtons buttons);
    void mouseButton(Qt::MouseButton button, bool down);

    System& system_;
    ScreenSurface& screen_;
    std::string title_;
    bool wantFullScreen_ = false;
    bool fullScreenActive_ = false;
    bool fullScreenBeforeMinimise_ = false;
    std::chrono::steady_clock::time_point fullScreenAskedAt_;
    bool coverChecked_ = true;
    bool coveredOurselves_ = false;
    // Where the window's inside stood before full screen, to stand there
    // again after.
    std::optional<QPoint> windowedPlace_;
    int zoom_ = 1;
    bool pausedByHand_ = false;
    bool wasActive_ = false;
    int menuHeightAtOne_ = 0;
    QFont menuFontAtOne_;
    std::uint16_t pendingCommand_ = 0;
    ButtonBar buttonBar_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int imageX_ = 0;
    int imageY_ = 0;
    ViewLayout layout_;
    int placedScale_ = 0;
    QImage frame_;  // wraps the screen surface's memory
    QImage scaled_;
    bool scaledStale_ = true;
    bool quitRequested_ = false;
    bool created_ = false;
    bool pumping_ = false;
    Menu menu_;
    // The check marks the menu's actions show, by command.
    std::vector<std::pair<int, bool>> shownChecks_;
    bool hasMenu_ = false;
    QMenuBar* menuBar_ = nullptr;
    PictureView* view_ = nullptr;
    QWidget* serverHolder_ = nullptr;
    ServerPictureView* serverView_ = nullptr;
    // The toolkit action of every item the translator walks, in its order.
    std::vector<QAction*> menuActions_;
    std::vector<QMenu*> popups_;
};

// The picture of an icon resource, null when there is none or it cannot be
// decoded; safe on any thread.
QImage iconPicture(int resourceId);

}  // namespace quenby
