/*
 * Stores stroke glyphs by their UTF-8 character and strings them together into one path of centre
 * lines. read fills the table from parsed statements, and layout and width then look characters up
 * in it. Those two must advance in the same way, or text placed by its measured width would be
 * off.
 */
#include "picture_gen/stroke_font.h"

#include <QTransform>

#include "picture_gen/expression.h"
#include "picture_gen/path_data.h"

namespace quenby::pictures {

// The lead byte alone gives the length, so the text must be valid UTF-8: "a\xC3\xA5" gives a
// one-byte and a two-byte string.
std::vector<std::string> splitUtf8(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

void StrokeFont::read(const std::vector<Statement>& statements, Diagnostics& diagnostics) {
    for (const Statement& s : statements) {
        if (s.command != "glyph") continue;
        if (s.words.size() != 3) {
            diagnostics.error(s.where, "glyph needs a character, an advance and outline data");
            continue;
        }
        std::string name = s.words[0] == "space" ? " " : s.words[0];
        std::optional<double> advance = evaluate(s.words[1]);
        std::string data = s.words[2];
        if (data.size() >= 2 && data.front() == '"') data = data.substr(1, data.size() - 2);
        std::optional<QPainterPath> strokes =
            parsePathData(data, [](const std::string& w) { return evaluate(w); });
        if (!advance || !strokes) {
            diagnostics.error(s.where, "bad glyph " + name);
            continue;
        }
        // A later glyph for the same character replaces the earlier one.
        glyphs_[name] = Glyph{*advance, *strokes};
    }
}

QPainterPath StrokeFont::layout(const std::string& text, double size, double spacing,
                                Diagnostics& diagnostics, const std::string& where) const {
    QPainterPath out;
    double scale = size / kCapHeight;
    double x = 0;
    for (const std::string& ch : splitUtf8(text)) {
        auto glyph = glyphs_.find(ch);
        if (glyph == glyphs_.end()) {
            diagnostics.error(where, "no stroke glyph for '" + ch + "'");
            continue;
        }
        QTransform place;
        // Qt applies the scale to the points first and the shift after it, so the shift must
        // already be in pixels. At size 20 and x 8, a point at 3 lands at 22.
        place.translate(x * scale, 0);
        place.scale(scale, scale);
        out.addPath(place.map(glyph->second.strokes));
        x += glyph->second.advance + spacing;
    }
    return out;
}

double StrokeFont::width(const std::string& text, double size, double spacing) const {
    double x = 0;
    int count = 0;
    for (const std::string& ch : splitUtf8(text)) {
        auto glyph = glyphs_.find(ch);
        if (glyph == glyphs_.end()) continue;
        x += glyph->second.advance + spacing;
        ++count;
    }
    // The gap after the last glyph doesn't count: two glyphs of advance 6 with spacing 1 at size
    // 20 measure 13 units, or 26 pixels.
    if (count > 0) x -= spacing;
    return x * size / kCapHeight;
}

}  // namespace quenby::pictures
