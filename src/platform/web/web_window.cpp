/*
 * Connects the game's window to the web page: menus, buttons and frames go out through the EM_JS
 * functions, and clicks come back as button indexes. Text is Windows-1252 on the C++ side and
 * UTF-8 on the page side, so it is converted at this border. setMenu only stores a menu; create
 * and redrawMenuBar send it. A click is turned into a command id by buttonBar_ and waits as the
 * pending command until takeCommand fetches it.
 */
#include "platform/web/web_window.h"

#include <emscripten.h>

#include "gfx/screen_surface.h"
#include "platform/resources.h"
#include "ui/windows1252.h"

namespace quenby {

namespace {

// The page side is window.quenbyPage (web/page.js).
EM_JS(void, pageSetMenu, (const char* json), { window.quenbyPage.setMenu(JSON.parse(UTF8ToString(json))); });
EM_JS(void, pageCreateButton, (int index, const char* caption, int multiLine, int x, int y, int width, int height), {
    window.quenbyPage.createButton(index, UTF8ToString(caption), !!multiLine, x, y, width, height);
});
EM_JS(void, pageSetButtonText, (int index, const char* caption), {
    window.quenbyPage.setButtonText(index, UTF8ToString(caption));
});
EM_JS(void, pageSetButtonGeometry, (int index, int x, int y, int width, int height), {
    window.quenbyPage.setButtonGeometry(index, x, y, width, height);
});
// subarray is a view of the heap and not a copy, so it shows whatever the buffer holds when it is
// read. The length is four bytes per pixel.
EM_JS(void, pagePresent, (const std::uint8_t* rgba, int width, int height), {
    window.quenbyPage.present(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height);
});

class PageButton : public ButtonWindow {
public:
    explicit PageButton(int index) : index_(index) {}
    void setText(std::string_view text) override {
        pageSetButtonText(index_, windows1252ToUtf8(text).c_str());
    }
    void setGeometry(int x, int y, int width, int height) override {
        pageSetButtonGeometry(index_, x, y, width, height);
    }

private:
    // The button's position in buttonWindows_, by which the page functions address it and
    // buttonClicked looks it up.
    int index_;
};

// Calls itself for nested items. An item without children ends in "items":[], which also ends the
// recursion. The comma goes before each item but the first, since JSON allows no trailing one.
void appendMenuItems(std::string& out, const std::vector<MenuItem>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (i) out += ',';
        out += "{\"text\":" + jsonText(item.text) + ",\"id\":" + std::to_string(item.id) +
               ",\"enabled\":" + (item.enabled ? "true" : "false") +
               ",\"popup\":" + (item.popup ? "true" : "false") +
               ",\"separator\":" + (item.separator ? "true" : "false") + ",\"items\":";
        appendMenuItems(out, item.items);
        out += '}';
    }
    out += ']';
}

// The length of the UTF-8 sequence that starts with byte lead.
std::size_t sequenceLength(unsigned char lead) {
    // The number of leading 1 bits gives the length: 0xC3 is 110xxxxx, so 2, and 0xE2 is 1110xxxx,
    // so 3. A stray continuation byte such as 0x82 matches no case and counts as 1, so a caller's
    // loop still advances.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

// Returns a complete JSON string with its quotes. Bytes from 0x80 up are copied unchanged, since
// JSON may hold UTF-8 directly.
std::string jsonText(std::string_view windows1252) {
    const std::string utf8 = windows1252ToUtf8(windows1252);
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789abcdef";
    // The bytes must be unsigned: as a signed char 0xC3 would be negative, pass the test for
    // control characters and index kHex out of range.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

std::string menuJson(const Menu& menu) {
    std::string out;
    appendMenuItems(out, menu.items);
    return out;
}

// Converts one character at a time, so that one without a Windows-1252 form costs a single
// question mark and not the whole text.
std::string pageTextToWindows1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // A sequence cut off by the end of the text is limited to the bytes that are left.
        const std::size_t length = std::min(sequenceLength(utf8[i]), utf8.size() - i);
        auto one = utf8ToWindows1252(utf8.substr(i, length));
        out += one && one->size() == 1 ? *one : std::string("?");
        i += length;
    }
    return out;
}

WebWindow::WebWindow() = default;
WebWindow::~WebWindow() = default;

// menu_ is replaced only after both the lookup and the parsing have succeeded, so a failure keeps
// the former menu.
bool WebWindow::setMenu(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::Menu, resourceId);
    if (!bytes) return false;
    auto menu = parseMenu(*bytes);
    if (!menu) return false;
    menu_ = std::move(*menu);
    hasMenu_ = true;
    return true;
}

void WebWindow::create() {
    redrawMenuBar();
    buttonBar_.createWindows(*this);
}

void WebWindow::redrawMenuBar() {
    if (hasMenu_) pageSetMenu(menuJson(menu_).c_str());
}

std::unique_ptr<ButtonWindow> WebWindow::createButton(const ButtonStyle& style,
                                                      std::string_view caption, int x, int y,
                                                      int width, int height) {
    // Taken before the push, so the first button gets 0 and index i always names
    // buttonWindows_[i]. The list holds plain pointers; the caller owns the button.
    const int index = int(buttonWindows_.size());
    pageCreateButton(index, windows1252ToUtf8(caption).c_str(), style.multiLine, x, y, width, height);
    auto button = std::make_unique<PageButton>(index);
    buttonWindows_.push_back(button.get());
    return button;
}

void WebWindow::buttonClicked(int index) {
    if (index < 0 || std::size_t(index) >= buttonWindows_.size()) return;
    // An id of 0 means no command, so it does not overwrite one that is still pending.
    if (int id = buttonBar_.commandForControl(buttonWindows_[index])) setPendingCommand(id);
}

// Reading resets the command to 0, so each is handed out once and 0 means none is waiting.
int WebWindow::takeCommand() {
    const int command = pendingCommand_;
    pendingCommand_ = 0;
    return command;
}

void WebWindow::present(const ScreenSurface& screen) {
    const int width = screen.width(), height = screen.height();
    // Starting with a size_t keeps the whole product out of int arithmetic.
    rgba_.resize(std::size_t(4) * width * height);
    std::uint8_t* out = rgba_.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Reorders 0xAARRGGBB into the bytes R, G, B, A and makes each pixel opaque:
            // 0x00102030 becomes 10 20 30 FF.
            const std::uint32_t argb = screen.pixel(x, y);
            *out++ = std::uint8_t(argb >> 16);
            *out++ = std::uint8_t(argb >> 8);
            *out++ = std::uint8_t(argb);
            *out++ = 0xFF;
        }
    }
    pagePresent(rgba_.data(), width, height);
}

}  // namespace quenby
