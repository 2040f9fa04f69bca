#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "picture_gen/script.h"

namespace quenby::pictures {

// The palette index that is transparent in every sprite, and its colour.
constexpr int kTransparent = 253;
constexpr std::uint32_t kMagenta = 0xFF00FF;

// A paint of the drawing sources: nothing, erasing to transparent, or an
// 0xAARRGGBB colour.
struct Paint {
    enum Kind { None, Clear, Colour };
    Kind kind = None;
    std::uint32_t argb = 0;
};

// One palette file: 256 colours 0x00RRGGBB, the entries a picture may be
// quantised to, and where each colour family landed.
struct PaletteDefinition {
    std::string name;
    std::array<std::uint32_t, 256> colours{};
    std::array<bool, 256> usable{};
    std::map<std::string, std::vector<int>> familyEntries;
};

// The named colour families ("family skin #5c3018 #b8704a ...", keys from
// dark to light) and the palettes built from them ("palette game.pal" with
// "use FAMILY STEPS" lines, each key interval split into STEPS entries, and
// "entry INDEX COLOUR" for fixed entries). Entry 253 is always magenta and
// never chosen for a visible pixel.
class ColourBook {
public:
    void read(const std::vector<Statement>& statements, Diagnostics& diagnostics);

    // "#rrggbb", "#aarrggbb" is not accepted; "FAMILY.K" (K may be
    // fractional: between keys), "mix(A,B,T)", any of them followed by
    // "@ALPHA" (0..1); "none" and "clear".
    std::optional<Paint> parse(const std::string& text) const;

    const PaletteDefinition* palette(const std::string& name) const;
    const std::vector<PaletteDefinition>& palettes() const { return palettes_; }

private:
    std::optional<std::uint32_t> parseRgb(const std::string& text) const;
    void readPalette(const Statement& block, Diagnostics& diagnostics);

    std::map<std::string, std::vector<std::uint32_t>> families_;
    std::vector<PaletteDefinition> palettes_;
};

// 0x00RRGGBB between a and b at t (0..1).
std::uint32_t mixRgb(std::uint32_t a, std::uint32_t b, double t);

}  // namespace quenby::pictures
