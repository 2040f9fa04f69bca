#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "picture_gen/colour_book.h"
#include "picture_gen/definitions.h"
#include "picture_gen/script.h"
#include "picture_gen/stroke_font.h"
#include "writers/ani_writer.h"

namespace quenby::pictures {

// One sprite file as built: its name, the palette it is drawn with and its
// frames of palette indices.
struct BuiltSprite {
    std::string name;
    std::string palette;
    std::vector<AniFrame> frames;
};

// Reads the picture sources named by a manifest and builds every output:
// the sprite files and palettes (gathered in a stored ZIP archive), the font
// strip and full-colour PNG pictures.
//
// Manifest lines: "read FILE" (a source, in order) and "archive NAME".
// Top-level source commands besides the definitions (family, palette,
// glyph, def, pixels):
//   sprite NAME palette=PAL [frames=N] ... end, holding
//     frame W H ... end            a drawing ($W, $H, $CX, $CY are set)
//     mask NAME INDEX [shrink=N]   the silhouette of a frame built before
//     alpha NAME INDEX family=F value=V
//                                  an alpha frame: 0 where transparent, V on
//                                  colours of family F, 255 elsewhere
//   strip NAME palette=PAL cell=W height=H glyphs=N blocks=A,B,...
//                                  one frame of N glyph cells cut from pixel
//                                  art blocks whose cells are W+1 apart
//   png NAME W H ... end           a full-colour picture (the window icon)
class Generator {
public:
    explicit Generator(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    bool readManifest(const std::string& sourceDir);
    bool build();
    // Writes the archive, the strips and the PNG pictures into outDir.
    bool write(const std::string& outDir) const;
    // Writes every sprite frame as NAME-FRAME.png in its palette's colours.
    bool dumpFrames(const std::string& dir) const;

    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& outputs() const {
        return outputs_;
    }

private:
    bool readSource(const std::string& path);
    void buildSprite(const Statement& s);
    void buildStrip(const Statement& s);
    void buildPng(const Statement& s);
    const AniFrame* findFrame(const std::string& name, int index, const BuiltSprite& current) const;
    std::vector<std::uint8_t> archiveBytes() const;

    Diagnostics& diagnostics_;
    std::string archiveName_;
    std::deque<std::vector<Statement>> sources_;
    ColourBook colours_;
    StrokeFont font_;
    Definitions definitions_;
    std::vector<BuiltSprite> sprites_;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> outputs_;
};

}  // namespace quenby::pictures
