/*
 * Reduces a drawn picture to palette indices by a nearest-colour search. The constructor collects
 * the permitted palette entries once, nearest scans them and remembers each answer, and quantise
 * asks it for every pixel that is opaque enough. Reusing one Quantiser for several pictures of a
 * palette therefore saves repeated scans.
 */
#include "picture_gen/quantiser.h"

#include <limits>

namespace quenby::pictures {
namespace {

// A weighted RGB distance that follows the eye better than plain RGB.
std::int64_t distance(std::uint32_t a, std::uint32_t b) {
    int r1 = int(a >> 16 & 0xFF), g1 = int(a >> 8 & 0xFF), b1 = int(a & 0xFF);
    int r2 = int(b >> 16 & 0xFF), g2 = int(b >> 8 & 0xFF), b2 = int(b & 0xFF);
    // Red weighs 2 to about 3 as the mean red grows, blue the reverse, green always 4. From black,
    // pure red is 162308 away and pure green 260100.
    std::int64_t rmean = (r1 + r2) / 2;
    std::int64_t dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return ((512 + rmean) * dr * dr >> 8) + 4 * dg * dg + ((767 - rmean) * db * db >> 8);
}

}  // namespace

Quantiser::Quantiser(const PaletteDefinition& palette) : palette_(palette) {
    for (int i = 0; i < 256; ++i) {
        if (palette.usable[size_t(i)] && i != kTransparent)
            candidates_.emplace_back(i, palette.colours[size_t(i)]);
    }
}

std::uint8_t Quantiser::nearest(std::uint32_t rgb) {
    rgb &= 0xFFFFFF;
    auto cached = cache_.find(rgb);
    if (cached != cache_.end()) return cached->second;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    int bestIndex = 0;
    for (const auto& [index, colour] : candidates_) {
        std::int64_t d = distance(rgb, colour);
        // The strict comparison gives a tie to the lowest index, since candidates_ is in ascending
        // order.
        if (d < best) {
            best = d;
            bestIndex = index;
        }
    }
    cache_[rgb] = std::uint8_t(bestIndex);
    return std::uint8_t(bestIndex);
}

AniFrame quantise(const QImage& picture, Quantiser& quantiser) {
    // Unpremultiplied pixels keep their full colour at soft edges; premultiplied ones would match
    // darker entries.
    QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    AniFrame frame;
    frame.width = straight.width();
    frame.height = straight.height();
    frame.indices.resize(size_t(frame.width * frame.height));
    for (int y = 0; y < frame.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < frame.width; ++x) {
            QRgb p = row[x];
            frame.indices[size_t(y * frame.width + x)] =
                qAlpha(p) < 128 ? std::uint8_t(kTransparent) : quantiser.nearest(p & 0xFFFFFF);
        }
    }
    return frame;
}

}  // namespace quenby::pictures
