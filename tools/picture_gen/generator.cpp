/*
 * Reads a manifest and the sources it names, then draws them into sprites, glyph strips and PNG
 * pictures held in memory. readManifest must come before build, and build before write or
 * dumpFrames. Finished files gather in outputs_; sprites stay in sprites_, where later sprites can
 * derive frames from them, until the archive packs them together with the palettes. Errors are
 * collected in diagnostics_ and work goes on where it can, so one run reports many of them and the
 * returned bool has to be checked.
 */
#include "picture_gen/generator.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "picture_gen/interpreter.h"
#include "picture_gen/quantiser.h"
#include "writers/palette_writer.h"
#include "writers/zip_writer.h"

namespace quenby::pictures {
namespace {

// Binary mode keeps the bytes as they are. An empty file counts as success with empty text; only a
// failure to open returns false.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ',') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // A trailing comma adds no item and empty text gives an empty list, but an empty item between
    // two commas is kept.
    if (!current.empty()) out.push_back(current);
    return out;
}

// The fill is needed because a new QImage has undefined contents. The premultiplied format is the
// one QPainter blends into efficiently.
QImage blankImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The centre is divided as a floating-point number, so odd sizes keep their half pixel: a width of
// 33 puts CX at 16.5.
std::map<std::string, std::string> frameVariables(int width, int height) {
    return {{"W", std::to_string(width)},
            {"H", std::to_string(height)},
            {"CX", formatNumber(width / 2.0)},
            {"CY", formatNumber(height / 2.0)}};
}

// Removes the outer ring of a silhouette count times (4-neighbour erosion).
void shrink(AniFrame& frame, int count) {
    for (int pass = 0; pass < count; ++pass) {
        // Each pass tests against a copy. Testing the frame being changed would let one removal
        // set off the next, and a single pass could eat the whole shape.
        std::vector<std::uint8_t> before = frame.indices;
        auto solid = [&](int x, int y) {
            // Outside the frame counts as empty, so a shape touching the border shrinks there too:
            // a full 5 by 5 frame becomes 3 by 3 after one pass and a single pixel after two.
            return x >= 0 && y >= 0 && x < frame.width && y < frame.height &&
                   before[size_t(y * frame.width + x)] != kTransparent;
        };
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (!solid(x - 1, y) || !solid(x + 1, y) || !solid(x, y - 1) || !solid(x, y + 1)) {
                    frame.indices[size_t(y * frame.width + x)] = kTransparent;
                }
            }
        }
    }
}

}  // namespace

bool Generator::readSource(const std::string& path) {
    std::string text;
    if (!readText(path, text)) {
        diagnostics_.error(path, "cannot read");
        return false;
    }
    // Errors in the source are reported under its bare file name. Without a slash, npos + 1 wraps
    // to 0 and the whole path is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    sources_.push_back(parseScript(text, name, diagnostics_));
    return true;
}

bool Generator::readManifest(const std::string& sourceDir) {
    std::string manifestPath = sourceDir + "/pictures.txt";
    std::string text;
    if (!readText(manifestPath, text)) {
        diagnostics_.error(manifestPath, "cannot read");
        return false;
    }
    for (const Statement& s : parseScript(text, "pictures.txt", diagnostics_)) {
        if (s.command == "read" && s.words.size() == 1) {
            // The result can be ignored here, since a failed read has already been put in
            // diagnostics_, which decides the return value.
            readSource(sourceDir + "/" + s.words[0]);
        } else if (s.command == "archive" && s.words.size() == 1) {
            archiveName_ = s.words[0];
        } else {
            diagnostics_.error(s.where, "unknown manifest line");
        }
    }
    // Colours and glyphs of every source come first, so that pixel art can use a family from a
    // source listed later. Definitions resolve their map colours as they are read and therefore
    // need a second loop.
    for (const auto& source : sources_) {
        colours_.read(source, diagnostics_);
        font_.read(source, diagnostics_);
    }
    for (const auto& source : sources_) definitions_.read(source, colours_, diagnostics_);
    return diagnostics_.ok();
}

bool Generator::build() {
    // These commands were dealt with by readManifest; they are listed so that build passes over
    // them without calling them unknown.
    static const std::set<std::string> definitions = {"family", "palette", "glyph", "def",
                                                      "pixels"};
    // Statements are built in source order, which is why a mask or alpha line can refer only to
    // frames that come before it.
    for (const auto& source : sources_) {
        for (const Statement& s : source) {
            if (s.command == "sprite") {
                buildSprite(s);
            } else if (s.command == "strip") {
                buildStrip(s);
            } else if (s.command == "png") {
                buildPng(s);
            } else if (!definitions.count(s.command)) {
                diagnostics_.error(s.where, "unknown command '" + s.command + "'");
            }
        }
    }
    // Packed last, because the archive takes every sprite built in the loop above.
    if (!archiveName_.empty()) outputs_.emplace_back(archiveName_, archiveBytes());
    return diagnostics_.ok();
}

// Looks in the sprite under construction as well as in the finished ones, so a mask can follow its
// own picture in the same sprite. The result points into a frame vector and may dangle once a
// frame is added, so callers must copy first.
const AniFrame* Generator::findFrame(const std::string& name, int index,
                                     const BuiltSprite& current) const {
    const BuiltSprite* sprite = name == current.name ? &current : nullptr;
    for (const BuiltSprite& built : sprites_) {
        if (built.name == name) sprite = &built;
    }
    if (!sprite || index < 0 || index >= int(sprite->frames.size())) return nullptr;
    return &sprite->frames[size_t(index)];
}

// Turns each body line into at most one frame, in order. Frame numbers count from 0 and are what
// mask and alpha lines refer to; a line refused with an error adds no frame, so those after it
// move down by one. The sprite is stored only after its palette has been found, and dumpFrames
// depends on that.
void Generator::buildSprite(const Statement& s) {
    if (s.words.size() != 1) {
        diagnostics_.error(s.where, "sprite needs one file name");
        return;
    }
    BuiltSprite sprite{s.words[0], s.option("palette", ""), {}};
    const PaletteDefinition* palette = colours_.palette(sprite.palette);
    if (!palette) {
        diagnostics_.error(s.where, "unknown palette '" + sprite.palette + "'");
        return;
    }
    Quantiser quantiser(*palette);
    Interpreter interpreter(colours_, font_, definitions_, diagnostics_);
    for (const Statement& f : s.body) {
        if (f.command == "frame" && f.words.size() == 2) {
            int width = std::atoi(f.words[0].c_str()), height = std::atoi(f.words[1].c_str());
            if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
                diagnostics_.error(f.where, "bad frame size");
                continue;
            }
            QImage image = blankImage(width, height);
            QPainter painter(&image);
            interpreter.run(f.body, painter, frameVariables(width, height));
            // Drawing must be finished before the image is read for quantising.
            painter.end();
            sprite.frames.push_back(quantise(image, quantiser));
        } else if ((f.command == "mask" || f.command == "alpha") && f.words.size() == 2) {
            const AniFrame* source = findFrame(f.words[0], std::atoi(f.words[1].c_str()), sprite);
            if (!source) {
                diagnostics_.error(
                    f.where, "no frame " + f.words[1] + " of " + f.words[0] + " built before");
                continue;
            }
            // A copy, both to leave the source frame as it is and because the push_back below may
            // move the frames it points into.
            AniFrame out = *source;
            if (f.command == "mask") {
                for (std::uint8_t& p : out.indices) {
                    // Every visible pixel becomes index 0, leaving a flat silhouette; transparent
                    // pixels stay, as shrink tells inside from outside by them.
                    if (p != kTransparent) p = 0;
                }
                shrink(out, std::atoi(f.option("shrink", "0").c_str()));
            } else {
                const std::vector<int>& family =
                    palette->familyEntries.count(f.option("family", ""))
                        ? palette->familyEntries.at(f.option("family", ""))
                        : std::vector<int>{};
                // The frame is still added after this error, which keeps the numbers of the
                // following frames right.
                if (family.empty())
                    diagnostics_.error(f.where, "alpha needs a family of the palette");
                std::set<int> glass(family.begin(), family.end());
                // Stored in one byte, so it belongs in 0..255.
                int value = std::atoi(f.option("value", "128").c_str());
                for (std::uint8_t& p : out.indices) {
                    // The bytes now hold opacity in place of palette indices: 0 where the source
                    // is transparent, the given value where its colour belongs to the family, and
                    // 255 elsewhere. Transparency is tested first, before the index is looked up
                    // in the family.
                    p = p == kTransparent ? 0 : glass.count(p) ? std::uint8_t(value) : 255;
                }
            }
            sprite.frames.push_back(std::move(out));
        } else {
            diagnostics_.error(f.where, "a sprite holds frame, mask and alpha lines");
        }
    }
    // An optional check of the source against itself: a frame lost to an error or forgotten shows
    // up as a wrong count.
    if (s.hasOption("frames") &&
        int(sprite.frames.size()) != std::atoi(s.option("frames", "0").c_str())) {
        diagnostics_.error(
            s.where, sprite.name + " has " + std::to_string(sprite.frames.size()) + " frames");
    }
    sprites_.push_back(std::move(sprite));
}

// Lays the glyphs of several pixel art blocks side by side in one frame, without the gaps they
// have in the source. The strip goes straight to outputs_ and not to sprites_, so it is neither
// packed in the archive nor written by dumpFrames.
void Generator::buildStrip(const Statement& s) {
    const PaletteDefinition* palette = colours_.palette(s.option("palette", ""));
    int cell = std::atoi(s.option("cell", "8").c_str());
    int height = std::atoi(s.option("height", "14").c_str());
    int glyphs = std::atoi(s.option("glyphs", "0").c_str());
    if (!palette || s.words.size() != 1 || cell <= 0 || height <= 0 || glyphs <= 0) {
        diagnostics_.error(s.where, "strip needs a name, a palette, cell, height and glyphs");
        return;
    }
    Quantiser quantiser(*palette);
    // Starts out transparent, so only pixels with a colour have to be written.
    AniFrame frame{cell * glyphs, height,
                   std::vector<std::uint8_t>(size_t(cell * glyphs * height), kTransparent)};
    int placed = 0;
    for (const std::string& blockName : splitList(s.option("blocks", ""))) {
        const PixelArt* art = definitions_.pixelArt(blockName);
        // n cells with one column between them are n * (cell + 1) - 1 wide, so adding 1 must give
        // a multiple of cell + 1. With cells of 8, three glyphs take 26 columns, and 27 / 9 = 3.
        if (!art || art->height != height || (art->width + 1) % (cell + 1) != 0) {
            diagnostics_.error(s.where, "glyph block " + blockName + " is missing or not " +
                                            std::to_string(height) + " rows of cells " +
                                            std::to_string(cell) + " wide, one column apart");
            continue;
        }
        // placed runs on from block to block while g starts again in each. Glyphs beyond the
        // requested number are left out without an error; too few are reported after the loop.
        for (int g = 0; g < (art->width + 1) / (cell + 1) && placed < glyphs; ++g, ++placed) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < cell; ++x) {
                    // The source steps by cell + 1 and the target by cell: with cells of 8, glyph
                    // 2 is read from column 18 and, in the first block, written at column 16.
                    const Paint& p = art->pixels[size_t(y * art->width + g * (cell + 1) + x)];
                    if (p.kind != Paint::Colour) continue;
                    frame.indices[size_t(y * frame.width + placed * cell + x)] =
                        quantiser.nearest(p.argb);
                }
            }
        }
    }
    if (placed != glyphs) {
        diagnostics_.error(s.where, "the blocks hold " + std::to_string(placed) + " glyphs, not " +
                                        std::to_string(glyphs));
    }
    outputs_.emplace_back(s.words[0], writeAni({frame}));
}

// Draws like a sprite frame but skips the quantiser, so the picture keeps its full colours and
// partial transparency and needs no palette.
void Generator::buildPng(const Statement& s) {
    if (s.words.size() != 3) {
        diagnostics_.error(s.where, "png needs a name, a width and a height");
        return;
    }
    int width = std::atoi(s.words[1].c_str()), height = std::atoi(s.words[2].c_str());
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        diagnostics_.error(s.where, "bad picture size");
        return;
    }
    QImage image = blankImage(width, height);
    QPainter painter(&image);
    Interpreter interpreter(colours_, font_, definitions_, diagnostics_);
    interpreter.run(s.body, painter, frameVariables(width, height));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converts the premultiplied colours back to plain ARGB before encoding.
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    outputs_.emplace_back(s.words[0], std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Palettes go in first, then sprites, each in the order they were read or built, so the order of
// the sources sets the order in the archive.
std::vector<std::uint8_t> Generator::archiveBytes() const {
    StoredZipWriter zip;
    for (const PaletteDefinition& p : colours_.palettes()) {
        std::array<std::uint32_t, 256> colours = p.colours;
        zip.add(p.name, writePalette(colours));
    }
    for (const BuiltSprite& sprite : sprites_) zip.add(sprite.name, writeAni(sprite.frames));
    return zip.finish();
}

bool Generator::dumpFrames(const std::string& dir) const {
    bool ok = true;
    for (const BuiltSprite& sprite : sprites_) {
        // Not null, since buildSprite stores no sprite without a known palette and palettes are
        // not removed.
        const PaletteDefinition* palette = colours_.palette(sprite.palette);
        for (size_t i = 0; i < sprite.frames.size(); ++i) {
            const AniFrame& f = sprite.frames[i];
            QImage image(f.width, f.height, QImage::Format_ARGB32);
            for (int y = 0; y < f.height; ++y) {
                for (int x = 0; x < f.width; ++x) {
                    std::uint8_t p = f.indices[size_t(y * f.width + x)];
                    // Palette colours have an empty top byte, so full alpha is added here. Index
                    // 253 becomes fully transparent instead of showing its magenta.
                    image.setPixel(x, y,
                                   p == kTransparent ? 0u : 0xFF000000u | palette->colours[p]);
                }
            }
            // The number is the frame's index in the sprite, the same one that mask and alpha
            // lines use.
            std::string path = dir + "/" + sprite.name + "-" + std::to_string(i) + ".png";
            if (!image.save(QString::fromStdString(path), "PNG")) {
                diagnostics_.error(path, "cannot write");
                ok = false;
            }
        }
    }
    return ok;
}

// Each file is written under a temporary name and then renamed, so its final name does not stand
// for a file still being written. The directory must exist already, as opening a stream does not
// create it.
bool Generator::write(const std::string& outDir) const {
    bool ok = true;
    for (const auto& [name, bytes] : outputs_) {
        std::string path = outDir + "/" + name;
        std::string temporary = path + ".part";
        {
            // The inner block ends the stream's life, which flushes and closes the file before it
            // is renamed.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out) ok = false;
        }
        if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
            diagnostics_.error(path, "cannot write");
            ok = false;
        }
    }
    return ok;
}

}  // namespace quenby::pictures
