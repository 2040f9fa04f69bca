/*
 * Stores text as a grid of byte codes written at a cursor, and draws it by looking up each code's
 * frame number in glyphOf_ and drawing that frame of the font. The font is either the caller's
 * list or one cut from a strip and owned here. Colouring writes into the font's frames themselves,
 * so boxes sharing a list share its colour.
 */
#include "engine/text_box.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gfx/image_list.h"

namespace quenby {

namespace {
// Far beyond any screen of text; keeps columns × rows in range.
constexpr long long kMaxCells = 1 << 20;
constexpr std::uint8_t kSpace = ' ';
}  // namespace

// A character's place here is its frame number in the font: '0' is 0, '#' is 11 and 'a' is 20.
const char TextBox::kCharacterSet[kGlyphCount + 1] =
    "0123456789:#.+-*/=, "
    "abcdefghijklmnopqrstuvwxyz"
    "\xE5\xE4\xF6"
    "!?\"'()&@~_\\<>;[]"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\xC5\xC4\xD6";

TextBox::TextBox() {
    category = 4;
    glyphOf_.fill(kUnknownGlyph);
    for (int i = 0; i < kGlyphCount; ++i) {
        glyphOf_[std::uint8_t(kCharacterSet[i])] = std::uint8_t(i);
    }
    resize(80, 25);
}

TextBox::~TextBox() = default;

void TextBox::setFont(ImageList* list) {
    // The box's own list must be kept here, as the reset below would destroy it while list still
    // points to it.
    if (list && list == ownedFont_.get()) return;
    ownedFont_.reset();
    font_ = list;
    if (list && list->count() == 1) {
        const Surface& strip = *list->frame(0);
        auto cut = std::make_unique<ImageList>();
        // A strip 752 pixels wide gives 94 glyphs; a remainder narrower than 8 pixels is dropped.
        for (int i = 0; i < strip.width() / kStripGlyphWidth; ++i) {
            Surface* glyph = cut->appendNew(kStripGlyphWidth, kStripGlyphHeight);
            glyph->fill(0x00000000);
            // Shifting the strip left brings glyph i to column 0; for glyph 3 the offset is -24.
            glyph->draw(strip, -kStripGlyphWidth * i, 0);
            glyph->scanTransparency();
        }
        ownedFont_ = std::move(cut);
        font_ = ownedFont_.get();
    }
    const Surface* first = font_ ? font_->frame(0) : nullptr;
    glyphWidth_ = first ? first->width() : 0;
    glyphHeight_ = first ? first->height() : 0;
}

void TextBox::setColour(std::uint32_t rgb) {
    if (!font_) return;
    std::uint32_t colour = 0xFF000000u | (rgb & 0xFFFFFFu);
    // The prompts set their colour every tick; only a change is written,
    // so that the scenes using the glyphs see them unchanged.
    if (colour == colourGiven_ && glyphsKeptColour()) return;
    glyphsAfterColour_.clear();
    for (int i = 0; i < font_->count(); ++i) {
        Surface* glyph = font_->frame(i);
        // The scan reads through const access, and writable pixels are requested only when some
        // visible pixel has another colour.
        const std::uint32_t* shown = std::as_const(glyph->pixels).data();
        int n = glyph->pixels.count();
        bool changes = std::any_of(
            shown, shown + n, [colour](std::uint32_t p) { return (p >> 24) != 0 && p != colour; });
        if (changes) {
            std::uint32_t* p = glyph->pixels.data();
            for (int k = 0; k < n; ++k) {
                if ((p[k] >> 24) != 0) p[k] = colour;
            }
        }
        // Taken after any write, so that the next call compares with the state left here.
        glyphsAfterColour_.push_back(glyph->pixels.version());
    }
    colourGiven_ = colour;
}

bool TextBox::glyphsKeptColour() const {
    if (int(glyphsAfterColour_.size()) != font_->count()) return false;
    for (int i = 0; i < font_->count(); ++i) {
        if (font_->frame(i)->pixels.version() != glyphsAfterColour_[std::size_t(i)]) return false;
    }
    return true;
}

void TextBox::resize(int columns, int rows) {
    // Widened before multiplying, since 65536 × 65536 would overflow a 32-bit int.
    bool fits = columns > 0 && rows > 0 && (long long)columns * rows <= kMaxCells;
    text_.allocate(fits ? columns : 0, fits ? rows : 0);
    clear();
}

void TextBox::clear() {
    text_.fill(kSpace);
    cursorColumn_ = 0;
    cursorRow_ = 0;
}

void TextBox::setCursor(int column, int row) {
    bool inside = text_.inBounds(column, row);
    cursorColumn_ = inside ? column : 0;
    cursorRow_ = inside ? row : 0;
}

std::uint8_t TextBox::charAt(int column, int row) const {
    return text_.inBounds(column, row) ? text_.get(column, row) : kSpace;
}

void TextBox::put(std::uint8_t code) {
    if (!text_.inBounds(cursorColumn_, cursorRow_)) return;
    text_.set(code, cursorColumn_, cursorRow_);
    // The wrap comes as soon as the last column is filled, so writeLine with exactly 80 characters
    // from column 0 of an 80-column box leaves an empty row after them.
    if (++cursorColumn_ >= columns()) newLine();
}

void TextBox::write(const char* text) {
    if (!text) return;
    for (const char* p = text; *p != '\0'; ++p) {
        // Plain char may be signed; the cast keeps bytes such as 0xE5 usable as table indexes.
        std::uint8_t code = std::uint8_t(*p);
        if (code == '\n') {
            newLine();
        } else {
            put(code);
        }
    }
}

void TextBox::writeLine(const char* text) {
    write(text);
    write("\n");
}

void TextBox::newLine() {
    cursorColumn_ = 0;
    if (rows() == 0) return;
    if (++cursorRow_ < rows()) return;
    int width = columns();
    // The ranges overlap, which memmove allows. In an 80 × 25 box, 80 × 24 bytes move up one row
    // and the cursor stays on the last row, now blank.
    std::memmove(text_.row(0), text_.row(1), std::size_t(width) * std::size_t(rows() - 1));
    std::memset(text_.row(rows() - 1), kSpace, std::size_t(width));
    cursorRow_ = rows() - 1;
}

void TextBox::draw() {
    if (!font_ || !visible) return;
    for (int r = 0; r < rows(); ++r) {
        const std::uint8_t* line = text_.row(r);
        for (int c = 0; c < columns(); ++c) {
            if (line[c] == kSpace) continue;
            font_->drawFrame(pixelX() + c * glyphWidth_, pixelY() + r * glyphHeight_,
                             glyphOf_[line[c]]);
        }
    }
}

}  // namespace quenby
