#include "web/web_window.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "gfx/screen_surface.h"
#include "platform/resources.h"
#include "ui/windows1252.h"
#include "web/web_text.h"

namespace quenby {

namespace {

// The page side is window.quenbyPage (web/page.js).
// JavaScript of the page, laid out as JavaScript.
// clang-format off
EM_JS(void, pageSetMenu, (const char* json), { window.quenbyPage.setMenu(JSON.parse(UTF8ToString(json))); });
EM_JS(void, pageSetFullScreenCommand, (int id), { window.quenbyPage.setFullScreenCommand(id); });
EM_JS(void, pageSetReplayCommands, (int saveBest, int saveLast, int open), {
    window.quenbyPage.setReplayCommands(saveBest, saveLast, open);
});
EM_JS(void, pageSetMenuChecked, (int id, int checked), { window.quenbyPage.setMenuChecked(id, !!checked); });
EM_JS(void, pageCreateButton, (int index, const char* caption, int multiLine, int x, int y, int width, int height), {
    window.quenbyPage.createButton(index, UTF8ToString(caption), !!multiLine, x, y, width, height);
});
EM_JS(void, pageSetButtonText, (int index, const char* caption), {
    window.quenbyPage.setButtonText(index, UTF8ToString(caption));
});
EM_JS(void, pageSetButtonGeometry, (int index, int x, int y, int width, int height), {
    window.quenbyPage.setButtonGeometry(index, x, y, width, height);
});
EM_JS(void, pagePresent, (const std::uint8_t* rgba, int width, int first, int rows), {
    window.quenbyPage.present(HEAPU8.subarray(rgba, rgba + 4 * width * rows), width, first, rows);
});
// clang-format on

class PageButton : public ButtonWindow {
public:
    // The index is the button's number on the page and also its position in buttonWindows_.
    explicit PageButton(int index) : index_(index) {}
    void setText(std::string_view text) override {
        pageSetButtonText(index_, windows1252ToUtf8(text).c_str());
    }
    void setGeometry(int x, int y, int width, int height) override {
        pageSetButtonGeometry(index_, x, y, width, height);
    }

private:
    int index_;
};

// A popup's own id is not compared, but its items are searched, so the command is found at any
// depth. The search does not stop at the first match.
void setChecked(std::vector<MenuItem>& items, int commandId, bool checked) {
    for (MenuItem& item : items) {
        if (!item.popup && item.id == commandId) item.checked = checked;
        setChecked(item.items, commandId, checked);
    }
}

// Zoom and the automatic pause are the desktop window's: the page always
// takes the largest whole scale that fits and always pauses while its tab is
// hidden, so their items are left out of its menu, with the separators that
// would then stand alone. So is the line that says why the desktop's
// settings file could not be written. Full screen
// stays: the page itself takes it (the browser grants it only inside the
// click).
bool isDesktopWindowCommand(const MenuItem& item) {
    if (item.popup || item.separator) return false;
    return item.id == command::kAutoPause || item.id == command::kSettingsUnsaved ||
           (item.id >= command::kZoom1x && item.id < command::kZoom1x + 4);
}

void removeDesktopWindowItems(std::vector<MenuItem>& items) {
    std::erase_if(items, isDesktopWindowCommand);
    for (MenuItem& item : items) {
        // The desktop's Quit names Alt+F4, which in a browser closes the
        // browser's window: the page's says only what it does.
        if (!item.popup && item.id == command::kQuit) item.text = "[mnu_game_quit_page]";
        removeDesktopWindowItems(item.items);
    }
    auto lonely = [&items](std::size_t i) {
        return items[i].separator && (i == 0 || i + 1 == items.size() || items[i + 1].separator);
    };
    for (std::size_t i = items.size(); i-- > 0;) {
        if (lonely(i)) items.erase(items.begin() + std::ptrdiff_t(i));
    }
}

// The page's own lines of the Spel menu, after the kept games: each kept
// game as a download, and a game from a file (the page takes these itself,
// since the browser grants a download or a file choice only inside the click).
void addReplayFileItems(std::vector<MenuItem>& items) {
    if (items.empty() || !items[0].popup) return;
    std::vector<MenuItem>& game = items[0].items;
    auto at = std::find_if(game.begin(), game.end(),
                           [](const MenuItem& item) { return item.id == command::kWatchLast; });
    if (at == game.end()) return;
    const std::pair<int, const char*> added[] = {{command::kSaveBestReplay, "[mnu_game_save_best]"},
                                                 {command::kSaveLastReplay, "[mnu_game_save_last]"},
                                                 {command::kOpenReplay, "[mnu_game_open_replay]"}};
    std::vector<MenuItem> lines;
    for (const auto& [id, text] : added) lines.push_back(MenuItem{.id = id, .text = text});
    game.insert(at + 1, lines.begin(), lines.end());
}

}  // namespace

WebWindow::WebWindow() = default;
WebWindow::~WebWindow() = default;

bool WebWindow::setMenu(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::Menu, resourceId);
    if (!bytes) return false;
    auto menu = parseMenu(*bytes);
    if (!menu) return false;
    menu_ = std::move(*menu);
    removeDesktopWindowItems(menu_.items);
    addReplayFileItems(menu_.items);
    pageSetFullScreenCommand(command::kFullScreen);
    pageSetReplayCommands(command::kSaveBestReplay, command::kSaveLastReplay, command::kOpenReplay);
    hasMenu_ = true;
    return true;
}

void WebWindow::create() {
    redrawMenuBar();
    buttonBar_.createWindows(*this);
}

// The kept tree is changed along with the page, so that a later redrawMenuBar, which sends the
// whole tree, does not undo the check mark.
void WebWindow::setMenuChecked(int commandId, bool checked) {
    if (!hasMenu_) return;
    setChecked(menu_.items, commandId, checked);
    pageSetMenuChecked(commandId, checked);
}

void WebWindow::redrawMenuBar() {
    if (hasMenu_) pageSetMenu(menuJson(menu_).c_str());
}

std::unique_ptr<ButtonWindow> WebWindow::createButton(const ButtonStyle& style,
                                                      std::string_view caption, int x, int y,
                                                      int width, int height) {
    const int index = int(buttonWindows_.size());
    pageCreateButton(index, windows1252ToUtf8(caption).c_str(), style.multiLine, x, y, width,
                     height);
    auto button = std::make_unique<PageButton>(index);
    // The caller owns the button; this list only refers to it. Entries are never removed, so the
    // numbers already given to the page keep their meaning.
    buttonWindows_.push_back(button.get());
    return button;
}

void WebWindow::buttonClicked(int index) {
    // The index comes from the page, so it is checked before use. A command of 0 means that the
    // button has none, and the pending command is then left alone.
    if (index < 0 || std::size_t(index) >= buttonWindows_.size()) return;
    if (int id = buttonBar_.commandForControl(buttonWindows_[index])) setPendingCommand(id);
}

// Reading clears the slot, so a command is delivered once, and 0 means that none is waiting. There
// is only one slot: a command set before the last was taken replaces it.
int WebWindow::takeCommand() {
    const int command = pendingCommand_;
    pendingCommand_ = 0;
    return command;
}

void WebWindow::present(ScreenSurface& screen) {
    const int width = screen.width(), height = screen.height();
    rgba_.resize(std::size_t(width) * std::size_t(height));
    const std::uint32_t* in = std::as_const(screen.pixels).data();
    // Only the rows the drawing changed since the last present.
    for (const RowBand& band : screen.pixels.takeChangedRows()) {
        const std::size_t from = std::size_t(band.first) * std::size_t(width);
        const std::size_t to = std::size_t(band.last + 1) * std::size_t(width);
        // 0xAARRGGBB words in memory are B, G, R, A; the canvas wants R, G,
        // B and an opaque A: swap red and blue, set alpha.
        for (std::size_t i = from; i < to; ++i) {
            const std::uint32_t argb = in[i];
            rgba_[i] = 0xFF000000u | (argb & 0x0000FF00u) | ((argb >> 16) & 0xFFu) |
                       ((argb & 0xFFu) << 16);
        }
        pagePresent(reinterpret_cast<const std::uint8_t*>(rgba_.data() + from), width, band.first,
                    band.last - band.first + 1);
    }
}

}  // namespace quenby
