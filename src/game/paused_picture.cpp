/*
 * Writes lines of text over a darkened copy of the current screen, for a pause, a menu or a
 * picture over the scene, plus a small label near the right edge. Before dimming, the untouched
 * pixels are saved as the backdrop. Version numbers of the pixel buffer, noted after drawing, tell
 * whether that picture still stands: if so, a redraw starts from the backdrop rather than dimming
 * twice. Over a scene, the calls go in the order draw, keep, end, and the last puts the backdrop
 * back.
 */
#include <algorithm>
#include <cstdint>

#include "engine/text_box.h"
#include "game/game.h"
#include "gfx/screen_surface.h"

namespace quenby {

namespace {

constexpr int kLineGap = 4;
// Rows of the darker band above and below a menu's lines.
constexpr int kBandMargin = 6;
constexpr std::uint32_t kMarkedColour = 0xFFFFD040u;

void drawLine(ScreenSurface& picture, const TextBox& glyphs, std::string_view text, int y) {
    // Centres by glyph count: ten glyphs of 8 in a 420 wide picture start at 170. Spaces advance
    // without being drawn.
    int x = (picture.width() - int(text.size()) * glyphs.glyphWidth()) / 2;
    for (char c : text) {
        if (c != ' ') picture.draw(*glyphs.font()->frame(glyphs.glyphOf(std::uint8_t(c))), x, y);
        x += glyphs.glyphWidth();
    }
}

// Behind a menu or table of several lines the dimmed picture is darkened
// once more, so that text of the picture itself (a level's title) cannot be
// read through the lines over it.
void darkenBand(ScreenSurface& picture, int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, picture.height());
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = picture.pixels.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            // Already halved by the caller, a channel falls to an eighth: 200 became 100 and now
            // 25. The mask drops bits shifted in from the neighbouring channel.
            row[x] = 0xFF000000u | ((row[x] >> 2) & 0x003F3F3Fu);
        }
    }
}

}  // namespace

void Game::drawPausedPicture(std::string_view text) {
    drawPausedPicture(std::vector<std::string>{std::string(text)});
}

void Game::takeOrRestorePauseBackdrop() {
    ScreenSurface& picture = devices.screen;
    std::size_t count = std::size_t(picture.pixels.count());
    bool ours = pauseBackdrop_.size() == count && picture.pixels.version() == afterPausedPicture_;
    if (ours) {
        std::copy(pauseBackdrop_.begin(), pauseBackdrop_.end(), picture.pixels.data());
    } else {
        const ScreenSurface& frame = picture;
        pauseBackdrop_.assign(frame.pixels.data(), frame.pixels.data() + count);
    }
}

void Game::drawPausedPicture(const std::vector<std::string>& lines, int marked) {
    ScreenSurface& picture = devices.screen;
    takeOrRestorePauseBackdrop();
    std::uint32_t* pixels = picture.pixels.data();
    for (int i = 0, n = picture.pixels.count(); i < n; ++i) {
        pixels[i] = 0xFF000000u | ((pixels[i] >> 1) & 0x007F7F7Fu);
    }
    // The glyphs of the game's own font, cut and mapped as every text box
    // does; the marked line in a colour of its own.
    TextBox glyphs, markedGlyphs;
    glyphs.setFont(&textFont_);
    markedGlyphs.setFont(&textFont_);
    markedGlyphs.setColour(kMarkedColour);
    if (glyphs.glyphWidth() > 0) {
        int lineHeight = glyphs.glyphHeight() + kLineGap;
        // The last line has no gap below it: three lines of 16 take 3 * 20 - 4 = 56.
        int height = int(lines.size()) * lineHeight - kLineGap;
        int y = (picture.height() - height) / 2;
        if (lines.size() > 1) darkenBand(picture, y - kBandMargin, y + height + kBandMargin);
        for (int i = 0; i < int(lines.size()); ++i, y += lineHeight) {
            if (i == marked) {
                drawLine(picture, markedGlyphs, "> " + lines[std::size_t(i)] + " <", y);
            } else {
                drawLine(picture, glyphs, lines[std::size_t(i)], y);
            }
        }
    }
    afterPausedPicture_ = picture.pixels.version();
}

void Game::drawPictureOverScene(const std::vector<std::string>& lines) {
    // The stamp compared here is written by keepPictureOverScene, so without that call the picture
    // would be drawn anew each time.
    if (afterPictureOverScene_ == devices.screen.pixels.version() && lines == linesOverScene_) {
        return;
    }
    drawPausedPicture(lines);
    linesOverScene_ = lines;
}

void Game::keepPictureOverScene() {
    afterPictureOverScene_ = devices.screen.pixels.version();
    devices.screen.keepOverLastScene();
}

void Game::endPictureOverScene() {
    ScreenSurface& picture = devices.screen;
    // If something else has drawn since, the versions differ and its picture is left alone.
    bool stands = afterPictureOverScene_ == picture.pixels.version();
    afterPictureOverScene_.reset();
    if (stands && pauseBackdrop_.size() == std::size_t(picture.pixels.count())) {
        std::copy(pauseBackdrop_.begin(), pauseBackdrop_.end(), picture.pixels.data());
    }
}

void Game::drawLabel(std::string_view text) {
    ScreenSurface& picture = devices.screen;
    if (picture.pixels.version() == afterLabel_) return;
    TextBox glyphs;
    glyphs.setFont(&textFont_);
    if (glyphs.glyphWidth() == 0) return;
    // Asked before drawing, because the label changes the version itself. Moving the stamp on
    // afterwards keeps the backdrop valid, and the next menu redraw then starts from it without
    // the label.
    bool onPausedPicture = picture.pixels.version() == afterPausedPicture_;
    int width = int(text.size()) * glyphs.glyphWidth();
    int x = picture.width() - width - kLineGap;
    for (char c : text) {
        if (c != ' ') picture.draw(*glyphs.font()->frame(glyphs.glyphOf(std::uint8_t(c))), x, 24);
        x += glyphs.glyphWidth();
    }
    // The label belongs to the paused picture it was drawn on.
    if (onPausedPicture) afterPausedPicture_ = picture.pixels.version();
    afterLabel_ = picture.pixels.version();
}

}  // namespace quenby
