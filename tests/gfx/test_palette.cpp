/*
 * Checks how a table of 256 colours is filled by default, by ramps and from palette files, and how
 * it reaches the screen. Test files are built from gamePaletteColour and registered under a number
 * for the life of a ScopedResources, then read by Palette::load. Palette::apply hands the entries
 * to the shared screen(), whose generation goes up with each setPalette, so a test on that screen
 * compares it with an earlier reading.
 */
#include <gtest/gtest.h>

#include "gfx/data_stream.h"
#include "gfx/palette.h"
#include "gfx/screen_surface.h"
#include "support/fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;

// Entry i has i, 2i and 3i as red, green and blue, so entry 7 is 0x070E15. From 86 on, 3i passes
// 255 and carries into green.
std::uint32_t gamePaletteColour(int i) {
    if (i == 0) return 0x000000;
    if (i == 253) return 0xFF00FF;
    return std::uint32_t(i) * 0x010203;
}

TEST(ScreenSurfaceTest, GreyRampAndGeneration) {
    ScreenSurface fresh;
    EXPECT_EQ(fresh.paletteTable[10], 0xFF0A0A0Au);
    EXPECT_EQ(fresh.paletteGeneration(), 0);
    PaletteColours same = fresh.paletteTable;
    fresh.setPalette(same);
    // The generation counts calls and not changes: setting the same table twice still takes it
    // from 0 to 2.
    fresh.setPalette(same);
    EXPECT_EQ(fresh.paletteGeneration(), 2);
    same[253] = 0xFFFF00FF;
    fresh.setPalette(same);
    EXPECT_EQ(fresh.paletteLookup(253), 0xFFFF00FFu);
    EXPECT_EQ(fresh.paletteLookup(253 + 256), 0xFFFF00FFu);
}

TEST(PaletteTest, DefaultRampAndFillRamp) {
    Palette p;
    EXPECT_EQ(p.entries[0], 0xFFFFFFFFu);
    EXPECT_EQ(p.entries[1], 0xFFFEFEFEu);
    EXPECT_EQ(p.entries[235], 0xFF020202u);

    Palette negative, positive;
    negative.fillRamp(10, -10, 0, 0, 0, 100, 200, 50);
    positive.fillRamp(10, 10, 0, 0, 0, 100, 200, 50);
    EXPECT_EQ(negative.entries, positive.entries);
    // One tenth of the way along the ramp: 100 / 10, 200 / 10 and 50 / 10 give 0x0A, 0x14 and
    // 0x05.
    EXPECT_EQ(positive.entries[11], 0xFF0A1405u);

    Palette wrapped;
    wrapped.fillRamp(0, 1, 256 + 7, -1, 511, 0, 0, 0);  // components modulo 256
    EXPECT_EQ(wrapped.entries[0], 0xFF07FFFFu);

    Palette edge;
    PaletteColours before = edge.entries;
    edge.fillRamp(250, 100, 1, 2, 3, 1, 2, 3);  // stops at the end of the table
    // Covers entries -5 to 0, so entry 0 is the only one written and entry 1 keeps its colour.
    edge.fillRamp(-5, 6, 9, 9, 9, 9, 9, 9);     // and never writes before it
    EXPECT_EQ(edge.entries[255], 0xFF010203u);
    EXPECT_EQ(edge.entries[0], 0xFF090909u);
    EXPECT_EQ(edge.entries[1], before[1]);
}

TEST(PaletteTest, LoadFromArchiveDropsFlags) {
    Bytes file = testing::makePaletteFile(gamePaletteColour);
    // Entries start at byte 24 and take four bytes each, the fourth being the flags; for entry 7
    // that is byte 55. It must not end up as alpha.
    file[24 + 4 * 7 + 3] = 0x04;  // a flags byte
    testing::ScopedResources resources({{247, testing::makeArchive({{"game.pal", file}})}});
    openArchive(247);
    Palette p;
    p.load("game.pal");
    EXPECT_EQ(p.entries[253], 0xFFFF00FFu);
    EXPECT_EQ(p.entries[0], 0xFF000000u);
    EXPECT_EQ(p.entries[7], 0xFF070E15u);
    // 255 * 0x010203 is 0x010100FD; the mask drops the carry out of red before alpha is set.
    EXPECT_EQ(p.entries[255], 0xFF000000u | (255u * 0x010203u & 0xFFFFFF));

    PaletteColours kept = p.entries;
    p.load("nowhere.pal");
    EXPECT_EQ(p.entries, kept);

    int generation = screen().paletteGeneration();
    p.apply();
    EXPECT_EQ(screen().paletteGeneration(), generation + 1);
    EXPECT_EQ(screen().paletteTable[7], 0xFF070E15u);
}

TEST(PaletteTest, ShortFileReadsOnlyItsBytes) {
    Bytes file = testing::makePaletteFile(gamePaletteColour);
    file.resize(24 + 4 * 3);  // three entries, then nothing
    testing::ScopedResources resources({{300, file}});
    Palette p;
    p.load(300);
    EXPECT_EQ(p.entries[2], 0xFF020406u);
    EXPECT_EQ(p.entries[200], 0xFF000000u);  // past the end the stream supplies zeros
}

}  // namespace
}  // namespace quenby
