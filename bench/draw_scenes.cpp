/*
 * Builds the draw workloads from seeded random numbers and measures their mix of pixels. Each
 * workload owns its images, and its draws refer to them by index, so an image's position in the
 * list must not change once a draw names it. The pixels are set first and the masks and runs are
 * built from them afterwards. One generator is passed through all the steps of a scene, so an
 * added, dropped or reordered random call changes everything generated after it.
 */
#include "draw_scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quenby::bench {
namespace {

constexpr int kTileWidth = 105;
constexpr int kTileHeight = 75;

// The blob's mean radius as a share of the half box, and its rim in pixels;
// chosen to give about 60 % opaque, 35 % transparent and 5 % partial pixels.
constexpr double kBlobScale = 0.9;
constexpr double kRimWidth = 1.0;

std::uint32_t randomColour(std::mt19937& rng) {
    return std::uint32_t(rng()) & 0xFFFFFF;
}

std::unique_ptr<Surface> makeTile(std::mt19937& rng) {
    auto tile = std::make_unique<Surface>(kTileWidth, kTileHeight);
    std::uint32_t base = randomColour(rng);
    for (int y = 0; y < kTileHeight; ++y) {
        for (int x = 0; x < kTileWidth; ++x) {
            // The base gives each channel's high four bits and the grain its low four, so the sum
            // can't carry into the next channel: a base channel of 0x37 yields 0x30 to 0x3F.
            std::uint32_t grain = std::uint32_t(rng()) & 0x0F0F0F;
            tile->setPixel(0xFF000000 | ((base & 0xF0F0F0) + grain), x, y);
        }
    }
    tile->buildMasks();
    tile->buildRuns();
    return tile;
}

void addTiles(Workload& workload, std::mt19937& rng) {
    // Tile indices count from here, so the tiles may be added to a workload that already holds
    // images.
    int first = int(workload.images.size());
    for (int i = 0; i < 4; ++i) workload.images.push_back(makeTile(rng));
    for (int row = 0; row < kScreenHeight / kTileHeight; ++row) {
        for (int column = 0; column < kScreenWidth / kTileWidth; ++column) {
            // Each row starts one tile later (0 1 2 3, then 1 2 3 0), so direct neighbours differ.
            workload.draws.push_back(
                {first + (row + column) % 4, column * kTileWidth, row * kTileHeight});
        }
    }
}

}  // namespace

std::unique_ptr<Surface> makeBlobSprite(int width, int height, std::mt19937& rng) {
    auto sprite = std::make_unique<Surface>(width, height);
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    double phase3 = phase(rng), phase5 = phase(rng);
    double cx = width / 2.0, cy = height / 2.0;
    double rx = cx * kBlobScale, ry = cy * kBlobScale;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Measured from the pixel's centre: at width 8, columns 3 and 4 lie at -0.5 and 0.5.
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double u = dx / rx, v = dy / ry;
            // 1 on the unwobbled ellipse; 0 at the middle pixel when both sides are odd, which
            // would make the division below 0/0.
            double rho = std::hypot(u, v);
            double theta = std::atan2(v, u);
            double edge =
                1 + 0.07 * std::sin(3 * theta + phase3) + 0.05 * std::sin(5 * theta + phase5);
            // Distance to the rim in pixels, measured along the ray from the centre.
            double pixelsPerUnit = rho > 0 ? std::hypot(dx, dy) / rho : std::min(rx, ry);
            // Half covered on the rim itself: a pixel 0.25 inside gets 0.75, hence alpha 191, and
            // from 0.5 inside it is opaque.
            double coverage = std::clamp(0.5 + (edge - rho) * pixelsPerUnit / kRimWidth, 0.0, 1.0);
            auto alpha = std::uint32_t(std::lround(coverage * 255));
            sprite->setPixel(alpha << 24 | randomColour(rng), x, y);
        }
    }
    sprite->scanTransparency();
    sprite->buildMasks();
    sprite->buildRuns();
    return sprite;
}

void paintBackground(Surface& screen) {
    // The fixed seed repeats the same background, but every call builds the tiles anew.
    std::mt19937 rng(7);
    Workload tiles;
    addTiles(tiles, rng);
    for (const Placement& p : tiles.draws) screen.draw(*tiles.images[p.image], p.x, p.y);
}

Workload playFrame() {
    Workload workload{"play frame", {}, {}};
    std::mt19937 rng(1);
    addTiles(workload, rng);
    std::uniform_int_distribution<int> width(8, 90), height(8, 50);
    constexpr int kSprites = 40;
    for (int i = 0; i < kSprites; ++i) {
        int w = width(rng), h = height(rng);
        workload.images.push_back(makeBlobSprite(w, h, rng));
        int x = std::uniform_int_distribution<int>(0, kScreenWidth - w)(rng);
        int y = std::uniform_int_distribution<int>(0, kScreenHeight - h)(rng);
        // Four sprites stand across an edge: entering right, leaving left,
        // cut at the top and at the bottom.
        if (i == 0) x = kScreenWidth - w / 2;
        // For a width of 50 this is -16, which leaves 34 columns visible.
        if (i == 1) x = -w / 3;
        if (i == 2) y = -h / 2;
        if (i == 3) y = kScreenHeight - h / 3;
        workload.draws.push_back({int(workload.images.size()) - 1, x, y});
    }
    return workload;
}

Workload halfAlphaPicture() {
    Workload workload{"picture 0x80", {}, {}};
    std::mt19937 rng(2);
    auto picture = std::make_unique<Surface>(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x)
            picture->setPixel(0x80000000 | randomColour(rng), x, y);
    }
    picture->scanTransparency();
    picture->buildMasks();
    picture->buildRuns();
    workload.images.push_back(std::move(picture));
    workload.draws.push_back({0, 0, 0});
    return workload;
}

Workload spriteThousandTimes() {
    Workload workload{"sprite x1000", {}, {}};
    std::mt19937 rng(3);
    constexpr int kWidth = 90, kHeight = 50;
    workload.images.push_back(makeBlobSprite(kWidth, kHeight, rng));
    // Both bounds are inclusive: the largest x, 330, puts the right side exactly at 420.
    std::uniform_int_distribution<int> x(0, kScreenWidth - kWidth), y(0, kScreenHeight - kHeight);
    // Braces evaluate left to right, so x is always drawn before y.
    for (int i = 0; i < 1000; ++i) workload.draws.push_back({0, x(rng), y(rng)});
    return workload;
}

PixelMix mixOf(const Workload& workload) {
    double opaque = 0, transparent = 0, partial = 0;
    for (const Placement& p : workload.draws) {
        const Surface& s = *workload.images[p.image];
        // Leaves opaque images out of the shares; the others count in full, even where the
        // screen's edge cuts them.
        if (!s.hasTransparency) continue;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                std::uint32_t a = s.pixel(x, y) >> 24;
                if (a == 0xFF) {
                    ++opaque;
                } else if (a == 0) {
                    ++transparent;
                } else {
                    ++partial;
                }
            }
        }
    }
    // With nothing counted the divisor is 1 and all shares are 0.
    double total = std::max(opaque + transparent + partial, 1.0);
    return {opaque / total, transparent / total, partial / total};
}

}  // namespace quenby::bench
