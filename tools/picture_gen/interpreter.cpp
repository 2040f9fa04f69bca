/*
 * Walks a list of parsed statements and paints them with QPainter, turning text words into
 * numbers, brushes and paths on the way. A run starts in runBlock, which hands each statement to
 * execute; execute substitutes the variables and passes the result to a shape, text, blit or
 * template routine, and nested bodies come back through runBlock. Two stacks are shared by these
 * routines: scopes_ for variables, searched from the innermost outwards, and styles_ for the
 * current fill, stroke and width. Pushes on them are paired with pops, as painter.save is with
 * restore. Bad input is reported to the diagnostics and the statement is skipped or a default
 * used, so one run can report several errors.
 */
#include "picture_gen/interpreter.h"

#include <QLinearGradient>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

#include "picture_gen/expression.h"
#include "picture_gen/path_data.h"

namespace quenby::pictures {
namespace {

// Counts nested runBlock calls, so groups, repeats and ifs use up levels as well as templates. It
// also stops a template that uses itself without end.
constexpr int kMaxDepth = 64;
// Highest repeat count accepted; 10000 itself still runs.
constexpr int kMaxRepeat = 10000;

// Options of a use statement that place the template. applyTransform reads them, so useTemplate
// must not take them for template parameters.
const std::set<std::string>& transformKeys() {
    static const std::set<std::string> keys = {"rot", "scale", "sx", "sy", "flip"};
    return keys;
}

// The alpha sits in the top byte, while QColor takes it last: 0x80FF0000 becomes red 255, green 0,
// blue 0, alpha 128.
QColor toQColor(std::uint32_t argb) {
    return QColor(int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

// Removes one pair of enclosing quotes. Text without both quotes comes back unchanged, and the
// length test keeps a lone quote from counting as both ends.
std::string unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// Rounds to six decimals and trims: 2.5 prints as 2.500000 and ends as 2.5. The fixed decimals
// matter, because the point stops the trimming of zeros: 100.000000 becomes 100 and not 1.
std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A tiny negative value such as -0.0000001 rounds to -0.000000, which trims down to -0.
    if (text == "-0") text = "0";
    return text;
}

Interpreter::Interpreter(const ColourBook& colours, const StrokeFont& font,
                         const Definitions& definitions, Diagnostics& diagnostics)
    : colours_(colours), font_(font), definitions_(definitions), diagnostics_(diagnostics) {}

// Resets both stacks and the depth, so one interpreter can run many bodies with nothing carried
// over. The given variables form the outermost scope, which stays in place for the whole run.
void Interpreter::run(const std::vector<Statement>& body, QPainter& painter,
                      const std::map<std::string, std::string>& variables) {
    scopes_.assign(1, variables);
    styles_.assign(1, Style{});
    depth_ = 0;
    painter.setRenderHint(QPainter::Antialiasing, true);
    runBlock(body, painter);
}

// Runs a body so that its style, transform and clip changes end with it: the painter state is
// saved and the style copied, then both are put back. Variables are not covered, since no scope is
// pushed here; callers that need one push it themselves.
void Interpreter::runBlock(const std::vector<Statement>& body, QPainter& painter) {
    // The check comes before the save and the push, so the early return has only the depth to
    // undo.
    if (++depth_ > kMaxDepth) {
        diagnostics_.error(body.empty() ? "?" : body.front().where, "templates nest too deep");
        --depth_;
        return;
    }
    painter.save();
    styles_.push_back(styles_.back());
    for (const Statement& s : body) execute(s, painter);
    styles_.pop_back();
    painter.restore();
    --depth_;
}

// Replaces $name and ${name} by the variable's text. The inserted text is not scanned again, so a
// dollar sign inside a value stays as it is. Braces separate a name from letters that follow it:
// ${W}px reads W, while $Wpx looks for Wpx.
std::string Interpreter::substitute(const std::string& text, const Statement& s) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        size_t start = i + 1;
        bool braced = start < text.size() && text[start] == '{';
        if (braced) ++start;
        size_t end = start;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        std::string name = text.substr(start, end - start);
        const std::string* value = nullptr;
        // Searching from the back lets an inner scope hide an outer one. A template body therefore
        // also sees its caller's variables when it has no parameter of that name.
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend() && !value; ++scope) {
            auto found = scope->find(name);
            if (found != scope->end()) value = &found->second;
        }
        if (!value) {
            diagnostics_.error(s.where, "unknown variable $" + name);
            // A zero keeps the word readable as a number, so a missing variable does not cause a
            // second error in the arithmetic.
            out += "0";
        } else {
            out += *value;
        }
        // The loop adds one to i, so it must stop on the last character used up: the closing
        // brace, or the last letter of the name. In $W/2 the name ends before index 2, i becomes
        // 1, and the slash is read next.
        i = (braced && end < text.size() && text[end] == '}') ? end : end - 1;
    }
    return out;
}

std::vector<std::string> Interpreter::words(const Statement& s) {
    std::vector<std::string> out;
    for (const std::string& w : s.words) out.push_back(substitute(w, s));
    return out;
}

// The fallback is returned without substitution. Style values passed as fallbacks were already
// substituted when the style command stored them.
std::string Interpreter::option(const Statement& s, const std::string& key,
                                const std::string& fallback) {
    if (!s.hasOption(key)) return fallback;
    return substitute(s.option(key, fallback), s);
}

// Evaluates a word that must be a number and reports it if it is not, so callers can give up or
// take a default without a message of their own.
std::optional<double> Interpreter::number(const std::string& word, const Statement& s) {
    std::optional<double> value = evaluate(word);
    if (!value) diagnostics_.error(s.where, "not a number: " + word);
    return value;
}

// Reads count words from index first, all or nothing: the first bad word drops the whole list.
// Words beyond the range are left alone, which lets text keep its quoted string after three
// numbers.
std::optional<std::vector<double>> Interpreter::numbers(const std::vector<std::string>& w,
                                                        size_t first, size_t count,
                                                        const Statement& s) {
    if (w.size() < first + count) {
        diagnostics_.error(s.where,
                           "'" + s.command + "' needs " + std::to_string(count) + " numbers");
        return std::nullopt;
    }
    std::vector<double> out;
    for (size_t i = 0; i < count; ++i) {
        std::optional<double> v = number(w[first + i], s);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// Turns paint text into a brush. An empty result means either "none", which is no error, or a
// fault already reported; callers paint nothing in both cases. For "clear", erase is set and the
// caller has to switch the composition mode itself.
std::optional<QBrush> Interpreter::brush(const std::string& text, const Statement& s, bool& erase) {
    erase = false;
    bool linear = text.rfind("lin(", 0) == 0, radial = text.rfind("rad(", 0) == 0;
    if ((linear || radial) && text.back() == ')') {
        // Four characters of prefix and one closing bracket are cut off, hence the length less
        // five.
        std::vector<std::string> args = splitArguments(text.substr(4, text.size() - 5));
        size_t coordinates = linear ? 4 : 3;
        // Two colours are the least, which also keeps the division by n - 1 below from dividing by
        // zero.
        if (args.size() < coordinates + 2) {
            diagnostics_.error(s.where, "a gradient needs its geometry and two colours");
            return std::nullopt;
        }
        std::vector<double> g;
        for (size_t i = 0; i < coordinates; ++i) {
            std::optional<double> v = number(args[i], s);
            if (!v) return std::nullopt;
            g.push_back(*v);
        }
        QGradientStops stops;
        size_t n = args.size() - coordinates;
        for (size_t i = 0; i < n; ++i) {
            std::optional<Paint> paint = colours_.parse(args[coordinates + i]);
            if (!paint || paint->kind != Paint::Colour) {
                diagnostics_.error(s.where, "bad gradient colour " + args[coordinates + i]);
                return std::nullopt;
            }
            // Colours are spread evenly from 0 to 1: three of them land at 0, 0.5 and 1.
            stops.append({double(i) / double(n - 1), toQColor(paint->argb)});
        }
        if (linear) {
            QLinearGradient gradient(g[0], g[1], g[2], g[3]);
            gradient.setStops(stops);
            return QBrush(gradient);
        }
        QRadialGradient gradient(g[0], g[1], g[2]);
        gradient.setStops(stops);
        return QBrush(gradient);
    }
    std::optional<Paint> paint = colours_.parse(text);
    if (!paint) {
        diagnostics_.error(s.where, "bad paint " + text);
        return std::nullopt;
    }
    if (paint->kind == Paint::None) return std::nullopt;
    if (paint->kind == Paint::Clear) {
        erase = true;
        // The colour has no effect under CompositionMode_Clear, but the brush must be solid to
        // cover the shape.
        return QBrush(Qt::black);
    }
    return QBrush(toQColor(paint->argb));
}

// Fills first and strokes second, so the inner half of the stroke lies over the edge of the fill.
// Options on the statement win over the current style for this one shape. Open shapes pass fill as
// false and get only the stroke.
void Interpreter::paintPath(const QPainterPath& path, const Statement& s, QPainter& painter,
                            bool fill) {
    const Style& style = styles_.back();
    std::string fillText = option(s, "f", style.fill);
    std::string strokeText = option(s, "s", style.stroke);
    double width = style.width;
    if (s.hasOption("w")) {
        std::optional<double> w = number(option(s, "w", "1"), s);
        if (w) width = *w;
    }
    bool erase = false;
    if (fill) {
        std::optional<QBrush> b = brush(fillText, s, erase);
        if (b) {
            if (erase) painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(path, *b);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    // A width of zero has to be skipped here, as Qt draws a zero-width pen as a one-pixel line.
    if (width > 0) {
        // brush resets erase on entry, so a clearing fill does not turn the stroke into an erasing
        // one.
        std::optional<QBrush> b = brush(strokeText, s, erase);
        if (b) {
            if (erase) painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.strokePath(path, QPen(*b, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

// Each painter call acts inside the ones before it, so points are scaled first, then rotated, then
// moved. With offset 10 0, rot=90 and scale=2, the point (1,0) goes to (2,0), then (0,2), then
// (10,2). On false the painter may already be partly transformed, so callers wrap this in save and
// restore.
bool Interpreter::applyTransform(const Statement& s, const std::vector<std::string>& w,
                                 size_t offsetIndex, QPainter& painter) {
    if (w.size() >= offsetIndex + 2) {
        std::optional<std::vector<double>> d = numbers(w, offsetIndex, 2, s);
        if (!d) return false;
        painter.translate((*d)[0], (*d)[1]);
    }
    if (s.hasOption("rot")) {
        std::optional<double> r = number(option(s, "rot", "0"), s);
        if (!r) return false;
        painter.rotate(*r);
    }
    double sx = 1, sy = 1;
    if (s.hasOption("scale")) {
        std::optional<double> k = number(option(s, "scale", "1"), s);
        if (!k) return false;
        sx = sy = *k;
    }
    // These multiply the common scale: scale=2 with sx=3 gives 6 across and 2 down.
    if (s.hasOption("sx")) sx *= number(option(s, "sx", "1"), s).value_or(1);
    if (s.hasOption("sy")) sy *= number(option(s, "sy", "1"), s).value_or(1);
    // Mirrors left to right about the local origin, within any rotation.
    if (option(s, "flip", "0") == "1") sx = -sx;
    if (sx != 1 || sy != 1) painter.scale(sx, sy);
    return true;
}

// Builds the outline of a shape without painting it, for both drawing and clipping. The
// coordinates start at index first: 0 for a drawing command, 1 for clip, where word 0 is the name
// of the shape.
std::optional<QPainterPath> Interpreter::shapePath(const std::string& kind,
                                                   const std::vector<std::string>& w, size_t first,
                                                   const Statement& s) {
    QPainterPath path;
    if (kind == "rect") {
        std::optional<std::vector<double>> v = numbers(w, first, 4, s);
        if (!v) return std::nullopt;
        double r = s.hasOption("r") ? number(option(s, "r", "0"), s).value_or(0) : 0;
        QRectF box((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
        if (r > 0) {
            path.addRoundedRect(box, r, r);
        } else {
            path.addRect(box);
        }
    } else if (kind == "ellipse") {
        std::optional<std::vector<double>> v = numbers(w, first, 4, s);
        if (!v) return std::nullopt;
        path.addEllipse(QPointF((*v)[0], (*v)[1]), (*v)[2], (*v)[3]);
    } else if (kind == "circle") {
        std::optional<std::vector<double>> v = numbers(w, first, 3, s);
        if (!v) return std::nullopt;
        path.addEllipse(QPointF((*v)[0], (*v)[1]), (*v)[2], (*v)[2]);
    } else if (kind == "poly" || kind == "line") {
        // All remaining words are coordinates, and four of them make the smallest accepted outline
        // of two points.
        size_t n = w.size() - first;
        if (n < 4 || n % 2 != 0) {
            diagnostics_.error(s.where, "'" + kind + "' needs pairs of coordinates");
            return std::nullopt;
        }
        std::optional<std::vector<double>> v = numbers(w, first, n, s);
        if (!v) return std::nullopt;
        path.moveTo((*v)[0], (*v)[1]);
        for (size_t i = 2; i < n; i += 2) path.lineTo((*v)[i], (*v)[i + 1]);
        if (kind == "poly") path.closeSubpath();
    } else if (kind == "path") {
        if (w.size() <= first) {
            diagnostics_.error(s.where, "path needs outline data");
            return std::nullopt;
        }
        std::optional<QPainterPath> p = parsePathData(
            unquote(w[first]), [&](const std::string& word) { return number(word, s); });
        if (!p) diagnostics_.error(s.where, "bad outline data");
        return p;
    } else if (kind == "arc" || kind == "pie") {
        std::optional<std::vector<double>> v = numbers(w, first, 6, s);
        if (!v) return std::nullopt;
        // Qt wants the bounding box of the ellipse, while the words give its centre and radii. The
        // angles are in degrees, from three o'clock and counter-clockwise for positive values.
        QRectF box((*v)[0] - (*v)[2], (*v)[1] - (*v)[3], 2 * (*v)[2], 2 * (*v)[3]);
        if (kind == "pie") {
            path.moveTo(box.center());
            path.arcTo(box, (*v)[4], (*v)[5]);
            path.closeSubpath();
        } else {
            // Moving to the start of the arc first avoids a line from the path's origin to it,
            // which arcTo would otherwise add.
            path.arcMoveTo(box, (*v)[4]);
            path.arcTo(box, (*v)[4], (*v)[5]);
        }
    } else if (kind == "star") {
        std::optional<std::vector<double>> v = numbers(w, first, 5, s);
        if (!v) return std::nullopt;
        int points = int((*v)[4]);
        double rot = s.hasOption("rot") ? number(option(s, "rot", "0"), s).value_or(0) : 0;
        // A star has two corners for each point, with the outer radius on even steps and the inner
        // on odd ones. For five points the corners are 36 degrees apart, and the -90 puts the
        // first tip straight up, since y grows downwards.
        for (int i = 0; i < 2 * points; ++i) {
            double angle = (rot + 180.0 * i / points - 90.0) * std::numbers::pi / 180.0;
            double r = i % 2 == 0 ? (*v)[2] : (*v)[3];
            QPointF p((*v)[0] + r * std::cos(angle), (*v)[1] + r * std::sin(angle));
            if (i == 0) {
                path.moveTo(p);
            } else {
                path.lineTo(p);
            }
        }
        path.closeSubpath();
    } else {
        diagnostics_.error(s.where, "unknown shape " + kind);
        return std::nullopt;
    }
    return path;
}

// Letters are centre lines from the stroke font, so the fill paint is used for a pen of width
// weight and not to fill an area. The weight defaults to a fifth of the size: size 20 gives a pen
// of 4.
void Interpreter::drawText(const Statement& s, const std::vector<std::string>& w,
                           QPainter& painter) {
    std::optional<std::vector<double>> v = numbers(w, 0, 3, s);
    if (!v || w.size() < 4) {
        diagnostics_.error(s.where, "text needs x, y, size and a quoted text");
        return;
    }
    double size = (*v)[2];
    std::string text = unquote(w[3]);
    double spacing = number(option(s, "spacing", "2"), s).value_or(2);
    double weight = number(option(s, "weight", formatNumber(size * 0.2)), s).value_or(size * 0.2);
    double slant = number(option(s, "slant", "0"), s).value_or(0);
    std::string align = option(s, "align", "left");
    double width = font_.width(text, size, spacing);
    double x = (*v)[0];
    // Alignment moves the start by the width of the unslanted text, so x is the left edge, middle
    // or right edge according to align.
    if (align == "center") x -= width / 2;
    if (align == "right") x -= width;
    QPainterPath strokes = font_.layout(text, size, spacing, diagnostics_, s.where);
    QTransform place;
    place.translate(x, (*v)[1]);
    // Shears about the line y = size, which stays in place while higher points lean right. With
    // size 20 and slant 0.25 the top moves by 5.
    if (slant != 0) {
        place.translate(0, size);
        place.shear(-slant, 0);
        place.translate(0, -size);
    }
    strokes = place.map(strokes);

    const Style& style = styles_.back();
    bool erase = false;
    double outline = number(option(s, "w", formatNumber(style.width)), s).value_or(0);
    std::optional<QBrush> edge = brush(option(s, "s", style.stroke), s, erase);
    // The outline is a wider pen laid down before the body, which then covers its middle. Weight 4
    // and outline 1 give a pen of 6, leaving 1 visible on each side.
    if (edge && outline > 0) {
        painter.strokePath(
            strokes, QPen(*edge, weight + 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    std::optional<QBrush> body = brush(option(s, "f", style.fill), s, erase);
    if (body)
        painter.strokePath(strokes,
                           QPen(*body, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Draws pixel art as squares of scale units, the optional outline first and the pixels over it.
void Interpreter::blit(const Statement& s, const std::vector<std::string>& w, QPainter& painter) {
    if (w.size() < 3) {
        diagnostics_.error(s.where, "blit needs a name and a position");
        return;
    }
    const PixelArt* art = definitions_.pixelArt(w[0]);
    std::optional<std::vector<double>> v = numbers(w, 1, 2, s);
    if (!art || !v) {
        if (!art) diagnostics_.error(s.where, "no pixel art " + w[0]);
        return;
    }
    double scale = number(option(s, "scale", "1"), s).value_or(1);
    painter.save();
    // With smoothing on, neighbouring cells at fractional positions would blend at their edges and
    // show seams. The restore at the end brings the setting back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // An outline: every empty pixel next to (or diagonal to) a painted one.
    if (s.hasOption("outline")) {
        bool erase = false;
        std::optional<QBrush> edge = brush(option(s, "outline", "none"), s, erase);
        // Positions outside the art count as unpainted, so the neighbour search can step over the
        // border without reading out of range.
        auto painted = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < art->width && y < art->height &&
                   art->pixels[size_t(y * art->width + x)].kind == Paint::Colour;
        };
        // The range goes one cell beyond each side, because the outline of a pixel on the border
        // falls outside the art. An outline of "none" gives no brush and skips the loop.
        for (int y = -1; edge && y <= art->height; ++y) {
            for (int x = -1; x <= art->width; ++x) {
                if (painted(x, y)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = painted(x + dx, y + dy);
                }
                if (near)
                    painter.fillRect(QRectF((*v)[0] + x * scale, (*v)[1] + y * scale, scale, scale),
                                     *edge);
            }
        }
    }
    for (int y = 0; y < art->height; ++y) {
        for (int x = 0; x < art->width; ++x) {
            const Paint& p = art->pixels[size_t(y * art->width + x)];
            if (p.kind == Paint::None) continue;
            QRectF cell((*v)[0] + x * scale, (*v)[1] + y * scale, scale, scale);
            // Clear pixels erase what lies beneath, including an outline cell just drawn there,
            // whereas None pixels leave it visible.
            if (p.kind == Paint::Clear) {
                painter.setCompositionMode(QPainter::CompositionMode_Clear);
                painter.fillRect(cell, Qt::black);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            } else {
                painter.fillRect(cell, toQColor(p.argb));
            }
        }
    }
    painter.restore();
}

// Runs a template body in a scope of its parameters, starting from the default style and not the
// caller's. A template therefore has to set its own fill and stroke, or take them as parameters.
void Interpreter::useTemplate(const Statement& s, const std::vector<std::string>& w,
                              QPainter& painter) {
    if (w.empty()) {
        diagnostics_.error(s.where, "use needs a template name");
        return;
    }
    const Statement* definition = definitions_.templateNamed(w[0]);
    if (!definition) {
        diagnostics_.error(s.where, "no template " + w[0]);
        return;
    }
    std::map<std::string, std::string> scope;
    for (const auto& [key, value] : definition->options) scope[key] = value;
    for (const auto& [key, value] : s.options) {
        if (transformKeys().count(key)) continue;
        if (!definition->hasOption(key))
            diagnostics_.error(s.where, w[0] + " has no parameter " + key);
        // Passed values are substituted before the new scope is pushed, so $x in size=$x means the
        // caller's x even if the template has a parameter x too.
        scope[key] = substitute(value, s);
    }
    painter.save();
    // Word 0 is the template name, so the offset starts at word 1.
    if (applyTransform(s, w, 1, painter)) {
        scopes_.push_back(std::move(scope));
        // Defaults may refer to other parameters: resolve them in the new scope.
        for (const auto& [key, value] : definition->options) {
            if (!s.hasOption(key)) scopes_.back()[key] = substitute(value, *definition);
        }
        styles_.push_back(Style{});
        runBlock(definition->body, painter);
        styles_.pop_back();
        scopes_.pop_back();
    }
    painter.restore();
}

// A single word is true if it is a non-zero number, or else text other than empty, no or false. It
// calls evaluate directly because text is allowed here and must not be reported as a bad number.
bool Interpreter::condition(const Statement& s) {
    std::vector<std::string> w = words(s);
    if (w.size() == 1) {
        std::optional<double> v = evaluate(w[0]);
        if (v) return *v != 0;
        return !w[0].empty() && w[0] != "no" && w[0] != "false";
    }
    if (w.size() == 3) {
        const std::string& op = w[1];
        std::optional<double> a = evaluate(w[0]), b = evaluate(w[2]);
        // Compares as numbers when both sides evaluate, so 1.0 equals 1; otherwise the two texts
        // must match exactly.
        if (op == "==") return a && b ? *a == *b : w[0] == w[2];
        if (op == "!=") return a && b ? *a != *b : w[0] != w[2];
        // Ordering needs numbers on both sides; anything else falls through to the error and
        // counts as false.
        if (a && b) {
            if (op == "<") return *a < *b;
            if (op == ">") return *a > *b;
            if (op == "<=") return *a <= *b;
            if (op == ">=") return *a >= *b;
        }
    }
    diagnostics_.error(s.where, "cannot read the condition");
    return false;
}

// Runs one statement. Changes to the style, transform or clip act on the state of the enclosing
// block and last until runBlock restores it.
void Interpreter::execute(const Statement& s, QPainter& painter) {
    const std::string& c = s.command;
    if (c == "style") {
        // Changes the copy made by runBlock, so the style ends with the block. Options not given
        // keep their present values.
        Style& style = styles_.back();
        style.fill = option(s, "f", style.fill);
        style.stroke = option(s, "s", style.stroke);
        if (s.hasOption("w")) style.width = number(option(s, "w", "1"), s).value_or(style.width);
        return;
    }
    std::vector<std::string> w = words(s);
    if (c == "rect" || c == "ellipse" || c == "circle" || c == "poly" || c == "path" ||
        c == "pie" || c == "star" || c == "line" || c == "arc") {
        std::optional<QPainterPath> path = shapePath(c, w, 0, s);
        if (path) paintPath(*path, s, painter, c != "line" && c != "arc");
    } else if (c == "text") {
        drawText(s, w, painter);
    } else if (c == "blit") {
        blit(s, w, painter);
    } else if (c == "use") {
        useTemplate(s, w, painter);
    } else if (c == "group") {
        painter.save();
        if (applyTransform(s, w, 0, painter)) runBlock(s.body, painter);
        painter.restore();
    } else if (c == "repeat") {
        std::optional<double> n = w.empty() ? std::nullopt : number(w[0], s);
        if (!n) return;
        // The limit is tested on the double, before the conversion to int, so a huge count never
        // reaches the cast.
        if (*n > kMaxRepeat) {
            diagnostics_.error(s.where, "repeat count above " + std::to_string(kMaxRepeat));
            return;
        }
        std::string var = option(s, "var", "i");
        // The counter runs from 0, and a fractional count is cut: 2.7 gives two rounds. Each round
        // has a fresh scope, so a value set in the body is gone in the next one.
        for (int i = 0; i < int(*n); ++i) {
            scopes_.push_back({{var, std::to_string(i)}});
            runBlock(s.body, painter);
            scopes_.pop_back();
        }
    } else if (c == "if") {
        // Neither branch gets a scope of its own, so a set inside it remains visible after the end
        // of the if.
        runBlock(condition(s) ? s.body : s.elseBody, painter);
    } else if (c == "set") {
        if (w.size() != 2) {
            diagnostics_.error(s.where, "set needs a name and a value");
            return;
        }
        std::optional<double> v = evaluate(w[1]);
        // Stores the result and not the expression: after set x 1+2, x holds 3, so $x*2 becomes
        // 3*2 and not 1+2*2. The innermost scope is written, which hides an outer variable of that
        // name without changing it.
        scopes_.back()[w[0]] = v ? formatNumber(*v) : unquote(w[1]);
    } else if (c == "translate") {
        std::optional<std::vector<double>> v = numbers(w, 0, 2, s);
        if (v) painter.translate((*v)[0], (*v)[1]);
    } else if (c == "rotate") {
        std::optional<std::vector<double>> v = numbers(w, 0, 1, s);
        if (v) painter.rotate((*v)[0]);
    } else if (c == "scale") {
        std::optional<std::vector<double>> v = numbers(w, 0, 1, s);
        if (!v) return;
        // One factor scales both directions alike.
        double sy = w.size() > 1 ? number(w[1], s).value_or((*v)[0]) : (*v)[0];
        painter.scale((*v)[0], sy);
    } else if (c == "clip") {
        if (w.empty()) {
            diagnostics_.error(s.where, "clip needs a shape");
            return;
        }
        std::optional<QPainterPath> path = shapePath(w[0], w, 1, s);
        if (path)
            painter.setClipPath(*path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    } else {
        diagnostics_.error(s.where, "unknown command '" + c + "'");
    }
}

}  // namespace quenby::pictures
