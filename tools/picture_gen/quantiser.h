#pragma once

#include <QImage>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "picture_gen/colour_book.h"
#include "writers/ani_writer.h"

namespace quenby::pictures {

// Maps colours to the nearest usable entry of one palette (never 253).
class Quantiser {
public:
    explicit Quantiser(const PaletteDefinition& palette);

    std::uint8_t nearest(std::uint32_t rgb);
    const PaletteDefinition& palette() const { return palette_; }

private:
    const PaletteDefinition& palette_;
    std::vector<std::pair<int, std::uint32_t>> candidates_;
    std::unordered_map<std::uint32_t, std::uint8_t> cache_;
};

// Converts a drawn picture to palette indices: pixels less than half
// covered become the transparent index, the others the nearest colour.
AniFrame quantise(const QImage& picture, Quantiser& quantiser);

}  // namespace quenby::pictures
