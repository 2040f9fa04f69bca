#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace quenby::bench {

constexpr int kScreenWidth = 420;
constexpr int kScreenHeight = 300;

// One draw of a workload: image number `image` at (x, y).
struct Placement {
    int image;
    int x;
    int y;
};

// The images of a workload, every one with masks and run list built, and the
// draws of one frame in order.
struct Workload {
    std::string name;
    std::vector<std::unique_ptr<Surface>> images;
    std::vector<Placement> draws;
};

// The share of opaque, transparent and partly transparent pixels.
struct PixelMix {
    double opaque = 0;
    double transparent = 0;
    double partial = 0;
};

// A sprite of realistic shape: an opaque wobbly blob on a transparent
// ground with an anti-aliased rim about one pixel wide.
std::unique_ptr<Surface> makeBlobSprite(int width, int height, std::mt19937& rng);

// The opaque 105 × 75 tiles that cover the screen, four by four.
void paintBackground(Surface& screen);

// A typical play frame: the tiled background, then 40 sprites from 8 × 8 to
// 90 × 50, a few of them cut by the screen's edges.
Workload playFrame();
// One 420 × 300 picture with alpha 0x80 everywhere.
Workload halfAlphaPicture();
// One 90 × 50 sprite drawn 1000 times, always whole.
Workload spriteThousandTimes();

// The pixel mix of every sprite drawn by the workload, counted per draw.
PixelMix mixOf(const Workload& workload);

}  // namespace quenby::bench
