#pragma once

#include <QPainterPath>

#include <map>
#include <string>
#include <vector>

#include "picture_gen/script.h"

namespace quenby::pictures {

// Lettering drawn as strokes: each glyph is outline data (see path_data.h)
// on a grid whose cap height is 10 units, with its advance width; read from
// lines "glyph CHAR ADVANCE "PATH"" (CHAR may be "space").
class StrokeFont {
public:
    static constexpr double kCapHeight = 10.0;

    void read(const std::vector<Statement>& statements, Diagnostics& diagnostics);

    // The centre lines of text (UTF-8) with its cap top at y 0 and its left
    // edge at x 0, for a cap height of size pixels and letter spacing
    // (in units) between glyphs. Unknown characters are reported once.
    QPainterPath layout(const std::string& text, double size, double spacing,
                        Diagnostics& diagnostics, const std::string& where) const;
    double width(const std::string& text, double size, double spacing) const;

private:
    struct Glyph {
        double advance = 0;
        QPainterPath strokes;
    };
    std::map<std::string, Glyph> glyphs_;
};

// The characters of a UTF-8 text, each as its own UTF-8 string.
std::vector<std::string> splitUtf8(const std::string& text);

}  // namespace quenby::pictures
