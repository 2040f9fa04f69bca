// The embedded pictures read back with the game's own readers: the archive's
// members, frame counts, fixed sizes, palettes, masks, the alpha companion
// and the font strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/palette.h"
#include "picture_assets.h"
#include "platform/embedded_resources.h"

namespace quenby::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so the archive is opened before the test
// body runs and closed after it, whatever the body did.
class AssetSet : public ::testing::Test {
protected:
    OpenArchive archive_;
};

TEST_F(AssetSet, ArchiveHoldsExactlyThePalettesAndSpriteFiles) {
    std::vector<std::string> names = archiveMemberNames();
    std::vector<std::string> palettes = paletteNames();
    std::set<std::string> expected(palettes.begin(), palettes.end());
    for (const AssetMember& m : spriteMembers()) expected.insert(m.name);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    // The sets compared above hide repeats, so a member stored twice shows only in the length of
    // the plain list.
    EXPECT_EQ(names.size(), expected.size()) << "a member is stored twice";
}

// The expected counts come from the game's asset table, the companions' counts from its
// alphaFrames, so a picture file and the table must be changed together.
TEST_F(AssetSet, EveryMemberHasItsFrameCount) {
    for (const AssetMember& m : spriteMembers()) {
        std::unique_ptr<IndexedImageList> frames = loadIndexed(m.name);
        EXPECT_EQ(frames->count(), m.frames) << m.name;
    }
}

TEST_F(AssetSet, EveryFrameDecodesCompletely) {
    // A frame that fails to decode stays a default 16 x 16 image: none may.
    for (const AssetMember& m : spriteMembers()) {
        DataStream stream;
        ASSERT_TRUE(stream.open(m.name)) << m.name;
        // A sprite file starts with a big-endian 16-bit frame count, and the frames follow back to
        // back. Decoding them in order from one stream lets each frame start where the one before
        // ended.
        int n = stream.readU16BE();
        for (int i = 0; i < n; ++i) {
            // The 1 x 1 size is only a placeholder until the frame is decoded.
            IndexedImage frame(1, 1);
            EXPECT_TRUE(frame.decode(stream)) << m.name << " frame " << i;
        }
        // Bytes left over would mean that the count word and the stored frames disagree.
        EXPECT_EQ(stream.remaining(), 0u) << m.name << " has bytes after its last frame";
    }
}

TEST_F(AssetSet, PalettesKeepMagentaAtTheTransparentIndexAndGameStartsBlack) {
    for (const std::string& name : paletteNames()) {
        PaletteColours colours = loadPalette(name);
        // The entries are 0xAARRGGBB, so this is opaque magenta. The tests below take index 253 as
        // the sign of an empty pixel.
        EXPECT_EQ(colours[253], 0xFFFF00FFu) << name;
    }
    EXPECT_EQ(loadPalette("game.pal")[0], 0xFF000000u);
}

TEST_F(AssetSet, PalettesAreRiffFilesOfAllEntries) {
    for (const std::string& name : paletteNames()) {
        DataStream stream;
        ASSERT_TRUE(stream.open(name));
        // The three stream calls depend on their order: opening the RIFF form leads to the first
        // chunk, and chunkSize then speaks of that chunk.
        EXPECT_EQ(stream.riffOpen(), fourCc("PAL ")) << name;
        EXPECT_EQ(stream.riffNextChunk(), fourCc("data")) << name;
        // The chunk holds a 2-byte version, a 2-byte entry count and 256 entries of 4 bytes: 4 +
        // 256 * 4 = 1028. A palette with fewer entries would be shorter.
        EXPECT_EQ(stream.chunkSize(), 1028u) << name;
    }
}

struct FixedSize {
    const char* name;
    int frame;  // -1: every frame
    int width, height;
};

TEST_F(AssetSet, FixedSizesAreKept) {
    const FixedSize sizes[] = {
        {"intro.ani", -1, 420, 300},   {"annons1.ani", -1, 420, 300}, {"annons2.ani", -1, 420, 300},
        {"annons4.ani", -1, 420, 300}, {"spelplan.ani", -1, 105, 75}, {"asfalt.ani", 0, 105, 75},
    };
    for (const FixedSize& s : sizes) {
        std::unique_ptr<IndexedImageList> frames = loadIndexed(s.name);
        for (int i = 0; i < frames->count(); ++i) {
            // With frame 0 only the first picture is measured, as for "asfalt.ani"; with -1
            // nothing is skipped. A list without frames would pass here, so the frame counts are
            // left to EveryMemberHasItsFrameCount.
            if (s.frame >= 0 && i != s.frame) continue;
            IndexedImage* f = frames->select(i);
            EXPECT_EQ(f->width(), s.width) << s.name << " frame " << i;
            EXPECT_EQ(f->height(), s.height) << s.name << " frame " << i;
        }
    }
}

// Mask frames must match the frames whose masks they replace.
struct MaskPair {
    const char* mask;
    int maskFrame;
    const char* sprite;
    int spriteFrame;
};

TEST_F(AssetSet, MasksHaveTheSizesOfTheirFrames) {
    const MaskPair pairs[] = {
        {"slips_mask.ani", 0, "slips.ani", 0},   {"slips_mask.ani", 1, "slips.ani", 1},
        {"bilen_mask.ani", 0, "bilen.ani", 0},   {"statist.ani", 4, "statist.ani", 0},
        {"hinder_mask.ani", 0, "hinder.ani", 0}, {"hinder_mask.ani", 1, "hinder.ani", 1},
        {"hinder_mask.ani", 2, "hinder.ani", 2}, {"hinder_mask.ani", 3, "hinder.ani", 3},
        {"hinder_mask.ani", 4, "hinder.ani", 4}, {"bilen_a.ani", 0, "bilen.ani", 0},
    };
    for (const MaskPair& p : pairs) {
        // The mask and the sprite are loaded into separate lists even when they name the same
        // file, as "statist.ani" does, where frame 4 is the mask of frame 0.
        std::unique_ptr<IndexedImageList> masks = loadIndexed(p.mask);
        std::unique_ptr<IndexedImageList> frames = loadIndexed(p.sprite);
        IndexedImage* m = masks->select(p.maskFrame);
        IndexedImage* f = frames->select(p.spriteFrame);
        EXPECT_EQ(m->width(), f->width()) << p.mask << " " << p.maskFrame;
        EXPECT_EQ(m->height(), f->height()) << p.mask << " " << p.maskFrame;
    }
}

TEST_F(AssetSet, MasksCoverTheirFiguresButNotTheEmptyFrame) {
    // A mask that is solid where its figure is empty would make invisible
    // collisions; one without any solid pixel would make none.
    const MaskPair pairs[] = {
        {"slips_mask.ani", 0, "slips.ani", 0},   {"slips_mask.ani", 1, "slips.ani", 1},
        {"statist.ani", 4, "statist.ani", 0},    {"hinder_mask.ani", 0, "hinder.ani", 0},
        {"hinder_mask.ani", 4, "hinder.ani", 4}, {"bilen_mask.ani", 0, "bilen.ani", 0},
    };
    // The loops run over the mask's size and read the figure at the same place, so they rely on
    // the equal sizes that MasksHaveTheSizesOfTheirFrames checks.
    for (const MaskPair& p : pairs) {
        std::unique_ptr<IndexedImageList> masks = loadIndexed(p.mask);
        std::unique_ptr<IndexedImageList> frames = loadIndexed(p.sprite);
        IndexedImage* m = masks->select(p.maskFrame);
        IndexedImage* f = frames->select(p.spriteFrame);
        int solid = 0, outside = 0;
        for (int y = 0; y < m->height(); ++y) {
            for (int x = 0; x < m->width(); ++x) {
                // Index 253 is an empty mask pixel. A solid one that falls on an empty figure
                // pixel counts as outside, and a single such pixel fails the test.
                if (m->pixel(x, y) == 253) continue;
                ++solid;
                if (f->pixel(x, y) == 253) ++outside;
            }
        }
        // The limit of 100 asks for a real area, so a mask of a few stray pixels fails as well as
        // an empty one.
        EXPECT_GT(solid, 100) << p.mask << " " << p.maskFrame;
        EXPECT_EQ(outside, 0) << p.mask << " " << p.maskFrame;
    }
}

TEST_F(AssetSet, CarAlphaHoldsOpaqueClearAndOneWindowValue) {
    std::unique_ptr<IndexedImageList> alpha = loadIndexed("bilen_a.ani");
    std::unique_ptr<IndexedImageList> car = loadIndexed("bilen.ani");
    IndexedImage* a = alpha->select(0);
    IndexedImage* c = car->select(0);
    std::map<int, int> counts;
    for (int y = 0; y < a->height(); ++y) {
        for (int x = 0; x < a->width(); ++x) {
            int v = a->pixel(x, y);
            ++counts[v];
            // The two conditions must agree in both directions: alpha is 0 exactly where the car's
            // own pixel is transparent. The pixel indices of the companion serve here as alpha
            // levels, not as colours.
            EXPECT_EQ(v == 0, c->pixel(x, y) == 253) << "at " << x << "," << y;
        }
    }
    // Three distinct values are required before the search below, which takes the count of
    // whichever value is neither 0 nor 255 and would keep just the last of several.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_TRUE(counts.count(0) && counts.count(255));
    int window = 0;
    for (const auto& [value, n] : counts) {
        if (value != 0 && value != 255) window = n;
    }
    EXPECT_GT(window, 60) << "the windscreen is too small to see";
}

// Loads the car by its own name through ImageList, without naming the companion. Partly
// transparent pixels in the result therefore show that the alpha frame was found and applied.
TEST_F(AssetSet, CarLoadsWithItsWindowsSeeThrough) {
    Palette palette;
    palette.load("game.pal");
    // The palette is made current before the car loads, so that it is in place when indices become
    // colours.
    palette.apply();
    ImageList car;
    ASSERT_TRUE(car.load("bilen.ani"));
    ASSERT_EQ(car.count(), 3);
    bool seeThrough = false;
    const Surface& f = *car.frame(0);
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            std::uint32_t alpha = f.pixel(x, y) >> 24;
            if (alpha != 0 && alpha != 255) seeThrough = true;
        }
    }
    EXPECT_TRUE(seeThrough);
}

}  // namespace

TEST(FontStrip, IsOneFrameOf94DistinctGlyphs) {
    setModuleResources(&embeddedResources());
    // The strip is resource 248 and not an archive member, so it has to load with no archive open.
    closeArchive();
    IndexedImageList list;
    ASSERT_TRUE(list.load(248));
    ASSERT_EQ(list.count(), 1);
    IndexedImage* s = list.select(0);
    // 94 glyphs of 8 columns make 752, so glyph g takes columns 8 * g to 8 * g + 7; glyph 19
    // starts at 152.
    ASSERT_EQ(s->width(), 752);
    ASSERT_EQ(s->height(), 14);
    std::set<std::vector<bool>> seen;
    for (int g = 0; g < 94; ++g) {
        std::vector<bool> ink;
        int count = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) {
                bool on = s->pixel(8 * g + x, y) != 253;
                ink.push_back(on);
                count += on;
            }
        }
        // Glyph 19 is the space. As patterns may not repeat, it is also the only glyph that can be
        // blank.
        if (g == 19) {
            EXPECT_EQ(count, 0) << "the space must be empty";
        } else {
            EXPECT_GT(count, 0) << "glyph " << g << " is empty";
        }
        // Each pattern lists 14 * 8 = 112 cells row by row, so two glyphs are equal only when
        // every cell agrees. Inserting a known pattern returns false.
        EXPECT_TRUE(seen.insert(ink).second) << "glyph " << g << " repeats an earlier one";
    }
}

TEST(FontStrip, AccentedLettersDifferFromPlainOnes) {
    setModuleResources(&embeddedResources());
    closeArchive();
    IndexedImageList list;
    ASSERT_TRUE(list.load(248));
    IndexedImage* s = list.select(0);
    // Cuts one glyph out of the strip as 0 and 1 cells, row by row, so that cells can be summed
    // and whole glyphs compared.
    auto glyph = [&](int g) {
        std::vector<std::uint8_t> cells;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) cells.push_back(s->pixel(8 * g + x, y) != 253);
        }
        return cells;
    };
    // å ä ö against a a o, and Å Ä Ö against A A O: the marks sit above.
    const int pairs[][2] = {{46, 20}, {47, 20}, {48, 34}, {91, 65}, {92, 65}, {93, 79}};
    for (const auto& p : pairs) {
        std::vector<std::uint8_t> accented = glyph(p[0]);
        int marks = 0;
        // The first 32 cells are the top four rows, where the marks must leave some ink. The
        // comparison below also fails a letter drawn just like its plain form.
        for (int i = 0; i < 4 * 8; ++i) marks += accented[size_t(i)];
        EXPECT_NE(accented, glyph(p[1])) << p[0];
        EXPECT_GT(marks, 0) << "glyph " << p[0] << " has no mark in its top rows";
    }
}

TEST(WindowIcon, IsAPngPicture) {
    setModuleResources(&embeddedResources());
    auto icon = moduleResources().find(ResourceType::IconGroup, 341);
    ASSERT_TRUE(icon.has_value());
    // The height field ends at byte 24, so this check must come before the raw reads below.
    ASSERT_GT(icon->size(), 24u);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, icon->data()));
    // The IHDR chunk: width and height 256.
    auto be32 = [&](size_t at) {
        const std::uint8_t* p = icon->data() + at;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, which puts the width at
    // 16 and the height at 20. PNG numbers are big-endian.
    EXPECT_EQ(be32(16), 256u);
    EXPECT_EQ(be32(20), 256u);
}

}  // namespace quenby::testing
