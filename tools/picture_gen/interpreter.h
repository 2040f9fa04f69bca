#pragma once

#include <QBrush>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "picture_gen/colour_book.h"
#include "picture_gen/definitions.h"
#include "picture_gen/script.h"
#include "picture_gen/stroke_font.h"

namespace quenby::pictures {

// Runs the drawing commands of the sources on a QPainter.
//
// Style: "style f=FILL s=STROKE w=WIDTH" sets the current style; every
// shape takes the same options to override it for itself. Fills may be
// colours (see ColourBook), "lin(x0,y0,x1,y1,C0,C1,...)" or
// "rad(cx,cy,r,C0,C1,...)" gradients, "none" or "clear" (erase).
// Shapes: rect x y w h [r=], ellipse cx cy rx ry, circle cx cy r,
// poly x y ..., line x y ... (open, stroked), path "DATA", arc cx cy rx ry
// start span, pie cx cy rx ry start span, star cx cy r1 r2 points [rot=],
// text x y size "TEXT" [align=left|center|right] [weight=] [spacing=]
// [slant=], blit PIXELS x y [scale=] [outline=COLOUR].
// Structure: group [dx dy] [rot= scale= sx= sy= flip=1] ... end,
// use TEMPLATE [dx dy] [same transform options] [param=value ...],
// repeat N [var=NAME] ... end, if A [== | != | < | > B] ... [else ...] end,
// set NAME VALUE, translate dx dy, rotate deg, scale sx [sy],
// clip rect|ellipse|path ....
// Words may use $name variables (template parameters, repeat counters,
// set values) and arithmetic.
class Interpreter {
public:
    Interpreter(const ColourBook& colours, const StrokeFont& font, const Definitions& definitions,
                Diagnostics& diagnostics);

    // Runs body on painter with a fresh style; variables holds the
    // starting values (for example a frame's width and height).
    void run(const std::vector<Statement>& body, QPainter& painter,
             const std::map<std::string, std::string>& variables = {});

private:
    struct Style {
        std::string fill = "none";
        std::string stroke = "none";
        double width = 1.0;
    };

    void runBlock(const std::vector<Statement>& body, QPainter& painter);
    void execute(const Statement& s, QPainter& painter);

    std::string substitute(const std::string& text, const Statement& s);
    std::vector<std::string> words(const Statement& s);
    std::string option(const Statement& s, const std::string& key, const std::string& fallback);
    std::optional<double> number(const std::string& word, const Statement& s);
    std::optional<std::vector<double>> numbers(const std::vector<std::string>& words, size_t first,
                                               size_t count, const Statement& s);
    std::optional<QBrush> brush(const std::string& text, const Statement& s, bool& erase);

    bool applyTransform(const Statement& s, const std::vector<std::string>& w, size_t offsetIndex,
                        QPainter& painter);
    void paintPath(const QPainterPath& path, const Statement& s, QPainter& painter, bool fill);
    void drawText(const Statement& s, const std::vector<std::string>& w, QPainter& painter);
    void blit(const Statement& s, const std::vector<std::string>& w, QPainter& painter);
    void useTemplate(const Statement& s, const std::vector<std::string>& w, QPainter& painter);
    bool condition(const Statement& s);
    std::optional<QPainterPath> shapePath(const std::string& kind,
                                          const std::vector<std::string>& w, size_t first,
                                          const Statement& s);

    const ColourBook& colours_;
    const StrokeFont& font_;
    const Definitions& definitions_;
    Diagnostics& diagnostics_;
    std::vector<std::map<std::string, std::string>> scopes_;
    std::vector<Style> styles_;
    int depth_ = 0;
};

// Formats a number the way the sources write it (no trailing zeros).
std::string formatNumber(double value);

}  // namespace quenby::pictures
