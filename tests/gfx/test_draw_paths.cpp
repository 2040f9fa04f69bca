// Every implementation of blendSpan and of draw (scalar, SSE2, AVX2) checked
// against the blend rule written out pixel by pixel, on random inputs; every
// implementation of scaleWhole against its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "gfx/blend.h"
#include "gfx/scale.h"
#include "gfx/surface.h"

namespace quenby {

// Names the path in the messages of failed checks.
static void PrintTo(BlendPath path, std::ostream* out) {
    *out << blendPathName(path);
}

namespace {

// The blend rule, channel by channel.
std::uint32_t ruleBlend(std::uint32_t d, std::uint32_t s) {
    std::uint32_t a = s >> 24;
    // Both ends are handled apart because the formula below would not give them exactly: at 0xFF
    // the destination would still weigh 1/256, and at 0 the result would get alpha 0xFF in place
    // of the destination's own.
    if (a == 0xFF) return s;
    if (a == 0) return d;
    std::uint32_t out = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        // The weights add up to 256 and the shift rounds down. With a = 128, dc = 200 and sc = 100
        // this is (25600 + 12800) >> 8 = 150.
        out |= ((dc * (256 - a) + sc * a) >> 8) << shift;
    }
    return out;
}

// A destination held apart from any Surface, drawn into by the rule: the
// clipped source is copied when it has no transparency, else blended.
struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;

    void drawByRule(const Surface& src, int x, int y) {
        for (int sy = 0; sy < src.height(); ++sy) {
            for (int sx = 0; sx < src.width(); ++sx) {
                int dx = x + sx, dy = y + sy;
                // Clipping is tested for each pixel, so this reference has no clipped-rectangle
                // arithmetic that could share a mistake with draw.
                if (dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
                std::uint32_t& d = pixels[size_t(dy) * width + dx];
                // A plain copy takes the source's alpha bits along, even where they are 0 or
                // partial.
                d = src.hasTransparency ? ruleBlend(d, src.pixel(sx, sy)) : src.pixel(sx, sy);
            }
        }
    }
};

// An alpha with the three kinds about equally often, the mid values spread.
std::uint32_t randomAlpha(std::mt19937& rng) {
    switch (rng() % 3) {
        case 0:
            return 0;
        case 1:
            return 0xFF;
        default:
            // The result lies in 1 to 254, so this case never repeats the two above.
            return 1 + rng() % 254;
    }
}

std::uint32_t randomPixel(std::mt19937& rng) {
    return randomAlpha(rng) << 24 | (std::uint32_t(rng()) & 0xFFFFFF);
}

enum class Shape { RandomAlpha, Blob };

// A source with per-pixel random alpha, or an opaque ellipse on a
// transparent ground with an anti-aliased rim of partial alpha.
std::unique_ptr<Surface> makeSource(int w, int h, Shape shape, std::mt19937& rng) {
    auto s = std::make_unique<Surface>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t colour = std::uint32_t(rng()) & 0xFFFFFF;
            std::uint32_t alpha = randomAlpha(rng);
            if (shape == Shape::Blob) {
                // The pixel centre is scaled so that the edges of the surface lie at -1 and 1.
                double u = (x + 0.5 - w / 2.0) / (w / 2.0), v = (y + 0.5 - h / 2.0) / (h / 2.0);
                // This is roughly the distance to the rim in pixels, positive inside the ellipse,
                // whose radius is 0.9 of the half size. Adding 0.5 and clamping makes a ramp about
                // one pixel wide. In an 8 x 8 source, pixel (4, 4) gives 2.89 and alpha 255, (0,
                // 0) gives -1.35 and alpha 0, and (0, 4) gives 0.064 and alpha 144.
                double inside = (0.9 - std::hypot(u, v)) * std::min(w, h) / 2.0;
                alpha = std::uint32_t(std::lround(std::clamp(0.5 + inside, 0.0, 1.0) * 255));
            }
            s->setPixel(alpha << 24 | colour, x, y);
        }
    }
    return s;
}

// Runs every test once per path this processor has.
class DrawPathTest : public ::testing::TestWithParam<BlendPath> {
protected:
    void SetUp() override {
        // The path is shared by the whole process and TearDown runs even after a skip, so the old
        // value has to be stored before anything here can leave early.
        previous_ = blendPath();
        if (!blendPathSupported(GetParam())) GTEST_SKIP() << "the processor lacks this path";
        ASSERT_TRUE(setBlendPath(GetParam()));
        ASSERT_EQ(blendPath(), GetParam());
    }
    void TearDown() override { setBlendPath(previous_); }

    // The seed is fixed and each test gets a new fixture, so a test starts from the same random
    // sequence on every path and in every run.
    std::mt19937 rng{20240611};

private:
    BlendPath previous_ = BlendPath::Scalar;
};

TEST_P(DrawPathTest, BlendSpanAtEveryLengthAndAlignment) {
    // The guard is larger than any shift used below, so pixels are left over behind the span. At
    // length 70 and shift 7 the buffer has 86 pixels and the span covers 7 to 76. Comparing whole
    // buffers then also catches writes outside the span.
    constexpr int kGuard = 8;
    for (int length = 0; length <= 70; ++length) {
        // Eight shifts of one 4-byte pixel step through all pixel positions within a 32-byte AVX2
        // register.
        for (int dstShift = 0; dstShift < 8; ++dstShift) {
            for (int srcShift : {0, 1, 3, 6}) {
                std::vector<std::uint32_t> src(size_t(length + 2 * kGuard));
                std::vector<std::uint32_t> dst(src.size());
                for (std::uint32_t& p : src) p = randomPixel(rng);
                for (std::uint32_t& p : dst) p = std::uint32_t(rng());
                std::vector<std::uint32_t> expected = dst;
                for (int i = 0; i < length; ++i) {
                    expected[dstShift + i] = ruleBlend(dst[dstShift + i], src[srcShift + i]);
                }
                blendSpan(dst.data() + dstShift, src.data() + srcShift, length);
                ASSERT_EQ(dst, expected) << "length " << length << ", destination shifted by "
                                         << dstShift << ", source by " << srcShift;
            }
        }
    }
}

// Every alpha with every pair of channel values, each channel of a pixel
// holding a different value so that a lane mix-up shows.
TEST_P(DrawPathTest, BlendSpanIsExactForEveryAlphaAndChannelPair) {
    std::vector<std::uint32_t> dst(256), src(256), expected(256);
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t value = 0; value < 256; ++value) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                // As i runs from 0 to 255, each of the three colour channels takes all 256 values
                // in a different order; i = 16 gives 0x10, 0xEF and 0xB5. The source channels do
                // the same over value, so each channel meets all 65536 pairs for each alpha. The
                // destination alpha is random because it must not affect a blended colour.
                dst[i] =
                    (std::uint32_t(rng()) & 0xFF000000) | i << 16 | (255 - i) << 8 | (i ^ 0xA5);
                src[i] = a << 24 | value << 16 | (value ^ 0x3C) << 8 | (255 - value);
                expected[i] = ruleBlend(dst[i], src[i]);
            }
            blendSpan(dst.data(), src.data(), 256);
            ASSERT_EQ(dst, expected) << "alpha " << a << ", source value " << value;
        }
    }
}

// Places that cut the source of w × h on every side of a W × H destination,
// in the corners, just inside and just outside, including x + w == 0.
std::vector<int> placesAlong(int w, int W) {
    // For w = 8 and W = 100, -8 is just outside on the left and -7 shows one column. On the right,
    // 92 is the last full fit, 93 loses one column, 99 shows one and 100 shows none.
    return {-w - 1, -w,        -w + 1, -w / 2,    -1,    0, 1,
            W / 3,  W - w - 1, W - w,  W - w + 1, W - 1, W, W + 1};
}

TEST_P(DrawPathTest, DrawMatchesTheRuleEverywhere) {
    constexpr int kWidth = 100, kHeight = 60;
    struct Size {
        int w, h;
    };
    // The last two sizes have no pixels, so the destination must come through unchanged.
    const Size sizes[] = {{1, 1}, {3, 2}, {8, 8}, {13, 7}, {37, 20}, {90, 50}, {0, 4}, {5, 0}};
    for (Shape shape : {Shape::RandomAlpha, Shape::Blob}) {
        for (Size size : sizes) {
            auto src = makeSource(size.w, size.h, shape, rng);
            // The order matters: runs stay on the source once built, so the pass without them has
            // to come first.
            for (bool withRuns : {false, true}) {
                if (withRuns) src->buildRuns();
                for (bool transparency : {true, false}) {
                    // With the flag false the expected picture is a plain copy, also when a run
                    // list is present.
                    src->hasTransparency = transparency;
                    Surface dst(kWidth, kHeight);
                    for (const int x : placesAlong(size.w, kWidth)) {
                        for (const int y : placesAlong(size.h, kHeight)) {
                            // New random content for each place keeps the result of an earlier
                            // draw from hiding a missing write.
                            for (int i = 0; i < dst.pixels.count(); ++i)
                                dst.pixels.data()[i] = std::uint32_t(rng());
                            Picture expected{kWidth, kHeight, {}};
                            expected.pixels.assign(dst.pixels.data(),
                                                   dst.pixels.data() + dst.pixels.count());
                            expected.drawByRule(*src, x, y);
                            dst.draw(*src, x, y);
                            std::vector<std::uint32_t> got(dst.pixels.data(),
                                                           dst.pixels.data() + dst.pixels.count());
                            ASSERT_EQ(got, expected.pixels)
                                << size.w << " x " << size.h
                                << (shape == Shape::Blob ? " blob" : " random alpha") << " at ("
                                << x << ", " << y << ")"
                                << (withRuns ? " with runs" : " without runs")
                                << (transparency ? "" : ", hasTransparency false");
                        }
                    }
                }
            }
        }
    }
}

// The run list decides what draw does, even when the pixels changed after
// it was built: kind 0 copies whatever alpha the pixel now has, kind 1
// skips, kind 2 blends.
TEST_P(DrawPathTest, DrawFollowsTheRunListNotTheChangedPixels) {
    constexpr int kWidth = 48, kHeight = 30;
    for (int w : {5, 9, 20, 33}) {
        auto src = makeSource(w, 12, Shape::RandomAlpha, rng);
        src->buildRuns();
        src->hasTransparency = true;
        // The runs are taken from the old pixels, and the next line replaces those pixels. A draw
        // that looked at alpha in place of the run kind would then give a different picture.
        const RunList runs = *src->runs;
        for (int i = 0; i < src->pixels.count(); ++i) src->pixels.data()[i] = randomPixel(rng);
        // The source has 12 rows: at 18 it just fits above the bottom edge, and at 26 only 4 rows
        // are visible.
        for (int y : {0, 5, kHeight - 12, kHeight - 4}) {
            Surface dst(kWidth, kHeight);
            for (int i = 0; i < dst.pixels.count(); ++i)
                dst.pixels.data()[i] = std::uint32_t(rng());
            std::vector<std::uint32_t> expected(dst.pixels.data(),
                                                dst.pixels.data() + dst.pixels.count());
            // One column stays free on the right, so no run is cut sideways and whole runs can be
            // replayed below.
            const int x = kWidth - w - 1;
            // The index runs on from row to row, because the list holds the runs of all rows one
            // after another. Starting at 0 is right only while y is not negative; rows cut at the
            // top would need their runs passed over first.
            size_t next = 0;
            for (int row = 0; row < src->height() && y + row < kHeight; ++row) {
                // The step adds the length of the run just handled and then moves to the next. In
                // a row of width 5 with runs of 3 and 2, column goes 0, 3, 5 and the row ends.
                for (int column = 0; column < w; column += runs[next++].length) {
                    for (int k = 0; k < runs[next].length; ++k) {
                        std::uint32_t s = src->pixel(column + k, row);
                        std::uint32_t& d = expected[size_t(y + row) * kWidth + x + column + k];
                        if (runs[next].kind == kRunOpaque) d = s;
                        if (runs[next].kind == kRunBlended) d = ruleBlend(d, s);
                    }
                }
            }
            dst.draw(*src, x, y);
            std::vector<std::uint32_t> got(dst.pixels.data(),
                                           dst.pixels.data() + dst.pixels.count());
            ASSERT_EQ(got, expected) << "width " << w << " at y " << y;
        }
    }
}

TEST(ScaleWhole, TheReferenceRepeatsEachPixelAsABlock) {
    const std::vector<std::uint32_t> src{1, 2, 3, 4, 5, 6};  // 3 x 2
    std::vector<std::uint32_t> dst(6 * 4, 0);
    // The numbers are destination stride, source stride, width, height and factor. Three pixels
    // doubled fill the stride of 6 exactly, and two rows become four.
    ASSERT_TRUE(scaleWholeScalar(dst.data(), 6, src.data(), 3, 3, 2, 2));
    EXPECT_EQ(dst, (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3,  //
                                               1, 1, 2, 2, 3, 3,  //
                                               4, 4, 5, 5, 6, 6,  //
                                               4, 4, 5, 5, 6, 6}));
}

TEST_P(DrawPathTest, ScaleWholeRefusesBadSizesAndWritesNothing) {
    struct Case {
        const char* name;
        int dstStride, srcStride, width, height, factor;
    };
    // Each case breaks one condition. A width of 4 at factor 2 needs a destination stride of 8 and
    // a source stride of 4, so 7 and 3 are one too short.
    const Case cases[] = {
        {"factor 0", 8, 4, 4, 2, 0},
        {"negative factor", 8, 4, 4, 2, -2},
        {"no width", 8, 4, 0, 2, 2},
        {"no height", 8, 4, 4, 0, 2},
        {"short source stride", 8, 3, 4, 2, 2},
        {"short destination stride", 7, 4, 4, 2, 2},
    };
    const std::vector<std::uint32_t> src(8, 0xFF123456);
    for (const Case& c : cases) {
        // A full 8 x 4 result would take 32 pixels, so the buffer of 64 also shows writes beyond
        // it.
        std::vector<std::uint32_t> dst(64, 7);
        EXPECT_FALSE(scaleWhole(dst.data(), c.dstStride, src.data(), c.srcStride, c.width, c.height,
                                c.factor))
            << c.name;
        EXPECT_FALSE(scaleWholeScalar(dst.data(), c.dstStride, src.data(), c.srcStride, c.width,
                                      c.height, c.factor))
            << c.name;
        EXPECT_EQ(dst, std::vector<std::uint32_t>(64, 7)) << c.name;
    }
}

// Widths around the vector blocks, factors of every full screen and past
// the fixed-lane ones, rows with padding that must stay untouched.
TEST_P(DrawPathTest, ScaleWholeGivesTheBitsOfTheReference) {
    constexpr std::uint32_t kPadding = 0xDEADBEEF;
    for (int factor : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17}) {
        for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 420}) {
            for (int height : {1, 3}) {
                // The three extra source pixels per row are random too, so a path that took them
                // for image data would differ from the reference.
                int srcStride = width + 3;
                int dstStride = width * factor + 5;
                std::vector<std::uint32_t> src(std::size_t(srcStride) * height);
                for (std::uint32_t& p : src) p = std::uint32_t(rng());
                std::vector<std::uint32_t> expected(std::size_t(dstStride) * height * factor,
                                                    kPadding);
                // The copy is made before either call, so both buffers start with the same
                // padding.
                std::vector<std::uint32_t> got = expected;
                ASSERT_TRUE(scaleWholeScalar(expected.data(), dstStride, src.data(), srcStride,
                                             width, height, factor));
                ASSERT_TRUE(scaleWhole(got.data(), dstStride, src.data(), srcStride, width, height,
                                       factor));
                ASSERT_EQ(got, expected)
                    << "factor " << factor << " width " << width << " height " << height;
                // Equality alone would miss both versions overwriting the padding in the same way,
                // so the last pixel of the first row is also checked against the constant.
                EXPECT_EQ(got[std::size_t(dstStride) - 1], kPadding);
            }
        }
    }
}

// All three paths are listed whatever the processor, and SetUp skips those it lacks. The function
// below supplies the test name suffix, which GoogleTest requires to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, DrawPathTest,
                         ::testing::Values(BlendPath::Scalar, BlendPath::Sse2, BlendPath::Avx2),
                         [](const ::testing::TestParamInfo<BlendPath>& info) {
                             return std::string(blendPathName(info.param));
                         });

}  // namespace
}  // namespace quenby
