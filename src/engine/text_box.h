#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actor.h"
#include "gfx/grid.h"
#include "gfx/surface.h"

namespace quenby {

class ImageList;

// A small text terminal drawn with a bitmap font: a grid of character codes
// written at a cursor, with line wrap and scrolling.
class TextBox : public Actor {
public:
    static constexpr int kGlyphCount = 94;
    static constexpr int kStripGlyphWidth = 8;
    static constexpr int kStripGlyphHeight = 14;
    static constexpr std::uint8_t kUnknownGlyph = 11;  // the number sign

    // 80 × 25 spaces, no font.
    TextBox();
    ~TextBox() override;

    // Draws every non-space character as its glyph onto the screen surface.
    void draw() override;

    // A list of one frame is a strip, cut into a glyph list of the box's
    // own; any other list is the font itself, one glyph per frame.
    void setFont(ImageList* list);
    // Every visible glyph pixel becomes opaque rgb.
    void setColour(std::uint32_t rgb);
    // A new grid of spaces, cursor (0, 0). A size below 1, or one too large
    // to hold, gives a box of no cells that stores nothing.
    void resize(int columns, int rows);
    void clear();
    // A position outside the grid moves the cursor to (0, 0).
    void setCursor(int column, int row);
    // Writes the bytes up to the terminating zero; a newline starts a new row.
    void write(const char* text);
    void writeLine(const char* text);
    void newLine();

    int columns() const { return text_.width(); }
    int rows() const { return text_.height(); }
    std::uint8_t charAt(int column, int row) const;
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }
    ImageList* font() const { return font_; }
    bool ownsFont() const { return ownedFont_ != nullptr; }
    int glyphWidth() const { return glyphWidth_; }
    int glyphHeight() const { return glyphHeight_; }
    std::uint8_t glyphOf(std::uint8_t code) const { return glyphOf_[code]; }

    // The characters of the glyphs, in glyph order (Windows-1252 bytes).
    static const char kCharacterSet[kGlyphCount + 1];

private:
    void put(std::uint8_t code);
    bool glyphsKeptColour() const;

    Grid8 text_;
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
    ImageList* font_ = nullptr;
    std::unique_ptr<ImageList> ownedFont_;
    int glyphWidth_ = 0;
    int glyphHeight_ = 0;
    std::array<std::uint8_t, 256> glyphOf_{};
    // The colour the font's glyphs were last given here, and their versions
    // just after: while they are unchanged, so is every glyph's colour.
    std::uint32_t colourGiven_ = 0;
    std::vector<SurfacePixels::Version> glyphsAfterColour_;
};

}  // namespace quenby
