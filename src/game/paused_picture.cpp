#include <cstdint>

#include "engine/text_box.h"
#include "game/game.h"
#include "gfx/screen_surface.h"

namespace quenby {

void Game::drawPausedPicture(std::string_view text) {
    ScreenSurface& picture = devices.screen;
    std::uint32_t* pixels = picture.pixels.data();
    for (int i = 0, n = picture.pixels.count(); i < n; ++i) {
        pixels[i] = 0xFF000000u | ((pixels[i] >> 1) & 0x007F7F7Fu);
    }
    // The glyphs of the game's own font, cut and mapped as every text box does.
    TextBox glyphs;
    glyphs.setFont(&textFont_);
    if (glyphs.glyphWidth() == 0) return;
    int x = (picture.width() - int(text.size()) * glyphs.glyphWidth()) / 2;
    int y = (picture.height() - glyphs.glyphHeight()) / 2;
    for (char c : text) {
        if (c != ' ') picture.draw(*glyphs.font()->frame(glyphs.glyphOf(std::uint8_t(c))), x, y);
        x += glyphs.glyphWidth();
    }
}

}  // namespace quenby
