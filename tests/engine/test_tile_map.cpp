#include <gtest/gtest.h>

#include "engine/tile_map.h"
#include "engine_helpers.h"
#include "gfx/image_list.h"

namespace quenby {
namespace {

using testing::clearedScreen;
using testing::solid;

constexpr std::uint32_t kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// The game's map: 60 × 4 tiles of 105 × 75 pixels under a 420 × 300 view,
// margins 0, 253 outside.
class TileMapTest : public ::testing::Test {
protected:
    TileMapTest() {
        for (std::uint32_t colour : kColours) tiles.append(solid(105, 75, colour));
        for (int i = 0; i < 3; ++i) {
            IndexedImage* image = lookups.appendNew(105, 75);
            image->fill(std::uint8_t(10 + i));
        }
        // A lookup image smaller than the tile.
        lookups.appendNew(50, 30)->fill(99);
        map.setTiles(&tiles);
        map.setLookupTiles(&lookups);
        map.resizeMap(60, 4);
        map.setViewSize(420, 300);
        map.setMargins(0);
        map.setOutsideValue(253);
        for (int c = 0; c < 60; ++c) {
            for (int r = 0; r < 4; ++r) map.setCell(c % 3, c, r);
        }
        follower.setPosition(0, 0, 0);
        map.follow = &follower;
    }

    // Puts the followed actor at an offset from the focus point of the view
    // at scroll position (sx, sy), then scrolls once.
    void scrollFrom(int sx, int sy, int dx, int dy) {
        map.setPositionXY(float(sx), float(sy));
        follower.setPosition(float(sx + map.focus().x + dx), float(sy + map.focus().y + dy), 0);
        map.think();
    }

    ImageList tiles;
    IndexedImageList lookups;
    TileMap map;
    Actor follower;
};

TEST(TileMapDefaultsTest, Construction) {
    TileMap map;
    EXPECT_EQ(map.category, 5);
    EXPECT_EQ(map.outsideValue(), 255);
    EXPECT_EQ(map.columns(), 1);
    EXPECT_EQ(map.rows(), 1);
    EXPECT_EQ(map.cell(0, 0), 0);
    EXPECT_EQ(map.tileWidth(), 1);
    EXPECT_EQ(map.viewWidth(), 1);
    EXPECT_EQ(map.follow, nullptr);
    EXPECT_EQ(map.lookup(0, 0), 255);  // no lookup tiles
}

TEST_F(TileMapTest, SizesComeFromTheTilesAndTheView) {
    EXPECT_EQ(map.tileWidth(), 105);
    EXPECT_EQ(map.tileHeight(), 75);
    EXPECT_EQ(map.mapWidth(), 6300);
    EXPECT_EQ(map.mapHeight(), 300);
    EXPECT_EQ(map.viewColumns(), 4);
    EXPECT_EQ(map.viewRows(), 4);
    map.setViewSize(421, 301);
    EXPECT_EQ(map.viewColumns(), 5);
    EXPECT_EQ(map.viewRows(), 5);
    EXPECT_EQ(map.focus().x, 210);
    EXPECT_EQ(map.focus().y, 150);
    EXPECT_EQ(map.margins().left, 105);
    EXPECT_EQ(map.margins().right, 105);
    EXPECT_EQ(map.margins().up, 75);
    EXPECT_EQ(map.margins().down, 75);
    EXPECT_EQ(tiles.currentIndex(), 2);  // setTiles left the current frame alone
}

TEST_F(TileMapTest, MarginSetters) {
    map.setMargins(1, 2);
    EXPECT_EQ(map.margins().right, 1);
    EXPECT_EQ(map.margins().left, 1);
    EXPECT_EQ(map.margins().up, 2);
    EXPECT_EQ(map.margins().down, 2);
    map.setMargins(1, 2, 3, 4);  // right, down, left, up
    EXPECT_EQ(map.margins().right, 1);
    EXPECT_EQ(map.margins().down, 2);
    EXPECT_EQ(map.margins().left, 3);
    EXPECT_EQ(map.margins().up, 4);
}

struct ScrollCase {
    int sx, dx;
    int expected;
};

TEST_F(TileMapTest, FollowWithMarginsZeroAndTheClamp) {
    const ScrollCase cases[] = {
        {1000, 0, 1000},    // standing at the focus point
        {1000, 30, 1030},   // 30 right of it
        {1000, -30, 970},   // 30 left of it
        {5870, 30, 5880},   // stops at map width - view width
        {5880, 100, 5880},  // far past it
        {5850, 31, 5880},   // one pixel past the edge
        {5850, 30, 5880},   // exactly at it
        {20, -30, 0},       // never left of the map
        {0, -500, 0},       // nor far left of it
    };
    for (const ScrollCase& c : cases) {
        scrollFrom(c.sx, 0, c.dx, 0);
        EXPECT_EQ(map.pixelX(), c.expected) << c.sx << " + " << c.dx;
        EXPECT_EQ(map.pixelY(), 0);  // the map is exactly as high as the view
    }
}

TEST_F(TileMapTest, MarginsLetTheActorStrayBeforeTheViewMoves) {
    map.setMargins(40, 10, 20, 5);  // right, down, left, up
    const ScrollCase cases[] = {
        {1000, 40, 1000},
        {1000, 41, 1001},
        {1000, -20, 1000},
        {1000, -25, 995},
    };
    for (const ScrollCase& c : cases) {
        scrollFrom(c.sx, 0, c.dx, 0);
        EXPECT_EQ(map.pixelX(), c.expected) << c.dx;
    }
}

TEST_F(TileMapTest, VerticalScrollClampsToTheMap) {
    map.resizeMap(60, 8);  // 600 pixels high
    scrollFrom(0, 100, 0, 50);
    EXPECT_EQ(map.pixelY(), 150);
    scrollFrom(0, 100, 0, -150);
    EXPECT_EQ(map.pixelY(), 0);
    scrollFrom(0, 250, 0, 200);
    EXPECT_EQ(map.pixelY(), 300);
}

TEST_F(TileMapTest, ScrollKeepsZAndNeedsAFollowActor) {
    map.setPosition(500, 0, 7);
    follower.setPosition(3000, 0, 0);
    map.think();
    EXPECT_FLOAT_EQ(map.position().z, 7);
    map.follow = nullptr;
    map.setPositionXY(500, 0);
    map.think();
    EXPECT_EQ(map.pixelX(), 500);
}

TEST_F(TileMapTest, NeverAges) {
    map.follow = nullptr;
    map.setLifetime(0);
    map.think();
    map.think();
    EXPECT_FALSE(map.dead);
}

TEST_F(TileMapTest, DrawsPartialTilesFromTheScrollPosition) {
    ScreenSurface& s = clearedScreen();
    map.visible = false;  // the map draws all the same
    map.setPositionXY(100, 0);
    map.draw();
    EXPECT_EQ(s.pixel(0, 0), kColours[0]);
    EXPECT_EQ(s.pixel(4, 0), kColours[0]);  // column 0 at x = -100
    EXPECT_EQ(s.pixel(5, 0), kColours[1]);  // column 1 at x = 5
    EXPECT_EQ(s.pixel(110, 299), kColours[2]);
    EXPECT_EQ(s.pixel(419, 150), kColours[(100 + 419) / 105 % 3]);
}

TEST_F(TileMapTest, EmptyCellsLeaveTheBackBufferAlone) {
    ScreenSurface& s = clearedScreen();
    s.fill(0xFF777777u);
    for (int c = 0; c < 60; ++c) map.setCell(TileMap::kEmptyCell, c, 1);
    map.setPositionXY(0, 0);
    map.draw();
    EXPECT_EQ(s.pixel(10, 74), kColours[0]);
    EXPECT_EQ(s.pixel(10, 75), 0xFF777777u);
    EXPECT_EQ(s.pixel(300, 149), 0xFF777777u);
    EXPECT_EQ(s.pixel(10, 150), kColours[0]);
}

TEST_F(TileMapTest, DrawNeedsTiles) {
    ScreenSurface& s = clearedScreen();
    map.setTiles(nullptr);
    map.draw();
    EXPECT_EQ(s.pixel(0, 0), 0u);
}

struct LookupCase {
    int x, y;
    int expected;
};

TEST_F(TileMapTest, LookupInsideAndOutside) {
    map.setCell(3, 2, 1);  // the small lookup image
    map.setCell(TileMap::kEmptyCell, 4, 0);
    map.setCell(77, 5, 0);  // beyond the list: its frame 0
    const LookupCase cases[] = {
        {0, 0, 10},
        {104, 74, 10},
        {105, 0, 11},
        {6299, 299, 10 + 59 % 3},
        {-1, 0, 253},
        {-104, 10, 253},
        {-105, 10, 253},
        {0, -1, 253},
        {6300, 0, 253},
        {0, 300, 253},
        {210 + 49, 75 + 29, 99},
        {210 + 50, 75, 253},
        {210, 75 + 30, 253},
        {420, 0, 10},
        {525, 0, 10},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(map.lookup(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(TileMapTest, SetCellOutsideTheMapIsIgnored) {
    map.setCell(2, 60, 0);
    map.setCell(2, -1, 0);
    map.setCell(2, 0, 4);
    EXPECT_EQ(map.cell(59, 3), 59 % 3);
    EXPECT_EQ(map.cell(60, 0), TileMap::kEmptyCell);
}

TEST_F(TileMapTest, AMapOfNoCells) {
    map.resizeMap(0, 4);
    EXPECT_EQ(map.columns(), 0);
    EXPECT_EQ(map.mapWidth(), 0);
    EXPECT_EQ(map.lookup(0, 0), 253);
    map.resizeMap(1 << 16, 1 << 16);  // far too large: no cells either
    EXPECT_EQ(map.columns(), 0);
    map.resizeMap(2, 3);
    EXPECT_EQ(map.cell(1, 2), 0);
}

}  // namespace
}  // namespace quenby
