#pragma once

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/button_bar.h"
#include "ui/command_target.h"
#include "ui/menu.h"
#include "ui/qt/full_screen_switch.h"
#include "ui/qt/window_input.h"
#include "ui/qt/window_layout.h"
#include "ui/qt/window_menu_bar.h"
#include "ui/system.h"
#include "ui/translator.h"
#include "ui/view_layout.h"

class QAction;
class QTimer;
class QMenuBar;

namespace quenby {

class PictureView;
class ScreenSurface;

// The game's top-level window: the menu bar (WindowMenuBar), the 420 × 300
// picture shown from the screen surface's memory (PictureView) at a
// whole-number zoom (WindowZoom, PicturePlace), the button column beside
// it, the keys and the mouse (WindowInput), the pending command and the quit
// flag, and full screen as the window manager's full-screen state
// (FullScreenSwitch), where the picture and buttons are centred in a
// 640 × 480 display's client area and scaled by the largest whole factor
// that fits.
class MainWindow : public QWidget,
                   public MenuHost,
                   public ButtonParent,
                   public CommandTarget,
                   private FullScreenLayout {
public:
    MainWindow(const System& system, std::string_view title);
    ~MainWindow() override;

    // Before create: the menu and icon resources, and the picture size.
    bool setMenu(int resourceId);
    bool setIcon(int resourceId);
    // The same with the icon resource's picture decoded already, by
    // iconPicture, which may run on another thread meanwhile; false when
    // the picture is null.
    bool setIcon(const QImage& picture);
    void setImageSize(int width, int height);
    // Before create: where the frame stood when the program last ended.
    // It is kept when it lies on a screen of this desktop (moved to fit its
    // available area where the window would reach past it); otherwise the
    // window is placed on the screen as on a first start.
    void setPlace(QPoint frameTopLeft) { storedPlace_ = frameTopLeft; }
    // Where the frame stands while windowed (in full screen: where it stood
    // before), to be stored for the next run; none before the frame is
    // known and while it stands where this run put it at first.
    std::optional<QPoint> placeToKeep() const;
    // Makes and shows the window with its buttons (once).
    void create();

    // Handles every waiting event without blocking, deferred deletes
    // included, after noting whether the window is in front.
    void pumpMessages();
    // Switches full screen on or off as requested, then shows the rows of
    // the picture that changed since the last present before returning.
    void present();
    // The pending command, 0 when none; reading it clears it.
    int takeCommand();
    void setPendingCommand(int commandId) override { pendingCommand_ = std::uint16_t(commandId); }
    bool quitRequested() const { return quitRequested_; }
    // Leaves full screen and ends the main loop after this pass.
    void requestQuit();
    // What the maximise command does: toggles the full-screen request.
    void maximiseCommand() { fullScreen_.toggleRequest(); }

    // The zoom of the windowed picture, buttons and menu bar (clamped to
    // 1..4); the window takes the size of the zoom.
    void setZoom(int factor);
    int zoom() const { return zoom_.zoom(); }
    // The largest zoom whose window fits in the available area of the
    // window's screen.
    int fittingZoom() const;
    // The same for an available area and the window's size at zoom 1.
    static int fittingZoom(QSize available, QSize windowAtOne) {
        return WindowZoom::fittingZoom(available, windowAtOne);
    }
    // The window's size (menu bar and client area) at zoom 1.
    QSize sizeAtZoomOne() const;
    // The window at this zoom, with the manager's frame around it, fits in
    // the available area of its screen (zoom 1 always does).
    bool zoomFits(int zoom) const;
    // The zoom the window took after the window manager gave it another
    // size (a drag of its border), 0 when none since the last call.
    int takeZoomFromSize();

    // The window is away from the player: minimised, a menu of it or a
    // dialog is open, or it lost the focus after it had it once.
    bool away() const;
    // P and Pause toggle it.
    // Where the window's keys go and what they mean: the program's key
    // table and key map. A key that gives a command posts it.
    void setKeyInput(KeyTable& keys, const KeyMap& map) { input_.setKeyInput(keys, map); }
    // Brings the window to the front and gives it the focus; a minimised
    // window is restored (to full screen if it was).
    void raiseToFront();

    ButtonBar& buttonBar() { return buttonBar_; }
    // The area below the menu bar that holds the picture and the buttons.
    QWidget* clientArea() const;
    QMenuBar* menuBar() const { return menuBar_.bar(); }
    // The toolkit action of a menu item, by command id.
    QAction* menuAction(int commandId) const { return menuBar_.action(commandId); }
    // Shows or clears the check mark of a menu item.
    void setMenuChecked(int commandId, bool checked) { menuBar_.setChecked(commandId, checked); }
    // Shows the item with this text (Windows-1252), or hides it for an
    // empty one: a line of the menu that tells the player something.
    void setMenuNote(int commandId, std::string_view text) { menuBar_.setNote(commandId, text); }

    bool wantFullScreen() const { return fullScreen_.wanted(); }
    bool fullScreenActive() const { return fullScreen_.active(); }
    int imageX() const { return place_.imageX; }
    int imageY() const { return place_.imageY; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    const ViewLayout& viewLayout() const { return place_.layout; }
    // The X server scales and shows the picture (on X11 with RENDER; our
    // scaler does it elsewhere).
    bool serverScales() const;

    Menu* menu() override { return menuBar_.loaded() ? &menuBar_.menu() : nullptr; }
    void redrawMenuBar() override { menuBar_.redraw(); }
    std::unique_ptr<ButtonWindow> createButton(const ButtonStyle& style, std::string_view caption,
                                               int x, int y, int width, int height) override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A command from a menu item (control null) or a button.
    void onCommand(const ButtonWindow* control, int menuId);
    // FullScreenLayout: the size hints and sizes of windowed mode at the
    // current zoom, none in full screen, and the picture's place.
    void applyWindowedSize() override;
    void liftSizeLimits() override;
    void placePicture() override;
    QSize windowedSize() const override { return sizeAtZoomOne() * zoom_.zoom(); }
    void keepOnScreen() override;
    // Keeps the frame's margins while windowed; a frame seen for the first
    // time, or again after full screen, has the window kept on the screen.
    void noteFrame();
    // A size the window manager gave the windowed window, once it has
    // stood still: the zoom that fits it, and exactly that zoom's size.
    void followManagersSize();
    bool plainlyWindowed() const;
    QPoint firstPlace() const;

    System system_;
    ScreenSurface& screen_;
    std::string title_;
    FullScreenSwitch fullScreen_{*this, *this};
    WindowZoom zoom_;
    PicturePlace place_;
    WindowInput input_;
    WindowMenuBar menuBar_;
    bool wasActive_ = false;
    std::uint16_t pendingCommand_ = 0;
    ButtonBar buttonBar_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool quitRequested_ = false;
    bool created_ = false;
    // The window manager's frame has been seen around the window.
    bool frameKnown_ = false;
    // The frame's margins as last seen around the windowed window (full
    // screen has none).
    QMargins frameMargins_;
    // Full screen was left and the frame is not back yet: the window is
    // kept on the screen once it is.
    bool frameAwaited_ = false;
    std::optional<QPoint> storedPlace_;
    bool pumping_ = false;
    // Sizes the manager reports this soon after the window asked for one
    // may be its answers to an earlier request.
    std::chrono::steady_clock::time_point sizeAskedAt_;
    static constexpr std::chrono::milliseconds kSizeSettleTime{400};
    QTimer* sizeSettle_ = nullptr;
    static constexpr int kSizeConfirmations = 2;
    int sizeConfirmations_ = 0;
    int zoomFromSize_ = 0;
    PictureView* view_ = nullptr;
};

// The picture of an icon resource, null when there is none or it cannot be
// decoded; safe on any thread.
QImage iconPicture(int resourceId);

}  // namespace quenby
