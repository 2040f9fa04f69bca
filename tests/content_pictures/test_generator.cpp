// The picture generator's parts: number expressions, the source reader,
// colour families and palettes, quantising, the drawing commands and the
// derived frames; and a second run over the real sources.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

#include "picture_gen/colour_book.h"
#include "picture_gen/definitions.h"
#include "picture_gen/expression.h"
#include "picture_gen/generator.h"
#include "picture_gen/interpreter.h"
#include "picture_gen/quantiser.h"
#include "picture_gen/script.h"
#include "picture_gen/stroke_font.h"
#include "platform/embedded_resources.h"

namespace quenby::pictures {
namespace {

// A case without a value is a text that evaluate must refuse.
struct ExpressionCase {
    const char* text;
    std::optional<double> value;
};

// The cases fix precedence and grouping as well as results: 8-2-1 is 5 only when read from the
// left, since 8-(2-1) would be 7. Angles are in degrees, so sin(90) is 1. Division by zero, colour
// names, unknown functions and leftover text are refused rather than turned into some number.
TEST(PictureExpressions, EvaluateArithmeticAndRejectTheRest) {
    const ExpressionCase cases[] = {
        {"42", 42},
        {"-3", -3},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"8-2-1", 5},
        {"-8*1.5", -12},
        {"3*-1", -3},
        {"10/4", 2.5},
        {"105-14*0.45", 98.7},
        {"sin(90)", 1},
        {"cos(180)", -1},
        {"max(2,7)", 7},
        {"min(2,7)", 2},
        {"abs(-4)", 4},
        {"", std::nullopt},
        {"2+", std::nullopt},
        {"(1", std::nullopt},
        {"1/0", std::nullopt},
        {"blue.2", std::nullopt},
        {"tan(1)", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const ExpressionCase& c : cases) {
        std::optional<double> v = evaluate(c.text);
        // This ends the test on a mismatch, so once v holds a value the expected one can be read
        // too.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-9) << c.text;
        }
    }
}

TEST(PictureSources, TokensKeepQuotesParenthesesAndColours) {
    // A # inside a token belongs to it, so the colour survives, while a # that starts a token
    // opens a comment.
    EXPECT_EQ(tokenize("rect 1 2 3 4 f=#ff0000 # a red box"),
              (std::vector<std::string>{"rect", "1", "2", "3", "4", "f=#ff0000"}));
    EXPECT_EQ(tokenize("# a whole comment"), std::vector<std::string>{});
    // Quotes stay on the text token, and blanks inside parentheses do not split it, so a gradient
    // arrives as one option.
    EXPECT_EQ(
        tokenize("text 0 0 8 \"A B\" f=lin(0, 0, 1, 1,a.1,b.2)"),
        (std::vector<std::string>{"text", "0", "0", "8", "\"A B\"", "f=lin(0, 0, 1, 1,a.1,b.2)"}));
    // In a row of pixel art that starts with |, the # signs are pixels. Only the part after the
    // blank is dropped as a comment.
    EXPECT_EQ(tokenize("|##..## ##"), (std::vector<std::string>{"|##..##"}));
}

TEST(PictureSources, BlocksNestAndReportWhatIsMissing) {
    Diagnostics d;
    std::vector<Statement> s = parseScript(
        "def a x=1\n  if $x == 1\n    rect 0 0 1 1\n  else\n    circle 0 0 1\n  end\nend\ncircle 1 "
        "1 1\n",
        "t", d);
    ASSERT_TRUE(d.ok());
    // The two top-level statements are the def, with everything up to its own end, and the last
    // circle. The if is the def's one child and keeps its branches apart in body and elseBody.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].option("x", ""), "1");
    ASSERT_EQ(s[0].body.size(), 1u);
    EXPECT_EQ(s[0].body[0].body[0].command, "rect");
    EXPECT_EQ(s[0].body[0].elseBody[0].command, "circle");

    // Each faulty source gets its own Diagnostics, since an error from the first would otherwise
    // make the second check pass by itself.
    Diagnostics missing;
    parseScript("group\n  rect 0 0 1 1\n", "t", missing);
    EXPECT_FALSE(missing.ok());
    Diagnostics stray;
    parseScript("end\n", "t", stray);
    EXPECT_FALSE(stray.ok());
}

// Parsing and reading report into the same Diagnostics, so a test sees errors of either step in
// one place.
ColourBook bookOf(const std::string& text, Diagnostics& d) {
    ColourBook book;
    book.read(parseScript(text, "palettes", d), d);
    return book;
}

TEST(PictureColours, PalettesHoldEveryKeyAndTheFixedEntries) {
    Diagnostics d;
    ColourBook book =
        bookOf("family r #100000 #f00000 #ff8080\npalette p.pal\n  use r 4\nend\n", d);
    ASSERT_TRUE(d.ok());
    const PaletteDefinition* p = book.palette("p.pal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colours[0], 0x000000u);
    EXPECT_EQ(p->colours[253], 0xFF00FFu);
    // Marking the entry unusable reserves it for transparency, whatever colours the families
    // bring.
    EXPECT_FALSE(p->usable[253]);
    const std::vector<int>& entries = p->familyEntries.at("r");
    // Three keys leave two gaps, and "use r 4" splits each into four steps: 2 * 4 + 1 = 9. The
    // keys themselves land on entries 0, 4 and 8. The family's entries are positions in the
    // palette, so a colour is looked up through them.
    ASSERT_EQ(entries.size(), 9u) << "two gaps of four steps and the last key";
    EXPECT_EQ(p->colours[size_t(entries[0])], 0x100000u);
    EXPECT_EQ(p->colours[size_t(entries[4])], 0xF00000u);
    EXPECT_EQ(p->colours[size_t(entries[8])], 0xFF8080u);
}

TEST(PictureColours, NamesKeysFractionsMixesAndAlpha) {
    Diagnostics d;
    ColourBook book = bookOf("family g #000000 #ffffff\n", d);
    struct Case {
        const char* text;
        std::optional<std::uint32_t> argb;
    };
    // The number after the family name is a position along its keys. Halfway from black to white
    // is 127.5, which rounds to 0x80, and 9 lies past the last key and gives that key. @0.5
    // changes only the alpha. A family not in the book, five hex digits and a bare word are
    // refused.
    const Case cases[] = {{"#123456", 0xFF123456u},
                          {"g.0", 0xFF000000u},
                          {"g.1", 0xFFFFFFFFu},
                          {"g.0.5", 0xFF808080u},
                          {"g.9", 0xFFFFFFFFu},
                          {"g.1@0.5", 0x80FFFFFFu},
                          {"mix(#000000,#ff0000,0.5)", 0xFF800000u},
                          {"q.1", std::nullopt},
                          {"#12345", std::nullopt},
                          {"red", std::nullopt}};
    for (const Case& c : cases) {
        std::optional<Paint> paint = book.parse(c.text);
        ASSERT_EQ(paint.has_value(), c.argb.has_value()) << c.text;
        if (paint) {
            EXPECT_EQ(paint->argb, *c.argb) << c.text;
        }
    }
    // Neither of these is a colour, so they are told apart by kind and not by argb.
    EXPECT_EQ(book.parse("none")->kind, Paint::None);
    EXPECT_EQ(book.parse("clear")->kind, Paint::Clear);
}

TEST(PictureColours, TooManyColoursAreReported) {
    Diagnostics d;
    // One gap of 300 steps needs 301 entries, more than a palette's 256 indices can hold.
    bookOf("family w #000000 #ffffff\npalette big.pal\n  use w 300\nend\n", d);
    EXPECT_FALSE(d.ok());
}

TEST(PictureQuantiser, HalfCoveredPixelsDecideTransparency) {
    Diagnostics d;
    ColourBook book = bookOf("family c #ff0000 #00ff00\npalette q.pal\n  use c 1\nend\n", d);
    Quantiser q(*book.palette("q.pal"));
    // This format stores alpha and colour unmultiplied, so the values set below reach the
    // quantiser exactly.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFFEE1010);  // nearly red
    image.setPixel(1, 0, 0x7F00FF00);  // less than half covered
    image.setPixel(2, 0, 0x80FF00FF);  // magenta: never the transparent index
    AniFrame frame = quantise(image, q);
    const PaletteDefinition& p = *book.palette("q.pal");
    // The match is to the nearest entry, so EE1010 becomes the palette's pure red.
    EXPECT_EQ(p.colours[frame.indices[0]], 0xFF0000u);
    // The limit lies between alpha 0x7F and 0x80: 127 of 255 is less than half and turns
    // transparent, while 128 stays a colour.
    EXPECT_EQ(frame.indices[1], kTransparent);
    // The pixel equals the colour of the reserved entry, and a plain nearest match would make a
    // hole in the picture. It must fall on a usable entry instead.
    EXPECT_NE(frame.indices[2], kTransparent);
}

// Runs a drawing on a small picture and returns it.
class Drawing {
public:
    // Puts a family k from black to white before the source, so tests can write k.1 for white. The
    // colours are read before the definitions, which are given the colour book, and the
    // interpreter runs last because it uses both.
    QImage draw(const std::string& source, int width = 8, int height = 8) {
        sources_.push_back(
            parseScript("family k #000000 #ffffff\n" + source, "drawing", diagnostics));
        colours_.read(sources_.back(), diagnostics);
        definitions_.read(sources_.back(), colours_, diagnostics);
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and the tests read untouched pixels as fully
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Interpreter interpreter(colours_, font_, definitions_, diagnostics);
        std::vector<Statement> body;
        for (const Statement& s : sources_.back()) {
            // The declarations were taken in by the two reads above, so only drawing commands are
            // left to run.
            if (s.command != "family" && s.command != "def" && s.command != "pixels")
                body.push_back(s);
        }
        // The picture's size is passed in as the variables W and H, which sources read as $W and
        // $H.
        interpreter.run(body, painter,
                        {{"W", std::to_string(width)}, {"H", std::to_string(height)}});
        // The painter is ended before the image is read, so that all drawing has reached it.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Public so that a test can look at it after drawing. It gathers the messages of every draw
    // call on the same object.
    Diagnostics diagnostics;

private:
    std::vector<std::vector<Statement>> sources_;
    ColourBook colours_;
    StrokeFont font_;
    Definitions definitions_;
};

TEST(PictureDrawing, ShapesTemplatesAndLoopsPaintWhereTheySay) {
    Drawing drawing;
    // The loop counts n from 0, so the boxes start at x = 0, 3 and 6, each two pixels wide, and
    // columns 2 and 5 stay empty. The colour comes from the template's default. The width is 8, so
    // the condition holds and fills rows 6 and 7 with red.
    QImage image = drawing.draw(
        "def box x=0 c=k.1\n  rect $x 0 2 2 f=$c\nend\n"
        "repeat 3 var=n\n  use box x=$n*3\nend\n"
        "if $W == 8\n  rect 0 6 8 2 f=#ff0000\nend\n");
    // The message is read only when the check fails, which is when there is one to read.
    ASSERT_TRUE(drawing.diagnostics.ok()) << drawing.diagnostics.messages()[0];
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(6, 0), 0xFFFFFFFFu);
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
    EXPECT_EQ(image.pixel(4, 7), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
}

TEST(PictureDrawing, PixelArtIsCopiedExactlyWithItsOutline) {
    Drawing drawing;
    QImage image =
        drawing.draw("pixels dot\n  map a=k.1\n|a\nend\nblit dot 2 2 outline=#ff0000\n", 5, 5);
    ASSERT_TRUE(drawing.diagnostics.ok());
    EXPECT_EQ(image.pixel(2, 2), 0xFFFFFFFFu);
    // The art is a single pixel at (2, 2). The outline must also reach its diagonal neighbours,
    // and must stop before (0, 0), two pixels away.
    for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {3, 3}, {1, 3}})
        EXPECT_EQ(image.pixel(x, y), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(PictureDrawing, ClearErases) {
    Drawing drawing;
    QImage image = drawing.draw("rect 0 0 8 8 f=k.1\nrect 2 2 4 4 f=clear\n");
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    // Painting a transparent colour over white in the usual way would leave it white, so alpha 0
    // shows that the pixels were replaced.
    EXPECT_EQ(qAlpha(image.pixel(3, 3)), 0);
}

TEST(PictureDrawing, MistakesAreReportedNotDrawn) {
    // In order: an unknown variable, an unknown template, a rectangle short of a number, an
    // unknown colour family, an unknown command, a bad path letter, and an option that the
    // template does not declare.
    const char* mistakes[] = {
        "rect 0 0 $nothing 1 f=k.1\n", "use missing\n", "rect 0 0 1 f=k.1\n",
        "rect 0 0 1 1 f=nocolour.3\n", "wobble 1 2\n",  "path \"M 0 0 X 1\" f=k.1\n",
        "def t a=1\nend\nuse t b=2\n"};
    for (const char* source : mistakes) {
        // A fresh Drawing for each source keeps one mistake's message from passing the next check.
        Drawing drawing;
        drawing.draw(source);
        EXPECT_FALSE(drawing.diagnostics.ok()) << source;
    }
}

TEST(PictureDrawing, StrokeLetteringIsLaidOutByItsWidths) {
    Diagnostics d;
    std::vector<Statement> s =
        parseScript("glyph I 0 \"M 0 0 L 0 10\"\nglyph L 5 \"M 0 0 L 0 10 L 5 10\"\n", "f", d);
    StrokeFont font;
    font.read(s, d);
    ASSERT_TRUE(d.ok());
    // The glyphs are drawn 10 units high, so size 20 scales by 2. The spacing of 2 units goes
    // between letters and not after the last: I, gap and L make 0 + 2 + 5 = 7 units, or 14. A lone
    // L at size 10 is therefore just 5.
    EXPECT_DOUBLE_EQ(font.width("IL", 20, 2), (0 + 2 + 5) * 2.0);
    EXPECT_DOUBLE_EQ(font.width("L", 10, 2), 5.0);
    font.layout("IX", 10, 2, d, "here");
    // The diagnostics were clean before the layout call, so this failure belongs to it.
    EXPECT_FALSE(d.ok()) << "X has no glyph";
}

// The outputs of one run of the generator over the real sources.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> generateAll(Diagnostics& d) {
    Generator generator(d);
    // The build is tried only after the manifest was read. A failure of either gives an empty
    // list, with the reasons left in d.
    if (!generator.readManifest(QUENBY_PICTURE_SOURCES) || !generator.build()) return {};
    return generator.outputs();
}

TEST(PictureGenerator, RunsCleanlyAndRepeatsItselfByteForByte) {
    Diagnostics first, second;
    auto a = generateAll(first);
    auto b = generateAll(second);
    // Two failed runs would both be empty and so equal, which is why the first is checked before
    // the comparison. The second needs no check, as it must match three outputs.
    ASSERT_TRUE(first.ok()) << first.messages()[0];
    ASSERT_EQ(a.size(), 3u);
    // The comparison covers names, their order and all bytes, so output that depended on time or
    // on memory addresses would fail here.
    EXPECT_EQ(a, b);
}

TEST(PictureGenerator, TheBuildEmbedsWhatTheSourcesDraw) {
    Diagnostics d;
    auto outputs = generateAll(d);
    ASSERT_TRUE(d.ok());
    // No fixture installs the resources for this test, so it has to do so before the lookup.
    setModuleResources(&embeddedResources());
    const std::pair<const char*, std::pair<ResourceType, int>> embedded[] = {
        {"assets.zip", {ResourceType::RawData, 247}},
        {"font_strip.ani", {ResourceType::RawData, 248}},
        {"icon.png", {ResourceType::IconGroup, 341}},
    };
    for (const auto& [name, resource] : embedded) {
        auto bytes = moduleResources().find(resource.first, resource.second);
        ASSERT_TRUE(bytes.has_value()) << name;
        auto output = std::find_if(outputs.begin(), outputs.end(),
                                   [&](const auto& o) { return o.first == name; });
        ASSERT_NE(output, outputs.end()) << name;
        EXPECT_TRUE(
            std::equal(bytes->begin(), bytes->end(), output->second.begin(), output->second.end()))
            << name;
    }
}

}  // namespace
}  // namespace quenby::pictures
