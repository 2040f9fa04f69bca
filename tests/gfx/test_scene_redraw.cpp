// A scene drawn on the screen surface is left undone only when it would
// draw the picture already there; every other scene is drawn, and what it
// draws equals the same blits done one by one. The rows it marks changed
// hold every pixel that changed, and no more than the blits that differ
// cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/blend.h"
#include "gfx/screen_surface.h"

namespace quenby {
namespace {

constexpr int kWidth = 32, kHeight = 16;

// Holds a plain pointer and owns nothing, so the surface must outlive every scene that names it. A
// later write to the surface is therefore met by the next draw of the same scene.
struct Placed {
    Surface* source;
    int x, y;
};

// An opaque background that covers the screen, and a half-transparent
// sprite with a hole in it on top.
struct SceneParts {
    Surface background{kWidth, kHeight};
    Surface sprite{6, 4};
    Surface otherSprite{6, 4};
    // Points at the surfaces of this very object. A copied SceneParts would still name the
    // surfaces of the first one, so the tests keep theirs in place and pass it by reference.
    std::vector<Placed> scene;

    SceneParts() {
        // Gives each pixel its own opaque colour: x takes bits 10 to 14 and y bits 2 to 5, which
        // never overlap. Pixel (1, 1) becomes 0xFF000404, for example. A background drawn at the
        // wrong place then shows in every row.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                background.setPixel(0xFF000000u | std::uint32_t(x << 10 | y << 2), x, y);
        sprite.fill(0x80C04020u);
        // The hole lands on the screen at (7, 4), since the sprite stands at (5, 3). otherSprite
        // has the same size and colour but no hole, so swapping one for the other alters that
        // single pixel.
        sprite.setPixel(0x00000000u, 2, 1);
        sprite.scanTransparency();
        otherSprite.fill(0x80C04020u);
        otherSprite.scanTransparency();
        scene = {{&background, 0, 0}, {&sprite, 5, 3}};
    }
};

// Returns what drawScene reports: true when the blits were carried out, false when the picture was
// left as it was. The blits go through the screen itself inside the callback, which is how the
// scene gets to know them.
bool drawOn(ScreenSurface& screen, const std::vector<Placed>& scene) {
    return screen.drawScene([&] {
        for (const Placed& p : scene) screen.draw(*p.source, p.x, p.y);
    });
}

// The same blits done at once on a copy of what was there before.
std::vector<std::uint32_t> drawnAtOnce(const std::vector<std::uint32_t>& before, int width,
                                       int height, const std::vector<Placed>& scene) {
    // A plain Surface with no scene around it, so the expected picture does not depend on the
    // logic under test.
    Surface picture(width, height);
    // Needs before to hold exactly width * height pixels; a longer one would run past the end of
    // the picture.
    std::copy(before.begin(), before.end(), picture.pixels.data());
    for (const Placed& p : scene) picture.draw(*p.source, p.x, p.y);
    const std::uint32_t* pixels = std::as_const(picture.pixels).data();
    return {pixels, pixels + picture.pixels.count()};
}

// The const reference selects the reading form of data(). The writing form counts as a change even
// if nothing is stored, and a snapshot taken between two draws would then force the second one.
std::vector<std::uint32_t> pixelsOf(const Surface& surface) {
    const std::uint32_t* pixels = surface.pixels.data();
    return {pixels, pixels + surface.pixels.count()};
}

// The rows where two pictures of kWidth differ that no band holds.
std::vector<int> changedRowsOutside(const std::vector<std::uint32_t>& before,
                                    const std::vector<std::uint32_t>& after,
                                    const std::vector<RowBand>& bands) {
    std::vector<int> outside;
    // Stops at the end of before: 512 pixels of width 32 give rows 0 to 15. The other picture must
    // be at least as long, as its rows are read at the same offsets.
    for (std::size_t y = 0; y * kWidth < before.size(); ++y) {
        auto row = before.begin() + std::ptrdiff_t(y * kWidth);
        bool changed = !std::equal(row, row + kWidth, after.begin() + std::ptrdiff_t(y * kWidth));
        // Both ends of a band belong to it, so {3, 6} holds rows 3, 4, 5 and 6.
        bool held = std::any_of(bands.begin(), bands.end(), [&](const RowBand& b) {
            return b.first <= int(y) && int(y) <= b.last;
        });
        if (changed && !held) outside.push_back(int(y));
    }
    return outside;
}

TEST(SceneRedrawTest, TheSameSceneAgainLeavesTheSurfaceAsItIs) {
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    SceneParts parts;
    ASSERT_TRUE(drawOn(screen, parts.scene));
    std::vector<std::uint32_t> first = pixelsOf(screen);
    // The finished picture can serve as its own starting point here, because the opaque background
    // replaces every pixel before the sprite is blended.
    EXPECT_EQ(first, drawnAtOnce(first, kWidth, kHeight, parts.scene));
    // Equal pixels alone would not show that the scene was skipped, as drawing it again gives the
    // same picture. An unchanged version shows that nothing was written either.
    SurfacePixels::Version version = screen.pixels.version();
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_FALSE(drawOn(screen, parts.scene));
        EXPECT_EQ(screen.pixels.version(), version);
        EXPECT_EQ(pixelsOf(screen), first);
    }
}

struct Change {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    std::string name;
    // Changes the scene or the state its blits depend on.
    std::function<void(SceneParts&, ScreenSurface&)> apply;
    // The rows marked changed after the change and the scene.
    std::vector<RowBand> bands;
};

// The sprite stands at rows 3 to 6; the whole screen is rows 0 to 15.
const std::vector<RowBand> kSpriteRows = {{3, 6}};
// Has to stand above kChanges, whose entries copy these bands while the file's constants are
// initialized from top to bottom.
const std::vector<RowBand> kAllRows = {{0, 15}};

class SceneChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(SceneChangeTest, IsDrawnAsTheBlitsWouldDrawItAndItsChangedRowsAreMarked) {
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    SceneParts parts;
    // The second call must leave the scene undone before anything is changed. Only then can the
    // later redraw be put down to the change.
    ASSERT_TRUE(drawOn(screen, parts.scene));
    ASSERT_FALSE(drawOn(screen, parts.scene));
    std::vector<std::uint32_t> shown = pixelsOf(screen);
    // Discards the rows marked by the resize and the first draw, so that the bands taken later
    // come from the change and the redraw alone.
    screen.pixels.takeChangedRows();

    GetParam().apply(parts, screen);
    // Taken after the change, unlike shown, because a change may write to the screen itself. The
    // blits start from before, while the marked rows must account for every difference from shown.
    std::vector<std::uint32_t> before = pixelsOf(screen);
    EXPECT_TRUE(drawOn(screen, parts.scene));
    std::vector<std::uint32_t> after = pixelsOf(screen);
    EXPECT_EQ(after, drawnAtOnce(before, screen.width(), screen.height(), parts.scene));
    std::vector<RowBand> bands = screen.pixels.takeChangedRows();
    // Checks that no changed row is missed; the next line pins the exact bands, so marking too
    // much fails as well. Both pictures have the same size, since even the resizing change keeps
    // kWidth and kHeight.
    EXPECT_EQ(changedRowsOutside(shown, after, bands), std::vector<int>{});
    EXPECT_EQ(bands, GetParam().bands);
    // And once drawn, the changed scene is itself left as it is.
    EXPECT_FALSE(drawOn(screen, parts.scene));
    EXPECT_EQ(screen.pixels.takeChangedRows(), std::vector<RowBand>{});
}

// Each entry starts from a fresh scene and screen, so the changes do not build on one another.
// Bands are worked out from the blits' places: a sprite moved from rows 3 to 6 down by one gives 3
// to 7.
const Change kChanges[] = {
    {"SourcePixelSet", [](SceneParts& p, ScreenSurface&) { p.sprite.setPixel(0xFF00FF00u, 0, 0); },
     kSpriteRows},
    {"SourceFilled", [](SceneParts& p, ScreenSurface&) { p.background.fill(0xFF123456u); },
     kAllRows},
    {"SourceWrittenThroughItsData",
     [](SceneParts& p, ScreenSurface&) { p.background.pixels.data()[7] = 0xFFFFFFFFu; }, kAllRows},
    {"SourceWrittenThroughARow",
     [](SceneParts& p, ScreenSurface&) { p.background.pixels.row(3)[4] = 0xFF0000FFu; }, kAllRows},
    {"SourceFaded", [](SceneParts& p, ScreenSurface&) { p.sprite.fadeAlpha(0x20); }, kSpriteRows},
    {"SourceRotated", [](SceneParts& p, ScreenSurface&) { p.sprite.rotate90(); }, kSpriteRows},
    {"SourceResized", [](SceneParts& p, ScreenSurface&) { p.sprite.resize(3, 3); }, kSpriteRows},
    {"SourceMoved", [](SceneParts& p, ScreenSurface&) { p.scene[1].x += 1; }, kSpriteRows},
    {"SourceMovedDown", [](SceneParts& p, ScreenSurface&) { p.scene[1].y += 1; }, {{3, 7}}},
    {"AnotherSource", [](SceneParts& p, ScreenSurface&) { p.scene[1].source = &p.otherSprite; },
     kSpriteRows},
    {"BlitAdded",
     [](SceneParts& p, ScreenSurface&) {
         // Four rows high from y = 9, hence rows 9 to 12. The sprite above it is unchanged and
         // adds no rows.
         p.scene.push_back({&p.otherSprite, 20, 9});
     },
     {{9, 12}}},
    {"BlitRemoved", [](SceneParts& p, ScreenSurface&) { p.scene.pop_back(); }, kSpriteRows},
    {"BlitsInAnotherOrder",
     [](SceneParts& p, ScreenSurface&) {
         p.scene.push_back({&p.otherSprite, 7, 4});
         // Puts the new blit beneath the sprite instead of on top. It covers rows 4 to 7; row 3
         // belongs to the sprite alone and stays unmarked.
         std::swap(p.scene[1], p.scene[2]);
     },
     {{4, 7}}},
    {"TransparencyFlagChanged",
     [](SceneParts& p, ScreenSurface&) { p.sprite.hasTransparency = false; }, kSpriteRows},
    {"RunsBuilt", [](SceneParts& p, ScreenSurface&) { p.sprite.buildRuns(); }, kSpriteRows},
    {"ScreenWrittenBetweenScenes",
     [](SceneParts&, ScreenSurface& s) { s.setPixel(0xFFFF0000u, 1, 1); }, kAllRows},
    {"ScreenFilledBetweenScenes", [](SceneParts&, ScreenSurface& s) { s.fill(0xFF00FF00u); },
     kAllRows},
    {"ScreenResized", [](SceneParts&, ScreenSurface& s) { s.resize(kWidth, kHeight); }, kAllRows},
};

INSTANTIATE_TEST_SUITE_P(Changes, SceneChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             return info.param.name;
                         });

// Two sprites far apart, one moving and one changing, and a third that
// stays: two bands, the moving sprite's rows before and after and the
// changed sprite's, nothing of the one that stayed.
TEST(SceneRedrawTest, OnlyTheRowsOfTheBlitsThatDifferAreMarked) {
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    SceneParts parts;
    // Stands at rows 7 and 8, between the two expected bands, so one band stretched over both
    // changes would be noticed.
    Surface still(4, 2);
    still.fill(0xFF00FF00u);
    std::vector<Placed> scene = {{&parts.background, 0, 0},
                                 {&parts.sprite, 2, 1},
                                 {&still, 20, 7},
                                 {&parts.otherSprite, 24, 11}};
    ASSERT_TRUE(drawOn(screen, scene));
    std::vector<std::uint32_t> shown = pixelsOf(screen);
    screen.pixels.takeChangedRows();
    // The sprite leaves rows 1 to 4 and takes rows 2 to 5, which join into the band 1 to 5.
    scene[1].y = 2;
    // Alters one screen pixel, (25, 12), yet rows 11 to 14 are marked: the blit counts as a whole.
    parts.otherSprite.setPixel(0xFF0000FFu, 1, 1);
    ASSERT_TRUE(drawOn(screen, scene));
    std::vector<RowBand> bands = screen.pixels.takeChangedRows();
    EXPECT_EQ(bands, (std::vector<RowBand>{{1, 5}, {11, 14}}));
    EXPECT_EQ(changedRowsOutside(shown, pixelsOf(screen), bands), std::vector<int>{});
}

// Every writing access marks the rows it may change, until they are taken.
TEST(ChangedRowsTest, EveryWritingAccessMarksItsRows) {
    const std::pair<const char*, std::function<void(ScreenSurface&)>> writes[] = {
        {"a pixel set", [](ScreenSurface& s) { s.setPixel(1u, 3, 9); }},
        {"a pixel set outside", [](ScreenSurface& s) { s.setPixel(1u, 3, 40); }},
        {"a row written", [](ScreenSurface& s) { s.pixels.row(12)[0] = 1u; }},
        {"a blit",
         [](ScreenSurface& s) {
             Surface dot(2, 3);
             dot.fill(0xFF112233u);
             // Would reach rows 14 to 16; the screen ends at 15, so the band is cut to {14, 15}.
             s.draw(dot, 30, 14);
         }},
        {"a blit above the top",
         [](ScreenSurface& s) {
             Surface dot(2, 3);
             dot.fill(0xFF112233u);
             // Rows -2 and -1 fall above the screen, which leaves row 0 only.
             s.draw(dot, 4, -2);
         }},
        {"a blit off the side",
         [](ScreenSurface& s) {
             Surface dot(2, 3);
             dot.fill(0xFF112233u);
             // The rows are on the screen but column 40 is past its 32 columns, so no pixel is
             // written and no row marked.
             s.draw(dot, 40, 4);
         }},
        {"the memory written", [](ScreenSurface& s) { s.pixels.data()[0] = 1u; }},
        {"a fill", [](ScreenSurface& s) { s.fill(1u); }},
        {"a resize", [](ScreenSurface& s) { s.resize(kWidth, 4); }},
    };
    // Matched to writes by index, so an entry added to one list needs its partner at the same
    // place in the other.
    const std::vector<RowBand> expected[] = {{{9, 9}}, {},        {{12, 12}}, {{14, 15}}, {{0, 0}},
                                             {},       {{0, 15}}, {{0, 15}},  {{0, 3}}};
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        ScreenSurface screen;
        screen.resize(kWidth, kHeight);
        // Resizing marks the whole screen. Taking those rows here empties the record, and what
        // follows belongs to the single write.
        EXPECT_EQ(screen.pixels.takeChangedRows(), (std::vector<RowBand>{{0, 15}}));
        writes[i].second(screen);
        EXPECT_EQ(screen.pixels.takeChangedRows(), expected[i]) << writes[i].first;
        EXPECT_EQ(screen.pixels.takeChangedRows(), std::vector<RowBand>{}) << writes[i].first;
    }
}

TEST(ChangedRowsTest, ASurfaceThatIsNotShownMarksNothing) {
    Surface sprite(8, 8);
    sprite.fill(1u);
    EXPECT_FALSE(sprite.pixels.tracksChangedRows());
    EXPECT_EQ(sprite.pixels.takeChangedRows(), std::vector<RowBand>{});
}

TEST(SceneRedrawTest, AnotherBlendPathDrawsTheSceneAgain) {
    BlendPath before = blendPath();
    // Any path other than Scalar is swapped for Scalar, the Scalar one for Sse2.
    BlendPath other = before == BlendPath::Scalar ? BlendPath::Sse2 : BlendPath::Scalar;
    if (!blendPathSupported(other)) GTEST_SKIP() << "one blend path only";
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    SceneParts parts;
    ASSERT_TRUE(drawOn(screen, parts.scene));
    ASSERT_TRUE(setBlendPath(other));
    EXPECT_TRUE(drawOn(screen, parts.scene));
    EXPECT_FALSE(drawOn(screen, parts.scene));
    // The path is a setting of the whole process, so it is put back for the tests that run after
    // this one.
    setBlendPath(before);
}

// Which scenes do not depend on what was there before: those whose opaque
// blits cover every pixel.
struct Cover {
    std::string name;
    std::vector<Placed> (*scene)(SceneParts&, Surface& tile);
    // Whether the second and third pass may skip the scene; the first is drawn in either case.
    bool leftAsItIs;
};

class SceneCoverTest : public ::testing::TestWithParam<Cover> {};

std::vector<Placed> tiled(Surface& tile, int gapAt) {
    // Tiles start at x = -3, 5, 13, 21, 29 and y = -5, 3, 11, reaching past column 31 and row 15.
    // A gapAt of -1 matches no tile; 7 is i = 2, j = 1 and leaves out the one at (13, 3).
    std::vector<Placed> scene;
    // Columns outside, rows inside, shifted off the left and top edge, as
    // the tile map draws.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            if (i * 3 + j != gapAt) scene.push_back({&tile, i * 8 - 3, j * 8 - 5});
    return scene;
}

TEST_P(SceneCoverTest, AnUncoveredSceneIsAlwaysDrawn) {
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    screen.fill(0xFF808080u);
    SceneParts parts;
    Surface tile(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixel(0xFF000000u | std::uint32_t(x * 30 + y), x, y);
    std::vector<Placed> scene = GetParam().scene(parts, tile);
    for (int pass = 0; pass < 3; ++pass) {
        // Taken anew in each pass, because a half-transparent sprite over an uncovered spot blends
        // further every time and the starting picture keeps changing.
        std::vector<std::uint32_t> before = pixelsOf(screen);
        bool drawn = drawOn(screen, scene);
        EXPECT_EQ(drawn, pass == 0 || !GetParam().leftAsItIs) << "pass " << pass;
        EXPECT_EQ(pixelsOf(screen), drawnAtOnce(before, kWidth, kHeight, scene)) << "pass " << pass;
    }
}

const Cover kCovers[] = {
    {"Background", [](SceneParts& p, Surface&) { return p.scene; }, true},
    {"TilesEdgeToEdge", [](SceneParts&, Surface& tile) { return tiled(tile, -1); }, true},
    {"TilesWithOneMissing", [](SceneParts&, Surface& tile) { return tiled(tile, 7); }, false},
    {"BackgroundOneRowShort",
     [](SceneParts& p, Surface&) {
         // Moved down by one, the background leaves row 0 showing what was there before.
         return std::vector<Placed>{{&p.background, 0, 1}, {&p.sprite, 5, 3}};
     },
     false},
    {"BackgroundOneColumnShort",
     [](SceneParts& p, Surface&) {
         // Moved left by one, it leaves column 31 uncovered.
         return std::vector<Placed>{{&p.background, -1, 0}, {&p.sprite, 5, 3}};
     },
     false},
    {"TransparentSpritesOnly",
     [](SceneParts& p, Surface&) {
         return std::vector<Placed>{{&p.sprite, 5, 3}};
     },
     false},
    {"NothingDrawn", [](SceneParts&, Surface&) { return std::vector<Placed>{}; }, false},
};

INSTANTIATE_TEST_SUITE_P(Covers, SceneCoverTest, ::testing::ValuesIn(kCovers),
                         [](const ::testing::TestParamInfo<Cover>& info) {
                             return info.param.name;
                         });

TEST(SceneRedrawTest, ADestroyedSourceReplacedAtTheSameAddressIsDrawn) {
    ScreenSurface screen;
    screen.resize(kWidth, kHeight);
    SceneParts parts;
    auto sprite = std::make_unique<Surface>(4, 4);
    sprite->fill(0xFF0000FFu);
    std::vector<Placed> scene = {{&parts.background, 0, 0}, {sprite.get(), 2, 2}};
    ASSERT_TRUE(drawOn(screen, scene));
    // The same storage, reused for another picture of the same size.
    sprite->~Surface();
    // The scene's pointer, the position and the size all stay equal, so only the new picture's
    // contents tell it apart. The new object also gives the unique_ptr something valid to destroy
    // at the end.
    new (sprite.get()) Surface(4, 4);
    sprite->fill(0xFF00FF00u);
    std::vector<std::uint32_t> before = pixelsOf(screen);
    EXPECT_TRUE(drawOn(screen, scene));
    EXPECT_EQ(pixelsOf(screen), drawnAtOnce(before, kWidth, kHeight, scene));
}

}  // namespace
}  // namespace quenby
