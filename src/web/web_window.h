#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/button_bar.h"
#include "ui/command_target.h"
#include "ui/menu.h"
#include "ui/translator.h"

namespace quenby {

class ScreenSurface;

// The page's stand-in for the main window: the menu bar and the button
// column are HTML elements of the page, made and relabelled from here, and
// the picture goes to the page's canvas. Commands of the menu, the buttons
// and the game wait here for the main loop, as in the desktop window.
class WebWindow : public MenuHost, public ButtonParent, public CommandTarget {
public:
    WebWindow();
    ~WebWindow() override;

    // The menu resource; false when it is missing or malformed.
    bool setMenu(int resourceId);
    ButtonBar& buttonBar() { return buttonBar_; }
    // Makes the page's menu bar and buttons.
    void create();

    // The rows of the screen surface's picture that changed since the last
    // present into the page's canvas.
    void present(ScreenSurface& screen);

    void setPendingCommand(int commandId) override { pendingCommand_ = std::uint16_t(commandId); }
    int takeCommand();
    // A click on the page's button number index (in the order made).
    void buttonClicked(int index);

    // A check mark at the menu item of the command.
    void setMenuChecked(int commandId, bool checked);

    Menu* menu() override { return hasMenu_ ? &menu_ : nullptr; }
    void redrawMenuBar() override;
    std::unique_ptr<ButtonWindow> createButton(const ButtonStyle& style, std::string_view caption,
                                               int x, int y, int width, int height) override;

    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

private:
    Menu menu_;
    bool hasMenu_ = false;
    ButtonBar buttonBar_;
    std::vector<const ButtonWindow*> buttonWindows_;
    // The picture as the canvas takes it: R, G, B, A bytes.
    std::vector<std::uint32_t> rgba_;
    std::uint16_t pendingCommand_ = 0;
    bool quitRequested_ = false;
};

}  // namespace quenby
