/*
 * Checks what drawPausedPicture paints over the game's screen, for a single text and for a menu
 * with one marked line. The tests tick the game so that a frame is on the surface, copy that frame
 * or fill the surface with white, draw, and then compare pixels with halfBright or with fixed
 * greys. The draw changes the surface in place, so the copy has to be taken before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_box.h"
#include "game_fixture.h"

namespace quenby::testing {
namespace {

class PausedPictureTest : public GameFixture {};

// Halves each colour channel on its own, dropping the remainder, and forces alpha to 0xFF. White,
// 255 a channel, gives 127, which is 0xFF7F7F7F.
std::uint32_t halfBright(std::uint32_t pixel) {
    return 0xFF000000u | (((pixel >> 16 & 0xFF) / 2) << 16) | (((pixel >> 8 & 0xFF) / 2) << 8) |
           ((pixel & 0xFF) / 2);
}

TEST_F(PausedPictureTest, TheFrameIsDimmedAndTheTextSitsInTheMiddle) {
    tick(3);
    ScreenSurface& picture = screen();
    std::vector<std::uint32_t> frame(picture.pixels.data(),
                                     picture.pixels.data() + picture.pixels.count());
    game->drawPausedPicture("Paused");
    // The text box's glyph cell, as the title prompt uses it.
    int glyphWidth = TextBox::kStripGlyphWidth, glyphHeight = TextBox::kStripGlyphHeight;
    // Six is the number of letters in "Paused"; only inside these six cells may a pixel differ
    // from the dimmed frame.
    int left = (picture.width() - 6 * glyphWidth) / 2;
    int top = (picture.height() - glyphHeight) / 2;
    int changedInText = 0, changedOutside = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            std::uint32_t now = picture.pixels.data()[y * picture.width() + x];
            bool differs = now != halfBright(frame[std::size_t(y * picture.width() + x)]);
            bool inText =
                x >= left && x < left + 6 * glyphWidth && y >= top && y < top + glyphHeight;
            (inText ? changedInText : changedOutside) += differs ? 1 : 0;
        }
    }
    EXPECT_EQ(changedOutside, 0);
    // A loose bound on the sum, more than 24 pixels, so it does not prove that each letter was
    // drawn.
    EXPECT_GT(changedInText, 6 * 4);
}

TEST_F(PausedPictureTest, AWhiteFrameBecomesMidGrey) {
    tick(3);
    screen().fill(0xFFFFFFFFu);
    game->drawPausedPicture("");
    EXPECT_EQ(screen().pixels.data()[0], 0xFF7F7F7Fu);
    EXPECT_EQ(screen().pixels.data()[screen().pixels.count() - 1], 0xFF7F7F7Fu);
}

TEST_F(PausedPictureTest, AMenuDrawnAgainDimsTheFrameOnceAndMarksItsChoice) {
    tick(3);
    ScreenSurface& picture = screen();
    std::vector<std::uint32_t> frame(picture.pixels.data(),
                                     picture.pixels.data() + picture.pixels.count());
    const std::vector<std::string> lines{"Resume", "New game", "Quit"};
    int glyphHeight = TextBox::kStripGlyphHeight, lineHeight = glyphHeight + 4;
    // Each line brings a gap of 4 below it, and the last line's gap is taken off again before
    // centring.
    int top = (picture.height() - (3 * lineHeight - 4)) / 2;
    // Pixels of the marked colour per line.
    auto markedPixels = [&](int line) {
        int count = 0;
        // Rows of the gap are left out, but the full width is scanned, so the count does not
        // depend on where the text starts.
        for (int y = top + line * lineHeight; y < top + line * lineHeight + glyphHeight; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                count += picture.pixels.get(x, y) == 0xFFFFD040u ? 1 : 0;
            }
        }
        return count;
    };
    // No tick runs between these draws, so each finds the previous menu on the surface. Dimming
    // that again would take a channel from 200 to 100 and then to 50, while the corners must stay
    // at 100. The mark moves down and then up, and must leave nothing on its old line.
    for (int marked : {0, 2, 1}) {
        SCOPED_TRACE(marked);
        game->drawPausedPicture(lines, marked);
        EXPECT_EQ(picture.pixels.get(0, 0), halfBright(frame[0]));
        EXPECT_EQ(picture.pixels.get(picture.width() - 1, picture.height() - 1),
                  halfBright(frame.back()));
        for (int line = 0; line < 3; ++line) {
            if (line == marked) {
                EXPECT_GT(markedPixels(line), 20);
            } else {
                EXPECT_EQ(markedPixels(line), 0);
            }
        }
    }
    // A new frame under it is the new backdrop.
    picture.fill(0xFFFFFFFFu);
    game->drawPausedPicture(lines, 0);
    EXPECT_EQ(picture.pixels.get(0, 0), 0xFF7F7F7Fu);
}

TEST_F(PausedPictureTest, AMenuOfSeveralLinesStandsOnADarkerBandAndTheRestIsHalfBright) {
    tick(3);
    screen().fill(0xFFFFFFFFu);
    ScreenSurface& picture = screen();
    const std::vector<std::string> lines{"Resume", "Quit"};
    game->drawPausedPicture(lines, 0);
    int glyphHeight = TextBox::kStripGlyphHeight;
    int top = (picture.height() - (2 * glyphHeight + 4)) / 2;
    // Left of the text, in the band: white at half, then a quarter of that;
    // above and below the band, half bright.
    EXPECT_EQ(picture.pixels.get(0, top - 6), 0xFF1F1F1Fu);
    // The middle of the gap between the two lines: the band runs on behind both without a break.
    EXPECT_EQ(picture.pixels.get(0, top + glyphHeight + 2), 0xFF1F1F1Fu);
    // The band's upper edge is pinned to the row: top - 6 is inside it, top - 7 is not.
    EXPECT_EQ(picture.pixels.get(0, top - 7), 0xFF7F7F7Fu);
    EXPECT_EQ(picture.pixels.get(0, top + 2 * glyphHeight + 4 + 6), 0xFF7F7F7Fu);
}

}  // namespace
}  // namespace quenby::testing
