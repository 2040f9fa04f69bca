/*
 * Checks drawing on a Surface, a picture of 0xAARRGGBB pixels, and the data derived from those
 * pixels. draw clips the source against the target, copies it unchanged when hasTransparency is
 * false, and otherwise blends by alpha, with or without a run list. The flag, the run list and the
 * masks come from scanTransparency, buildRuns and buildMasks, so the tests write the pixels first
 * and call these afterwards, or set the flag by hand.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "gfx/surface.h"

namespace quenby {
namespace {

std::unique_ptr<Surface> filled(int w, int h, std::uint32_t value) {
    auto s = std::make_unique<Surface>(w, h);
    s->fill(value);
    return s;
}

// A source whose pixel (x, y) encodes its own coordinates, fully opaque.
std::unique_ptr<Surface> coordinateSource(int w, int h) {
    auto s = std::make_unique<Surface>(w, h);
    // y has the low byte to itself, so the colours stay distinct for sources of up to 256 rows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->setPixel(0xFF000000u | std::uint32_t(x << 8 | y), x, y);
    return s;
}

TEST(SurfaceTest, ConstructionAndResize) {
    Surface s;
    EXPECT_EQ(s.width(), 16);
    EXPECT_EQ(s.height(), 16);
    EXPECT_EQ(s.anchorX, 8);
    EXPECT_EQ(s.pixel(3, 3), 0u);
    Surface odd(7, 5);
    // The anchor is half the size rounded down, 7 / 2 and 5 / 2, while the box edges name the last
    // column and row, 6 and 4, not one past them.
    EXPECT_EQ(odd.anchorX, 3);
    EXPECT_EQ(odd.anchorY, 2);
    EXPECT_EQ(odd.boxRight, 6);
    EXPECT_EQ(odd.boxBottom, 4);
    odd.buildMasks();
    odd.buildRuns();
    odd.hasTransparency = true;
    // Masks, runs and flag describe the old pixels, so a resize has to drop all three, even the
    // flag that was set by hand.
    odd.resize(0, 0);
    EXPECT_FALSE(odd.hasMasks());
    EXPECT_FALSE(odd.hasRuns());
    EXPECT_FALSE(odd.hasTransparency);
    auto dst = filled(4, 4, 0xFF123456);
    dst->draw(odd, 0, 0);  // an empty surface draws nothing
    EXPECT_EQ(dst->pixel(0, 0), 0xFF123456u);
}

// Flag 4 marks a cut on the left, 8 one at the top, 1 and 2 those at the right and bottom, and -1
// that nothing is to be drawn. The offsets belong to source column 0 of the first visible row, so
// srcX0 is still to be added to both: at (-3, -2) the source starts at 2 * 10 + 3 = 23 and the
// target at -3 + 3 = 0.
TEST(SurfaceTest, ClipTable) {
    struct Case {
        int x, y;
        int flags, srcX0, srcX1, srcY0, srcY1, srcOffset, dstOffset;
    };
    // A 10 × 10 source into a 20 × 15 destination.
    const Case cases[] = {
        {0, 0, 0, 0, 10, 0, 10, 0, 0},
        {-10, 0, 4, 10, 10, 0, 10, 0, -10},  // x + w == 0: empty span, not rejected
        {-11, 0, -1, 0, 0, 0, 0, 0, 0},
        {20, 0, -1, 0, 0, 0, 0, 0, 0},
        {0, -11, -1, 0, 0, 0, 0, 0, 0},
        {0, 15, -1, 0, 0, 0, 0, 0, 0},
        {-3, -2, 4 | 8, 3, 10, 2, 10, 20, -3},
        {15, 8, 1 | 2, 0, 5, 0, 7, 0, 15 + 8 * 20},
        {5, -4, 8, 0, 10, 4, 10, 40, 5},
    };
    Surface dst(20, 15);
    Surface src(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at (" << c.x << ", " << c.y << ")");
        ClipResult r = dst.clip(src, c.x, c.y);
        EXPECT_EQ(r.flags, c.flags);
        // For a rejected position the other fields have no meaning and are not compared.
        if (c.flags == -1) continue;
        EXPECT_EQ(std::tie(r.srcX0, r.srcX1, r.srcY0, r.srcY1),
                  std::tie(c.srcX0, c.srcX1, c.srcY0, c.srcY1));
        EXPECT_EQ(r.srcOffset, c.srcOffset);
        EXPECT_EQ(r.dstOffset, c.dstOffset);
    }
}

TEST(SurfaceTest, DrawAtNegativeOffsetCopiesFromCutEdge) {
    auto src = coordinateSource(10, 10);
    auto dst = filled(20, 20, 0xFF0000FF);
    // Source columns 3 to 9 land on 0 to 6 and rows 2 to 9 on 0 to 7, so column 7 and row 8 are
    // the first ones left alone.
    dst->draw(*src, -3, -2);
    EXPECT_EQ(dst->pixel(0, 0), src->pixel(3, 2));
    EXPECT_EQ(dst->pixel(6, 7), src->pixel(9, 9));
    EXPECT_EQ(dst->pixel(7, 0), 0xFF0000FFu);
    EXPECT_EQ(dst->pixel(0, 8), 0xFF0000FFu);

    auto untouched = filled(20, 20, 0xFF0000FF);
    // clip does not reject this position but returns an empty span, so the drawing loops have to
    // cope with srcX0 == srcX1.
    untouched->draw(*src, -10, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(untouched->pixel(x, y), 0xFF0000FFu);
}

TEST(SurfaceTest, BlendRuleTable) {
    struct Case {
        std::uint32_t dst, src, expected;
    };
    // The results fit a weighted sum divided by 256 and rounded down: 0xFF * 0xFE / 256 is just
    // over 253, which gives 0xFD, and 0xFF * 0x80 / 256 is 127.5, which gives 0x7F.
    const Case cases[] = {
        {0xFFFFFFFF, 0x80FF0000, 0xFFFF7F7F},  // red at half over white
        {0x00000000, 0x00FFFFFF, 0x00000000},  // alpha 0 leaves even a transparent pixel
        {0x12345678, 0xFFABCDEF, 0xFFABCDEF},  // alpha 0xFF overwrites, alpha included
        {0x00102030, 0x01FFFFFF, 0xFF102030},  // any blend leaves the pixel opaque
        {0xFF000000, 0xFEFFFFFF, 0xFFFDFDFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.dst << " under " << c.src);
        auto src = filled(3, 2, c.src);
        src->hasTransparency = true;
        // The pass without runs has to come first, because src keeps its list once buildRuns has
        // been called.
        for (bool withRuns : {false, true}) {
            if (withRuns) src->buildRuns();
            auto dst = filled(3, 2, c.dst);
            dst->draw(*src, 0, 0);
            EXPECT_EQ(dst->pixel(2, 1), c.expected);
        }
    }
}

TEST(SurfaceTest, OpaqueSourceCopiesAlphaUnchanged) {
    auto src = filled(2, 2, 0x7F00FF00);
    // draw goes by the flag and not by the pixels, so even these half-transparent ones are copied
    // without blending.
    ASSERT_FALSE(src->hasTransparency);  // never scanned: the plain copy path
    auto dst = filled(4, 4, 0);
    dst->draw(*src, 1, 1);
    EXPECT_EQ(dst->pixel(1, 1), 0x7F00FF00u);
    EXPECT_EQ(dst->pixel(0, 0), 0u);
}

TEST(SurfaceTest, RunListDrawSkipsCutBottomRows) {
    auto src = std::make_unique<Surface>(4, 3);
    const std::uint32_t row[4] = {0xFF0000FF, 0x00000000, 0x80FFFFFF, 0xFF00FF00};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) src->setPixel(row[x], x, y);
    src->buildRuns();
    ASSERT_TRUE(src->hasTransparency);
    // Two rows for a source of three. Left, right and top are not cut, so drawing can start at the
    // first run and has to stop after the second row.
    auto dst = filled(4, 2, 0xFF000000);
    dst->draw(*src, 0, 0);  // only the bottom is cut: the run-list path
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dst->pixel(0, y), 0xFF0000FFu);
        EXPECT_EQ(dst->pixel(1, y), 0xFF000000u);
        EXPECT_EQ(dst->pixel(2, y), 0xFF7F7F7Fu);
        EXPECT_EQ(dst->pixel(3, y), 0xFF00FF00u);
    }
}

TEST(SurfaceTest, BuildRunsKindsAndFlag) {
    Surface s(5, 2);
    const std::uint32_t pixels[10] = {0xFF000000, 0xFF000000, 0,          0x10000000, 0x10000000,
                                      0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    for (int i = 0; i < 10; ++i) s.setPixel(pixels[i], i % 5, i / 5);
    s.buildRuns();
    // Kind 0 is opaque, 1 fully transparent and 2 blended, judged by alpha alone: 0x10000000 is
    // blended though its colour is black. Runs follow the pixels row by row.
    const RunList expected = {{0, 2}, {1, 1}, {2, 2}, {0, 5}};
    ASSERT_EQ(s.runs->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*s.runs)[i].kind, expected[i].kind) << i;
        EXPECT_EQ((*s.runs)[i].length, expected[i].length) << i;
    }
    EXPECT_TRUE(s.hasTransparency);
}

TEST(SurfaceTest, FadeThenBuildRunsMakesEverythingBlended) {
    auto s = filled(6, 3, 0xFF336699);
    s->buildRuns();
    EXPECT_FALSE(s->hasTransparency);
    // Subtracts from alpha and leaves the colour alone: 0xFF - 128 = 0x7F. The kind of a run
    // depends on alpha, so the list is built again after this.
    s->fadeAlpha(128);
    EXPECT_EQ(s->pixel(5, 2), 0x7F336699u);
    s->buildRuns();
    EXPECT_TRUE(s->hasTransparency);
    for (const PixelRun& run : *s->runs) EXPECT_EQ(run.kind, kRunBlended);
    s->fadeAlpha(0x1FF);  // taken as 0xFF: stops at 0
    EXPECT_EQ(s->pixel(0, 0), 0x00336699u);
}

// Mask k shows the picture from column k on: bit n of byte b stands for pixel k + 8b + n, and
// pixels beyond the right edge read as 0. Pixel 8 is therefore bit 0 of byte 1 in mask 0, and bit
// 8 - 3 = 5 of byte 0 in mask 3.
TEST(SurfaceTest, MasksOfNinePixelWideImage) {
    Surface s(9, 2);
    for (int x = 0; x < 9; ++x) s.setPixel(0xFF000000, x, 0);
    s.setPixel(0x41000000, 8, 1);  // alpha 0x41 is solid
    s.setPixel(0x40000000, 0, 1);  // alpha 0x40 is not
    s.buildMasks();
    ASSERT_TRUE(s.hasMasks());
    EXPECT_EQ(s.mask(0).width(), 2);
    EXPECT_EQ(s.mask(0).get(0, 0), 0xFF);
    EXPECT_EQ(s.mask(0).get(1, 0), 0x01);  // pixel 8 in bit 0
    EXPECT_EQ(s.mask(1).get(0, 0), 0xFF);  // pixels 1-8
    EXPECT_EQ(s.mask(1).get(1, 0), 0x00);
    EXPECT_EQ(s.mask(7).get(0, 0), 0x03);  // pixels 7 and 8
    EXPECT_EQ(s.mask(0).get(0, 1), 0x00);
    EXPECT_EQ(s.mask(0).get(1, 1), 0x01);
    EXPECT_EQ(s.mask(3).get(0, 1), 0x20);  // pixel 8 seen from column 3 is bit 5
}

// A clockwise turn: pixel (x, y) goes to (height - 1 - y, x). In the 3 x 3 square (2, 0) goes to
// (2, 2). The 4 x 2 picture is only two columns wide once turned, so column 3 receives no source
// pixel.
TEST(SurfaceTest, Rotate90) {
    auto square = coordinateSource(3, 3);
    std::uint32_t topLeft = square->pixel(0, 0), topRight = square->pixel(2, 0);
    square->rotate90();
    EXPECT_EQ(square->pixel(2, 0), topLeft);
    EXPECT_EQ(square->pixel(2, 2), topRight);

    auto wide = coordinateSource(4, 2);
    wide->rotate90();
    EXPECT_EQ(wide->pixel(1, 0), 0xFF000000u | (0 << 8 | 0));  // (0,0) goes to column 1, row 0
    EXPECT_EQ(wide->pixel(0, 1), 0xFF000000u | (1 << 8 | 1));  // (1,1) to column 0, row 1
    EXPECT_EQ(wide->pixel(3, 0), 0x000000FDu);                 // uncovered cells
}

TEST(SurfaceTest, CloneCopiesEverythingAndMasksTransfer) {
    auto s = coordinateSource(9, 4);
    s->setPixel(0, 2, 2);
    // Differs from the 4 that a width of 9 gives by default, so a clone that worked out its anchor
    // afresh would be caught.
    s->anchorX = 1;
    s->boxTop = 2;
    s->buildMasks();
    s->buildRuns();
    auto c = s->clone();
    EXPECT_EQ(c->pixel(8, 3), s->pixel(8, 3));
    EXPECT_EQ(c->anchorX, 1);
    EXPECT_EQ(c->boxTop, 2);
    EXPECT_TRUE(c->hasTransparency);
    ASSERT_TRUE(c->hasMasks());
    EXPECT_EQ(c->mask(2).get(0, 2), s->mask(2).get(0, 2));
    EXPECT_EQ(c->runs->size(), s->runs->size());

    auto blank = std::make_unique<Surface>(9, 4);
    blank->buildMasks();
    // All pixels of blank are clear, so its own masks are empty and any set bit found below must
    // come from s. Both surfaces have the same size, so the masks match byte for byte.
    blank->copyMasksFrom(*s);
    for (int k = 0; k < Surface::kMaskCount; ++k)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(blank->mask(k).get(1, y), s->mask(k).get(1, y));
}

TEST(SurfaceTest, ScanTransparency) {
    auto s = filled(3, 3, 0xFFFFFFFF);
    s->scanTransparency();
    EXPECT_FALSE(s->hasTransparency);
    // One pixel just below full alpha, the last one scanned, is enough to set the flag.
    s->setPixel(0xFEFFFFFF, 2, 2);
    s->scanTransparency();
    EXPECT_TRUE(s->hasTransparency);
    s->resize(0, 0);
    // resize has already cleared the flag; this call shows that a scan over no pixels leaves it
    // false.
    s->scanTransparency();
    EXPECT_FALSE(s->hasTransparency);
}

}  // namespace
}  // namespace quenby
