/*
 * Checks the sprite format on its way from bytes to pixels. A file is a big-endian frame count
 * followed by frames of tag, width, height, escape byte and run-length tokens; a reader takes the
 * count first and then decodes frame after frame from the same stream. RleDecoder expands tokens,
 * IndexedImage keeps the palette indices, and Surface turns them into colours through the table of
 * the shared screen(), so the tests that check colours set that table before they load or paint.
 * writeAni supplies files that decoding must give back unchanged.
 */
#include <gtest/gtest.h>

#include <random>

#include "gfx/data_stream.h"
#include "gfx/indexed_image.h"
#include "gfx/screen_surface.h"
#include "support/fixtures.h"
#include "writers/ani_writer.h"

namespace quenby {
namespace {

using testing::Bytes;

const Bytes kTag = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0};

// Puts twelve bytes, the tag and the big-endian size, in front of tokens, whose first byte is the
// escape. Nothing compares the tokens with w * h, which lets the tests below build damaged frames.
Bytes frameBytes(std::uint16_t w, std::uint16_t h, const Bytes& tokens) {
    Bytes out = kTag;
    out.insert(out.end(),
               {std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(h >> 8), std::uint8_t(h)});
    out.insert(out.end(), tokens.begin(), tokens.end());
    return out;
}

TEST(SpriteFormatTest, NineteenByteFile) {
    Bytes file = {0x00, 0x01};
    // Escape 0x00, one plain pixel 5, then a run of three pixels 253: four pixels for 2 x 2. With
    // the count the file has 2 + 12 + 5 = 19 bytes.
    Bytes frame = frameBytes(2, 2, {0x00, 0x05, 0x00, 0xFD, 0x03});
    file.insert(file.end(), frame.begin(), frame.end());
    ASSERT_EQ(file.size(), 19u);
    DataStream s;
    s.borrow(file.data(), std::uint32_t(file.size()));
    EXPECT_EQ(s.readU16BE(), 1);
    IndexedImage image;
    ASSERT_TRUE(image.decode(s));
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(0, 0), 5);
    EXPECT_EQ(image.pixel(1, 0), 253);
    EXPECT_EQ(image.pixel(1, 1), 253);
    // Decoding stops right behind the frame's last token, which is where a following frame would
    // start.
    EXPECT_EQ(s.position(), 19u);
}

TEST(SpriteFormatTest, DecoderTokenTable) {
    struct Case {
        const char* what;
        Bytes tokens;
        std::uint32_t count;
        int consumed;  // RleDecoder::kFailed for a failed frame
        Bytes pixels;
    };
    // A run is escape, value, length, and consumed includes the leading escape byte. In the first
    // case 1 + 3 + 1 = 5 bytes yield a single pixel, as the run of length 0 is read but adds none.
    // A run that would pass count fails the frame and is not cut short: 4 pixels do not fit into
    // 3.
    const Case cases[] = {
        {"run of zero produces nothing", {0x00, 0x00, 0x07, 0x00, 0x09}, 1, 5, {0x09}},
        {"escape 0xFD always starts a run",
         {0xFD, 0xFD, 0xFD, 0x02, 0x01},
         3,
         5,
         {0xFD, 0xFD, 0x01}},
        {"empty frame takes the escape byte only", {0x02, 0x55}, 0, 1, {}},
        {"stops when the count is reached", {0x01, 0x03, 0x04, 0x09}, 2, 3, {0x03, 0x04}},
        {"data ends too soon", {0x01, 0x03}, 2, RleDecoder::kFailed, {}},
        {"run cut by the end of data", {0x01, 0x01, 0x05}, 3, RleDecoder::kFailed, {}},
        {"run overruns the frame", {0x01, 0x01, 0x07, 0x04}, 3, RleDecoder::kFailed, {}},
        {"no escape byte at all", {}, 0, RleDecoder::kFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RleDecoder decoder;
        int consumed = decoder.decode(c.tokens.data(), std::uint32_t(c.tokens.size()), c.count);
        EXPECT_EQ(consumed, c.consumed);
        // The output is read only after a success with at least one pixel; otherwise there is
        // nothing in it to compare.
        if (consumed != RleDecoder::kFailed && c.count > 0) {
            EXPECT_EQ(Bytes(decoder.output(), decoder.output() + c.count), c.pixels);
        }
    }
}

// Wherever a frame fails, in its tag, header or pixels, the target must keep its old size and
// contents, so nothing may be stored in it until the whole frame has been decoded.
TEST(SpriteFormatTest, HostileFramesFailWithoutHarm) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"65535 x 65535 in a 20-byte file",
         frameBytes(0xFFFF, 0xFFFF, {0x00, 0x00, 0x07, 0xFF, 0x01, 0x02, 0x03, 0x04})},
        {"tag cut short", Bytes(kTag.begin(), kTag.begin() + 5)},
        {"header cut short", Bytes{'h', 'g', 'f', '/', 'r', 'l', 'e', 0, 0x00, 0x02, 0x00}},
        {"pixels run out", frameBytes(4, 4, {0x00, 0x01, 0x02})},
        {"runs overrun W x H", frameBytes(2, 2, {0x00, 0x00, 0x07, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStream s;
        s.borrow(c.bytes.data(), std::uint32_t(c.bytes.size()));
        IndexedImage image(3, 1);
        image.fill(42);
        EXPECT_FALSE(image.decode(s));
        EXPECT_EQ(image.width(), 3);
        EXPECT_EQ(image.pixel(2, 0), 42);
        Surface surface(5, 5);
        // decode may have moved the stream before it failed; going back lets loadFrame meet the
        // same bytes from the start.
        s.rewind();
        EXPECT_FALSE(surface.loadFrame(s));
        EXPECT_EQ(surface.width(), 5);
    }
}

TEST(SpriteFormatTest, ConversionThroughPaletteTable) {
    PaletteColours colours;
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | std::uint32_t(i) << 16;
    colours[7] = 0x80102030;  // the table's alpha is taken as it is
    screen().setPalette(colours);
    Bytes file = writeAni({AniFrame{3, 1, {7, 253, 9}}});
    DataStream s;
    s.borrow(file.data(), std::uint32_t(file.size()));
    s.readU16BE();
    Surface surface;
    ASSERT_TRUE(surface.loadFrame(s));
    EXPECT_EQ(surface.width(), 3);
    EXPECT_EQ(surface.anchorX, 1);
    EXPECT_EQ(surface.pixel(0, 0), 0x80102030u);
    // The table has 0xFFFD0000 for 253, but that index is the transparent one and becomes 0
    // instead.
    EXPECT_EQ(surface.pixel(1, 0), 0u);
    EXPECT_EQ(surface.pixel(2, 0), 0xFF090000u);
    EXPECT_TRUE(surface.hasTransparency);
    EXPECT_EQ(surface.boxRight, 2);
    colours[9] = 0xFFFFFFFF;
    screen().setPalette(colours);
    EXPECT_EQ(surface.pixel(2, 0), 0xFF090000u);  // colours are fixed at load time
}

TEST(SpriteFormatTest, PaintIndexedClipsAndSkipsTransparent) {
    PaletteColours colours;
    colours.fill(0xFF00FF00);
    screen().setPalette(colours);
    IndexedImage image(2, 2);
    image.fill(1);
    image.pixels.set(kTransparentIndex, 0, 0);
    Surface surface(2, 2);
    surface.fill(0xFF0000FF);
    // Image pixel (x, y) lands on (x + 1, y - 1). Only (0, 1) falls inside, on (1, 0): row 0 lies
    // above the top edge and column 1 beyond the right one.
    surface.paintIndexed(image, 1, -1);
    EXPECT_EQ(surface.pixel(0, 0), 0xFF0000FFu);  // the transparent pixel's neighbour stays
    EXPECT_EQ(surface.pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(surface.pixel(1, 1), 0xFF0000FFu);
}

TEST(SpriteFormatTest, AlphaFrameReplacesAlpha) {
    PaletteColours colours;
    colours.fill(0xFF445566);
    screen().setPalette(colours);
    Bytes colour = writeAni({AniFrame{2, 1, {1, 253}}});
    // The indices of this frame serve as alpha values themselves and are not looked up in the
    // palette.
    Bytes alpha = writeAni({AniFrame{2, 1, {0x80, 0xFF}}});
    // 1 x 2 has as many pixels as 2 x 1, so comparing pixel counts would not notice the
    // difference.
    Bytes wrongSize = writeAni({AniFrame{1, 2, {0x80, 0xFF}}});
    auto load = [](const Bytes& a, const Bytes& b, Surface& out) {
        DataStream cs, as;
        cs.borrow(a.data(), std::uint32_t(a.size()));
        as.borrow(b.data(), std::uint32_t(b.size()));
        cs.readU16BE();
        as.readU16BE();
        return out.loadFrameWithAlpha(cs, as);
    };
    Surface surface;
    ASSERT_TRUE(load(colour, alpha, surface));
    EXPECT_EQ(surface.pixel(0, 0), 0x80445566u);
    EXPECT_EQ(surface.pixel(1, 0), 0xFF000000u);  // transparent colour, opaque alpha
    Surface mismatched;
    // A false result does not mean an untouched surface here: the colour frame is stored before
    // the alpha frame is found not to fit, unlike loadFrame with a bad frame.
    EXPECT_FALSE(load(colour, wrongSize, mismatched));
    EXPECT_EQ(mismatched.pixel(0, 0), 0xFF445566u);  // the colour frame stays loaded
}

TEST(SpriteFormatTest, EncoderRoundTripsAndChoosesCompactEscape) {
    // The fixed seed gives the same frames on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<AniFrame> frames;
    for (int f = 0; f < 12; ++f) {
        // Braced values are evaluated left to right, so the width takes the first number. Either
        // size can come out as 0, which makes an empty frame that has to survive the round trip
        // too.
        AniFrame frame{int(random() % 40), int(random() % 30), {}};
        frame.indices.resize(size_t(frame.width * frame.height));
        // Mix long runs (including runs of every escape candidate) and noise.
        for (size_t i = 0; i < frame.indices.size();) {
            std::uint8_t value = std::uint8_t(random() % (f % 2 ? 256 : 4));
            // Runs of up to 599 are longer than the 255 one token can hold, so the encoder has to
            // split them. A length of 0 writes nothing, and the outer loop simply draws again.
            size_t length = random() % 2 ? 1 : random() % 600;
            for (size_t k = 0; k < length && i < frame.indices.size(); ++k)
                frame.indices[i++] = value;
        }
        frames.push_back(frame);
    }
    Bytes file = writeAni(frames);
    DataStream s;
    s.borrow(file.data(), std::uint32_t(file.size()));
    ASSERT_EQ(s.readU16BE(), frames.size());
    for (const AniFrame& frame : frames) {
        IndexedImage image;
        ASSERT_TRUE(image.decode(s));
        ASSERT_EQ(image.width(), frame.width);
        ASSERT_EQ(image.height(), frame.height);
        EXPECT_EQ(Bytes(image.pixels.data(), image.pixels.data() + image.pixels.count()),
                  frame.indices);
    }
    // Encoder and decoder have to agree on the length of each frame to the byte, or something
    // would be left over here.
    EXPECT_EQ(s.remaining(), 0u);

    // A frame using every index but 0x42 gets escape 0x42, and runs of 600
    // equal pixels take three runs of three bytes.
    AniFrame dense{256, 1, {}};
    for (int i = 0; i < 256; ++i) dense.indices.push_back(std::uint8_t(i == 0x42 ? 0x41 : i));
    // Byte 12 is the escape, behind eight bytes of tag and four of size. A value that does not
    // occur as a pixel never needs a run just to be written.
    EXPECT_EQ(encodeAniFrame(dense)[12], 0x42);
    AniFrame flat = testing::solidFrame(600, 1, 5);
    // 600 is 255 + 255 + 90: three runs, nine bytes, behind the 13 of tag, size and escape.
    EXPECT_EQ(encodeAniFrame(flat).size(), 13u + 9u);
}

}  // namespace
}  // namespace quenby
