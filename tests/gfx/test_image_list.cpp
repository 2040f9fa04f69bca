/*
 * Checks lists of sprite frames: how a frame becomes the current one, how frames are drawn, and
 * how they are loaded from archive members or numbered resources. Loading turns palette indices
 * into colours through the screen's palette, so the fixture sets a known one before each test. A
 * companion file may add alpha, and the collision masks follow from the resulting pixels or are
 * copied from another list. The indexed list at the end keeps the raw palette indices instead.
 */
#include <gtest/gtest.h>

#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/screen_surface.h"
#include "support/fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::solidFrame;

// The screen is shared by the whole program, so the palette is set again for each test.
class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        PaletteColours colours;
        // Colour i is opaque with i in its low byte, so a loaded pixel shows the index it came
        // from: index 5 reads as 0xFF000005.
        for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | std::uint32_t(i);
        screen().setPalette(colours);
    }
};

// A list of count 2 × 1 frames whose pixels hold their frame index + 1.
void fillList(ImageList& list, int count) {
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<Surface>(2, 1);
        s->fill(0xFF000000u | std::uint32_t(i + 1));
        list.append(std::move(s));
    }
}

TEST_F(ImageListTest, SelectTakesUnsigned16BitIndices) {
    ImageList list;
    list.select(3);  // no frames: nothing happens
    EXPECT_EQ(list.current(), nullptr);
    fillList(list, 4);
    struct Case {
        int index, selected;
    };
    // The index is cut to 16 bits and anything beyond the last frame selects frame 0. With four
    // frames, -1 becomes 65535 and gives 0, while 65538 becomes 2 and is valid.
    for (Case c : {Case{-1, 0}, Case{4, 0}, Case{65536 + 2, 2}, Case{3, 3}, Case{65535, 0}}) {
        list.select(c.index);
        EXPECT_EQ(list.currentIndex(), c.selected) << c.index;
        EXPECT_EQ(list.current()->pixel(0, 0), 0xFF000000u | std::uint32_t(c.selected + 1));
    }
}

TEST_F(ImageListTest, FrameLeavesCurrentAlone) {
    ImageList list;
    fillList(list, 3);
    list.select(0);
    Surface* one = list.frame(1);
    EXPECT_EQ(one->pixel(0, 0), 0xFF000002u);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(list.current()->pixel(0, 0), 0xFF000001u);
    EXPECT_EQ(list.last()->pixel(0, 0), 0xFF000003u);
}

TEST_F(ImageListTest, AppendVariants) {
    ImageList list;
    Surface* blank = list.appendNew(5, 4);
    EXPECT_FALSE(blank->hasMasks());
    // An appended frame becomes the current one.
    EXPECT_EQ(list.current(), blank);
    Surface source(3, 3);
    source.fill(0x80FFFFFF);
    source.scanTransparency();
    Surface* copy = list.appendCopy(source);
    EXPECT_NE(copy, &source);
    EXPECT_TRUE(copy->hasMasks());
    EXPECT_TRUE(copy->hasRuns());
    EXPECT_EQ(list.count(), 2);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), nullptr);
}

TEST_F(ImageListTest, DrawCurrentOnScreen) {
    ScreenSurface& s = screen();
    s.resize(8, 8);
    s.fill(0xFF111111);
    ImageList empty;
    empty.drawCurrent(0, 0);
    EXPECT_EQ(s.pixel(0, 0), 0xFF111111u);
    ImageList list;
    fillList(list, 3);
    // The arguments are x, y and frame index. Frame 1 is two pixels wide and covers x 1 and 2, so
    // x 3 keeps the background; drawing it also makes it current.
    list.drawFrame(1, 2, 1);
    EXPECT_EQ(s.pixel(1, 2), 0xFF000002u);
    EXPECT_EQ(s.pixel(3, 2), 0xFF111111u);
    EXPECT_EQ(list.currentIndex(), 1);
}

TEST_F(ImageListTest, LoadWithAlphaCompanion) {
    AniFrame car{2, 1, {5, 253}};
    Bytes colours = writeAni({car, car, car});
    // The alpha file has one frame for three colour frames, so only frame 0 takes its alpha from
    // it and the others stay opaque.
    Bytes alpha = writeAni({AniFrame{2, 1, {0x80, 0x00}}});
    Bytes mask = writeAni({solidFrame(2, 1, 1), solidFrame(2, 1, 1), solidFrame(2, 1, 253)});
    testing::ScopedResources resources(
        {{247, testing::makeArchive(
                   {{"bilen.ani", colours}, {"bilen_a.ani", alpha}, {"bilen_mask.ani", mask}})}});
    openArchive(247);
    ImageList list;
    ASSERT_TRUE(list.load("bilen.ani"));
    ASSERT_EQ(list.count(), 3);
    // After loading, the last frame is current.
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(list.frame(0)->pixel(0, 0), 0x80000005u);
    EXPECT_EQ(list.frame(1)->pixel(0, 0), 0xFF000005u);
    // Index 253 is the transparent one and gives pixel 0, whatever the palette holds for it.
    EXPECT_EQ(list.frame(2)->pixel(1, 0), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(list.frame(i)->hasMasks());
        EXPECT_TRUE(list.frame(i)->hasRuns());
    }
    EXPECT_EQ(list.frame(0)->mask(0).get(0, 0), 0x01);  // alpha 0x80 is solid

    ImageList silhouettes;
    ASSERT_TRUE(silhouettes.load("bilen_mask.ani"));
    list.copyMasksFrom(silhouettes);
    // Bit 0 is the left pixel. The car's own mask would be 0x01, as its right pixel is
    // transparent; 0x03 can only come from the silhouette, which is solid in both. The third
    // silhouette is wholly transparent, so it clears the mask.
    EXPECT_EQ(list.frame(1)->mask(0).get(0, 0), 0x03);
    EXPECT_EQ(list.frame(2)->mask(0).get(0, 0), 0x00);

    EXPECT_FALSE(list.load("missing.ani"));
    EXPECT_EQ(list.count(), 3);  // unchanged
}

TEST_F(ImageListTest, OneFrameIsLoadedAloneWithItsAlpha) {
    Bytes colours =
        writeAni({AniFrame{2, 1, {5, 6}}, AniFrame{3, 1, {7, 8, 9}}, AniFrame{1, 2, {10, 11}}});
    Bytes alpha = writeAni({AniFrame{2, 1, {0x10, 0x20}}, AniFrame{3, 1, {0x30, 0x40, 0x50}}});
    testing::ScopedResources resources(
        {{247, testing::makeArchive({{"bus.ani", colours}, {"bus_a.ani", alpha}})}});
    openArchive(247);
    ImageList list;
    ASSERT_TRUE(list.loadFrame("bus.ani", 1));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.frame(0)->width(), 3);
    // Frame 1 must be paired with alpha frame 1, not with the first: its third pixel has index 9
    // and alpha 0x50.
    EXPECT_EQ(list.frame(0)->pixel(2, 0), 0x50000009u);
    EXPECT_TRUE(list.frame(0)->hasRuns());
    // A second call replaces the frame loaded before instead of adding to it, so the count stays
    // 1.
    ASSERT_TRUE(list.loadFrame("bus.ani", 2));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.frame(0)->pixel(0, 1), 0xFF00000Bu) << "no alpha for the third frame";
    for (int missing : {3, -1}) {
        EXPECT_FALSE(list.loadFrame("bus.ani", missing)) << missing;
    }
    EXPECT_FALSE(list.loadFrame("missing.ani", 0));
    closeArchive();
}

TEST_F(ImageListTest, ResourceIdHasNoCompanionAndFailedFramesStayBlank) {
    Bytes strip = writeAni({solidFrame(752, 14, 3)});
    Bytes broken = writeAni({solidFrame(2, 2, 1), solidFrame(3, 3, 1)});
    broken.resize(broken.size() - 1);  // the second frame runs out of data
    testing::ScopedResources resources({{248, strip}, {300, broken}});
    ImageList font;
    ASSERT_TRUE(font.load(248));
    ASSERT_EQ(font.count(), 1);
    EXPECT_EQ(font.frame(0)->width(), 752);
    EXPECT_EQ(font.frame(0)->height(), 14);

    ImageList list;
    ASSERT_TRUE(list.load(300));
    // The damaged frame keeps its place in the list, so the frame numbers still match the file.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.frame(0)->width(), 2);
    EXPECT_EQ(list.frame(1)->width(), 16);  // the blank default frame
    EXPECT_EQ(list.frame(1)->pixel(5, 5), 0u);
}

TEST_F(ImageListTest, CompanionNames) {
    EXPECT_EQ(alphaCompanionName("bilen.ani"), "bilen_a.ani");
    // The suffix goes in before .ani, and whatever follows .ani is dropped.
    EXPECT_EQ(alphaCompanionName("x.ani.bak"), "x_a.ani");
    EXPECT_EQ(alphaCompanionName("game.pal"), "");
}

TEST_F(ImageListTest, IndexedListLoadsAndSelects) {
    Bytes tiles = writeAni({solidFrame(4, 3, 7), solidFrame(1, 1, 253)});
    testing::ScopedResources resources({{247, testing::makeArchive({{"spelplan.ani", tiles}})}});
    openArchive(247);
    IndexedImageList list;
    ASSERT_TRUE(list.load("spelplan.ani"));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.select(0)->pixel(3, 2), 7);
    EXPECT_EQ(list.currentIndex(), 0);
    // In the indexed list last() also selects: the current index goes from 0 to 1.
    EXPECT_EQ(list.last()->pixel(0, 0), 253);
    EXPECT_EQ(list.currentIndex(), 1);
    IndexedImage* fresh = list.appendNew(2, 2);
    fresh->fill(kTransparentIndex);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.current(), fresh);
    // A failed load keeps the frames already there, the appended one included.
    EXPECT_FALSE(list.load("nope.ani"));
    EXPECT_EQ(list.count(), 3);
}

}  // namespace
}  // namespace quenby
