/*
 * Covers a text box from stored characters to pixels on the screen. Writing puts bytes into a grid
 * at a cursor that wraps and scrolls, and works without a font. A font is either cut from one wide
 * strip into glyphs the box owns, or is a list of glyphs that the box borrows and that must
 * outlive its use. Drawing looks up a glyph for each cell and copies it to the screen surface. The
 * synthetic strip gives each glyph its own colour and pixel position, so a wrong cut, lookup or
 * cell shows up as a wrong pixel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_box.h"
#include "engine_helpers.h"
#include "gfx/image_list.h"

namespace quenby {
namespace {

using testing::clearedScreen;

// Returns a row without its trailing spaces, so a blank row reads as an empty string, and spaces
// written at the end of a row cannot be told from unused cells.
std::string rowText(const TextBox& box, int row) {
    std::string out;
    for (int c = 0; c < box.columns(); ++c) out += char(box.charAt(c, row));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A strip of glyphs: glyph i has one opaque pixel, of colour i + 1, at
// (i mod 8, i mod 14) of its 8 × 14 cell; the rest is transparent.
std::unique_ptr<Surface> strip(int glyphs, int height = 14) {
    auto s = std::make_unique<Surface>(8 * glyphs, height);
    for (int i = 0; i < glyphs; ++i) {
        // Glyph 20 gets colour 21 at column 160 + 4 and row 6. In a strip lower than 14 rows, a
        // glyph whose row would fall below the edge stays blank. Colours start at 1 so that glyph
        // 0 has one too.
        if (i % 14 < height) s->setPixel(0xFF000000u | std::uint32_t(i + 1), 8 * i + i % 8, i % 14);
    }
    // Runs after the pixels are set, because it records what the surface holds at that moment.
    s->scanTransparency();
    return s;
}

TEST(TextBoxGlyphsTest, EveryCharacterOfTheSetHasItsGlyph) {
    TextBox box;
    const std::string set(TextBox::kCharacterSet);
    ASSERT_EQ(set.size(), 94u);
    // A glyph's number is its character's place in the set. The cast matters for the letters above
    // 127, which are negative where char is signed.
    for (int i = 0; i < 94; ++i) EXPECT_EQ(box.glyphOf(std::uint8_t(set[i])), i) << i;
    EXPECT_EQ(box.glyphOf('0'), 0);
    EXPECT_EQ(box.glyphOf(' '), 19);
    EXPECT_EQ(box.glyphOf('a'), 20);
    EXPECT_EQ(box.glyphOf(0xE5), 46);  // å
    EXPECT_EQ(box.glyphOf(0xF6), 48);  // ö
    EXPECT_EQ(box.glyphOf('!'), 49);
    EXPECT_EQ(box.glyphOf(']'), 64);
    EXPECT_EQ(box.glyphOf('A'), 65);
    EXPECT_EQ(box.glyphOf(0xC5), 91);  // Å
    EXPECT_EQ(box.glyphOf(0xD6), 93);  // Ö
    // Bytes outside the set, control codes and some printable signs alike, all map to one common
    // glyph.
    for (int code : {int('\t'), 0xE9, 0, 127, 255, int('{'), int('$'), int('%')}) {
        EXPECT_EQ(box.glyphOf(std::uint8_t(code)), TextBox::kUnknownGlyph) << code;
    }
}

TEST(TextBoxTest, ConstructionGives80By25Spaces) {
    TextBox box;
    EXPECT_EQ(box.category, 4);
    EXPECT_EQ(box.columns(), 80);
    EXPECT_EQ(box.rows(), 25);
    EXPECT_EQ(box.charAt(79, 24), ' ');
    EXPECT_EQ(box.font(), nullptr);
    EXPECT_EQ(box.glyphWidth(), 0);
    EXPECT_EQ(box.glyphHeight(), 0);
}

TEST(TextBoxTest, WriteStoresAtTheCursor) {
    TextBox box;
    box.write("abc");
    EXPECT_EQ(rowText(box, 0), "abc");
    EXPECT_EQ(box.cursorColumn(), 3);
    EXPECT_EQ(box.cursorRow(), 0);
    box.write("d\ne\r");  // only the newline is special, and never stored
    EXPECT_EQ(rowText(box, 0), "abcd");
    // The carriage return takes a cell like any letter, which is why the cursor is at column 2 and
    // stays there after the null text.
    EXPECT_EQ(rowText(box, 1), "e\r");
    box.write(nullptr);
    EXPECT_EQ(box.cursorColumn(), 2);
}

TEST(TextBoxTest, AFullRowWraps) {
    const std::string eighty(80, 'x');
    TextBox box;
    box.write(eighty.c_str());
    // The wrap happens as soon as the last cell is filled, not when the next character arrives.
    EXPECT_EQ(box.cursorColumn(), 0);
    EXPECT_EQ(box.cursorRow(), 1);
    box.clear();
    box.writeLine(eighty.c_str());
    EXPECT_EQ(box.cursorColumn(), 0);
    // The full row has already wrapped to row 1 when the line's own newline comes, so row 1 stays
    // blank.
    EXPECT_EQ(box.cursorRow(), 2);
    EXPECT_EQ(rowText(box, 1), "");
}

TEST(TextBoxTest, TheTwentySixthLineScrollsUp) {
    TextBox box;
    for (int i = 0; i < 26; ++i) box.writeLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(box.cursorColumn(), 0);
    EXPECT_EQ(box.cursorRow(), 24);
    EXPECT_EQ(rowText(box, 0), "line 2");
    EXPECT_EQ(rowText(box, 23), "line 25");
    EXPECT_EQ(rowText(box, 24), "");
    box.write("more");
    EXPECT_EQ(rowText(box, 24), "more");
}

struct CursorCase {
    int column, row;
    int expectedColumn, expectedRow;
};

TEST(TextBoxTest, SetCursorOutsideFallsBackToTheOrigin) {
    // One bad coordinate resets both: (-1, 3) gives (0, 0), not (0, 3). The largest valid pair is
    // (79, 24).
    const CursorCase cases[] = {
        {80, 0, 0, 0}, {5, 7, 5, 7}, {79, 24, 79, 24}, {0, 25, 0, 0}, {-1, 3, 0, 0},
    };
    for (const CursorCase& c : cases) {
        TextBox box;
        box.setCursor(c.column, c.row);
        EXPECT_EQ(box.cursorColumn(), c.expectedColumn);
        EXPECT_EQ(box.cursorRow(), c.expectedRow);
    }
}

TEST(TextBoxTest, ResizeAndClear) {
    TextBox box;
    box.write("hello");
    box.resize(4, 2);
    EXPECT_EQ(box.columns(), 4);
    EXPECT_EQ(box.cursorColumn(), 0);
    box.write("abcdefghij");  // wraps twice and scrolls once
    // The first four letters leave the box when the second full row wraps, before i is stored.
    EXPECT_EQ(rowText(box, 0), "efgh");
    EXPECT_EQ(rowText(box, 1), "ij");
    box.clear();
    EXPECT_EQ(rowText(box, 0), "");
    EXPECT_EQ(box.cursorColumn(), 0);
}

TEST(TextBoxTest, ABoxOfNoCellsStoresNothing) {
    // The last size asks for 2^32 cells, a count that 32 bits cannot hold, and is expected to
    // leave no cells just like the zero and negative sizes.
    for (auto size : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 2},
                      std::pair{1 << 16, 1 << 16}}) {
        TextBox box;
        box.resize(size.first, size.second);
        EXPECT_EQ(box.columns() * box.rows(), 0);
        box.writeLine("text that goes nowhere");
        box.newLine();
        // With no rows to move to, a newline must leave the cursor at the origin, and reading a
        // cell that does not exist gives a space.
        EXPECT_EQ(box.cursorRow(), 0);
        EXPECT_EQ(box.charAt(0, 0), ' ');
    }
}

TEST(TextBoxFontTest, AStripIsCutIntoEightByFourteenGlyphs) {
    ImageList source;
    source.append(strip(94));
    ASSERT_EQ(source.frame(0)->width(), 752);
    TextBox box;
    box.setFont(&source);
    ASSERT_NE(box.font(), nullptr);
    EXPECT_TRUE(box.ownsFont());
    // Cutting makes a new list that belongs to the box and leaves the source alone.
    EXPECT_NE(box.font(), &source);
    EXPECT_EQ(box.font()->count(), 94);
    EXPECT_EQ(box.glyphWidth(), 8);
    EXPECT_EQ(box.glyphHeight(), 14);
    for (int i = 0; i < 94; ++i) {
        const Surface& glyph = *box.font()->frame(i);
        ASSERT_EQ(glyph.width(), 8);
        ASSERT_EQ(glyph.height(), 14);
        EXPECT_TRUE(glyph.hasTransparency);
        int found = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) {
                std::uint32_t p = glyph.pixel(x, y);
                if (p == 0) continue;
                ++found;
                EXPECT_EQ(p, 0xFF000000u | std::uint32_t(i + 1)) << i;
                EXPECT_EQ(x, i % 8) << i;
                EXPECT_EQ(y, i % 14) << i;
            }
        }
        // Exactly one visible pixel per cell also rules out pixels spilling over from a
        // neighbouring glyph.
        EXPECT_EQ(found, 1) << i;
    }
}

TEST(TextBoxFontTest, CellsAreEightByFourteenWhateverTheStripHeight) {
    ImageList source;
    // The strip has only 5 rows, yet its glyphs come out 14 high; the 30 row strip below is cut
    // down to 14.
    source.append(strip(2, 5));
    auto wide = std::make_unique<Surface>(20, 30);  // 2 whole glyphs, 4 columns left over
    ImageList other;
    other.append(std::move(wide));
    TextBox a, b;
    a.setFont(&source);
    b.setFont(&other);
    EXPECT_EQ(a.font()->count(), 2);
    EXPECT_EQ(a.glyphHeight(), 14);
    EXPECT_EQ(b.font()->count(), 2);
    EXPECT_EQ(b.font()->frame(1)->height(), 14);
}

TEST(TextBoxFontTest, AListOfGlyphsIsUsedAsItIs) {
    // The strips above are lists of a single frame; this one has two, and is borrowed with its own
    // glyph size instead of being cut.
    ImageList glyphs;
    glyphs.append(std::make_unique<Surface>(6, 9));
    glyphs.append(std::make_unique<Surface>(6, 9));
    TextBox box;
    box.setFont(&glyphs);
    EXPECT_EQ(box.font(), &glyphs);
    EXPECT_FALSE(box.ownsFont());
    EXPECT_EQ(box.glyphWidth(), 6);
    EXPECT_EQ(box.glyphHeight(), 9);
    ImageList empty;
    box.setFont(&empty);
    // An empty list has no frame to take a size from, so the size of the earlier font must not
    // linger.
    EXPECT_EQ(box.glyphWidth(), 0);
    box.setFont(nullptr);
    EXPECT_EQ(box.font(), nullptr);
}

TEST(TextBoxFontTest, RecolouringMakesVisiblePixelsOpaqueAndKeepsTransparentOnes) {
    ImageList source;
    auto s = strip(3);
    // Column 17 is 8 × 2 + 1, so this becomes pixel (1, 13) of glyph 2, which is checked again
    // after recolouring.
    s->setPixel(0x40123456u, 17, 13);  // partly transparent, in glyph 2
    source.append(std::move(s));
    TextBox box, other;
    box.setFont(&source);
    other.setFont(&source);
    // The colour is black, so visible pixels become 0xFF000000 and stay distinct from the
    // transparent 0. That also lets the next colour find them again.
    box.setColour(0x12000000u);  // the alpha byte of the argument is not used
    for (int i = 0; i < 3; ++i) {
        const Surface& glyph = *box.font()->frame(i);
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) {
                std::uint32_t p = glyph.pixel(x, y);
                EXPECT_TRUE(p == 0 || p == 0xFF000000u) << std::hex << p;
            }
        }
        EXPECT_EQ(glyph.pixel(i % 8, i % 14), 0xFF000000u);
    }
    EXPECT_EQ(box.font()->frame(2)->pixel(1, 13), 0xFF000000u);
    // Each box cut its own copy, so the other keeps its colours.
    EXPECT_EQ(other.font()->frame(1)->pixel(1, 1), 0xFF000002u);
    box.setColour(0xFFABCDEFu);
    EXPECT_EQ(box.font()->frame(0)->pixel(0, 0), 0xFFABCDEFu);
}

// The prompts set their colour every tick: the same colour again writes no
// glyph, so that a scene drawing them sees them unchanged; a new colour, or
// a glyph written meanwhile, is coloured again.
TEST(TextBoxGlyphsTest, TheSameColourAgainWritesNoGlyph) {
    ImageList source;
    source.append(strip(94));
    TextBox box;
    box.setFont(&source);
    // Reads the pixel version of each glyph, so two equal lists mean that no glyph was written in
    // between, even with the same colour.
    auto versions = [&box] {
        std::vector<SurfacePixels::Version> out;
        for (int i = 0; i < box.font()->count(); ++i)
            out.push_back(box.font()->frame(i)->pixels.version());
        return out;
    };
    box.setColour(0x00123456u);
    std::vector<SurfacePixels::Version> coloured = versions();
    box.setColour(0x00123456u);
    EXPECT_EQ(versions(), coloured);

    // A direct write gives glyph 5 a new version, so the same colour must be applied to it again.
    box.font()->frame(5)->setPixel(0xFF00FF00u, 0, 0);
    box.setColour(0x00123456u);
    EXPECT_EQ(box.font()->frame(5)->pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(box.font()->frame(5)->pixel(5, 5), 0xFF123456u);

    box.setColour(0x00ABCDEFu);
    for (int i = 0; i < 94; ++i)
        EXPECT_EQ(box.font()->frame(i)->pixel(i % 8, i % 14), 0xFFABCDEFu) << i;
    EXPECT_EQ(box.font()->frame(5)->pixel(0, 0), 0xFFABCDEFu);

    // Another box on the same font, coloured apart, and back.
    TextBox other;
    other.setFont(box.font());
    other.setColour(0x00000001u);
    // This is the colour the box set last, but the other box has since recoloured the shared
    // glyphs. Comparing colours alone would skip the work and leave them wrong.
    box.setColour(0x00ABCDEFu);
    EXPECT_EQ(box.font()->frame(7)->pixel(7, 7), 0xFFABCDEFu);
}

TEST(TextBoxDrawTest, GlyphsGoIntoCellsAndSpacesAreNotDrawn) {
    ScreenSurface& s = clearedScreen();
    // A grey background tells untouched pixels apart from ones overwritten with transparent black.
    s.fill(0xFF555555u);
    ImageList source;
    source.append(strip(94));
    TextBox box;
    box.setFont(&source);
    box.setPosition(10.7f, 20, 0);
    box.write("0 a");
    box.setCursor(0, 1);
    box.write("\t");  // drawn as the number sign, glyph 11
    box.draw();
    EXPECT_EQ(s.pixel(10, 20), 0xFF000001u);                // '0', glyph 0 at (0, 0)
    // The letter is in the third cell, 2 × 8 columns in. The position 10.7 counts as 10.
    EXPECT_EQ(s.pixel(10 + 16 + 4, 20 + 6), 0xFF000015u);   // 'a', glyph 20 at (4, 6)
    EXPECT_EQ(s.pixel(10 + 3, 20 + 14 + 11), 0xFF00000Cu);  // '#', glyph 11 at (3, 11)
    // Transparent glyph pixels and the space cell leave the buffer alone.
    EXPECT_EQ(s.pixel(11, 20), 0xFF555555u);
    // The space has a glyph with a visible pixel at (3, 5) in this strip, so drawing it would show
    // up in this cell.
    for (int y = 20; y < 34; ++y) {
        for (int x = 18; x < 26; ++x) EXPECT_EQ(s.pixel(x, y), 0xFF555555u);
    }
}

TEST(TextBoxDrawTest, NothingWithoutAFontOrWhileInvisible) {
    ScreenSurface& s = clearedScreen();
    TextBox box;
    box.setPosition(0, 0, 0);
    box.write("0");
    box.draw();
    ImageList source;
    source.append(strip(94));
    box.setFont(&source);
    box.visible = false;
    box.draw();
    EXPECT_EQ(s.pixel(0, 0), 0u);
    box.visible = true;
    // The same box draws once it has a font and is visible, which shows that the blank screen
    // before was due to those two conditions.
    box.draw();
    EXPECT_EQ(s.pixel(0, 0), 0xFF000001u);
}

}  // namespace
}  // namespace quenby
