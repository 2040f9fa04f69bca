// The track pictures against the rules that place and test things on them:
// every non-transparent pixel of a border tile is solid for the car, so the
// borders must be solid, their road parts empty, the standing spots
// reachable, the crossings open and neighbouring columns seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "picture_assets.h"

namespace quenby::testing {
namespace {

constexpr int kTile = 105;
constexpr int kRowHeight = 75;
constexpr int kOpenRoad = 11;  // a tile of plain asphalt, drivable everywhere

// The bottom-border types that may follow each type, and the start of
// every track.
const std::vector<std::pair<int, int>>& bottomJoins() {
    static const std::vector<std::pair<int, int>> joins = {
        {0, 0}, {0, 1}, {0, 5}, {1, 2}, {1, 3}, {1, 4},  {2, 0}, {2, 1}, {2, 5},
        {3, 2}, {3, 4}, {4, 2}, {4, 3}, {5, 6}, {5, 10}, {6, 0}, {6, 1}, {10, 6}};
    return joins;
}
const std::vector<std::pair<int, int>>& topJoins() {
    static const std::vector<std::pair<int, int>> joins = {
        {7, 7},         {7, 8}, {8, 9}, {8, kOpenRoad}, {kOpenRoad, kOpenRoad},
        {kOpenRoad, 9}, {9, 7}, {9, 8}};
    return joins;
}

class TrackGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        tiles_ = loadIndexed("spelplan.ani");
        ASSERT_EQ(tiles_->count(), 11);
        palette_ = loadPalette("game.pal");
    }

    bool solidInTile(int tile, int x, int y) {
        if (tile == kOpenRoad) return false;
        return tiles_->select(tile)->pixel(x, y) != 253;
    }

    // Whether the track point (x, y) is solid on a stretch of columns whose
    // top and bottom tiles are given; column 0 starts at x 0, the road rows
    // 1 and 2 are drivable asphalt, and beyond the stretch is outside.
    bool solid(const std::vector<int>& top, const std::vector<int>& bottom, int x, int y) {
        if (x < 0 || y < 0 || y >= 4 * kRowHeight || x >= int(top.size()) * kTile) return false;
        int c = x / kTile, row = y / kRowHeight;
        if (row == 1 || row == 2) return false;
        return solidInTile(row == 0 ? top[size_t(c)] : bottom[size_t(c)], x % kTile,
                           y % kRowHeight);
    }

    // The car's four probe points at (x, y) all drivable.
    bool carFits(const std::vector<int>& top, const std::vector<int>& bottom, int x, int y) {
        return !solid(top, bottom, x + 40, y + 20) && !solid(top, bottom, x + 40, y) &&
               !solid(top, bottom, x - 40, y + 20) && !solid(top, bottom, x - 40, y);
    }

    OpenArchive archive_;
    std::unique_ptr<IndexedImageList> tiles_;
    PaletteColours palette_{};
};

TEST_F(TrackGeometry, PlainBordersHaveNoHoles) {
    for (int tile : {0, 1, 2, 3, 4, 7}) {
        for (int y = 0; y < kRowHeight; ++y) {
            for (int x = 0; x < kTile; ++x) {
                ASSERT_TRUE(solidInTile(tile, x, y))
                    << "tile " << tile << " is open at " << x << "," << y;
            }
        }
    }
}

TEST_F(TrackGeometry, OpenSideStreetIsEmpty) {
    for (int y = 0; y < kRowHeight; ++y) {
        for (int x = 0; x < kTile; ++x) ASSERT_FALSE(solidInTile(10, x, y)) << x << "," << y;
    }
}

TEST_F(TrackGeometry, OpeningsReachTheRoadAndHideNoPockets) {
    // Every empty pixel of a corner tile is joined to the road edge (the
    // tile's bottom row for the top border, its top row for the bottom one)
    // through empty pixels: no enclosed holes the car could never leave.
    struct Corner {
        int tile;
        int roadRow;
    };
    for (Corner corner :
         {Corner{5, 0}, Corner{6, 0}, Corner{8, kRowHeight - 1}, Corner{9, kRowHeight - 1}}) {
        std::vector<int> reached(size_t(kTile * kRowHeight), 0);
        std::vector<std::pair<int, int>> todo;
        for (int x = 0; x < kTile; ++x) {
            if (!solidInTile(corner.tile, x, corner.roadRow)) todo.emplace_back(x, corner.roadRow);
        }
        int empty = 0;
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            if (x < 0 || y < 0 || x >= kTile || y >= kRowHeight || reached[size_t(y * kTile + x)])
                continue;
            if (solidInTile(corner.tile, x, y)) continue;
            reached[size_t(y * kTile + x)] = 1;
            ++empty;
            todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
        int allEmpty = 0;
        for (int y = 0; y < kRowHeight; ++y) {
            for (int x = 0; x < kTile; ++x) allEmpty += !solidInTile(corner.tile, x, y);
        }
        EXPECT_GT(empty, 0) << "tile " << corner.tile << " has no opening";
        EXPECT_EQ(empty, allEmpty) << "tile " << corner.tile << " has an enclosed hole";
    }
}

TEST_F(TrackGeometry, ColumnsJoinWithoutSeams) {
    // Along the boundary between two columns that may follow each other,
    // solid meets solid and empty meets empty, and the colours run on.
    auto check = [&](int a, int b, const char* border) {
        int mismatched = 0;
        for (int y = 0; y < kRowHeight; ++y) {
            bool left = solidInTile(a, kTile - 1, y), right = solidInTile(b, 0, y);
            EXPECT_EQ(left, right) << border << " " << a << " then " << b << " at row " << y;
            if (left && right) {
                double d = luminance(palette_[tiles_->select(a)->pixel(kTile - 1, y)]) -
                           luminance(palette_[tiles_->select(b)->pixel(0, y)]);
                if (d > 0.2 || d < -0.2) ++mismatched;
            }
        }
        EXPECT_LE(mismatched, 6) << border << " " << a << " then " << b
                                 << " change colour at the join";
    };
    for (auto [a, b] : bottomJoins()) check(a, b, "bottom");
    for (auto [a, b] : topJoins()) check(a, b, "top");
}

TEST_F(TrackGeometry, BordersMeetTheRoadAtItsEdges) {
    // The kerbs lie on the road's edges: the top border is solid on its last
    // row and the bottom border on its first, wherever they are not open.
    for (int x = 0; x < kTile; ++x) {
        EXPECT_TRUE(solidInTile(7, x, kRowHeight - 1)) << x;
        for (int tile : {0, 1, 2, 3, 4}) EXPECT_TRUE(solidInTile(tile, x, 0)) << tile << " " << x;
    }
}

// Where girls and nerds stand (x within their column, for a column type).
struct Spot {
    int type;
    int girlX, nerdX;
    int previousType;  // the column before (the girl of a type 0 column stands in it)
};

TEST_F(TrackGeometry, StandingSpotsArePavementTheCarCanReach) {
    const Spot spots[] = {{0, -25, 20, 0}, {0, -25, 20, 2}, {0, -25, 20, 6}, {1, 5, 50, 0},
                          {1, 5, 50, 6},   {4, 30, 70, 1},  {4, 30, 70, 3}};
    std::unique_ptr<IndexedImageList> girls = loadIndexed("bitch.ani");
    std::unique_ptr<IndexedImageList> nerds = loadIndexed("guy.ani");
    const int centreY = 260 - 35;
    for (const Spot& spot : spots) {
        std::vector<int> top = {7, 7, 7}, bottom = {spot.previousType, spot.type, 0};
        int girlX = kTile + spot.girlX, nerdX = kTile + spot.nerdX;
        for (int f = 0; f < 4; ++f) {
            for (auto [list, x] : {std::pair{girls.get(), girlX}, std::pair{nerds.get(), nerdX}}) {
                IndexedImage* frame = list->select(f);
                // The lowest painted row of the figure is its feet: they stand on solid pavement.
                int feet = -1;
                for (int y = 0; y < frame->height(); ++y) {
                    for (int fx = 0; fx < frame->width(); ++fx) {
                        if (frame->pixel(fx, y) != 253) feet = y;
                    }
                }
                ASSERT_GE(feet, 0);
                int feetY = centreY - frame->height() / 2 + feet;
                EXPECT_TRUE(solid(top, bottom, x, feetY)) << "type " << spot.type << " frame " << f;
                EXPECT_GE(feetY, 3 * kRowHeight) << "the figure stands on the road";
            }
            // The car's 30 x 10 pick-up box, 20 pixels behind its centre, must
            // be able to touch the girl's frame while the car's probes stay on
            // the road: count the car heights that do both.
            IndexedImage* girl = girls->select(f);
            int girlTop = centreY - girl->height() / 2, girlBottom = girlTop + girl->height() - 1;
            int reachable = 0;
            for (int carY = 75; carY < 300; ++carY) {
                int carX = girlX + 20;
                bool touches = carY - 5 <= girlBottom && carY + 4 >= girlTop;
                if (touches && carFits(top, bottom, carX, carY)) ++reachable;
            }
            EXPECT_GE(reachable, 8)
                << "type " << spot.type << ": the girl is out of the car's reach";
        }
    }
}

TEST_F(TrackGeometry, CarFitsOnTheRoadBetweenTheBorders) {
    std::vector<int> top = {7, 7, 7}, bottom = {0, 0, 0};
    int lowest = -1, highest = -1;
    for (int y = 0; y < 300; ++y) {
        if (carFits(top, bottom, 150, y)) {
            if (highest < 0) highest = y;
            lowest = y;
        }
    }
    EXPECT_EQ(highest, 75);
    EXPECT_EQ(lowest, 204);
    EXPECT_TRUE(carFits(top, bottom, 150, 125)) << "the car's starting height";
}

TEST_F(TrackGeometry, BystandersStandOnTheBottomBorder) {
    std::unique_ptr<IndexedImageList> bystanders = loadIndexed("statist.ani");
    for (int f : {0, 3}) {
        IndexedImage* frame = bystanders->select(f);
        int top = 280 - frame->height() / 2;
        EXPECT_LE(top + frame->height(), 300) << "frame " << f << " runs off the screen";
        int feet = -1;
        for (int y = 0; y < frame->height(); ++y) {
            for (int x = 0; x < frame->width(); ++x) {
                if (frame->pixel(x, y) != 253) feet = y;
            }
        }
        for (int type : {0, 1, 2, 3, 4}) {
            EXPECT_TRUE(solidInTile(type, 50, top + feet - 3 * kRowHeight)) << "type " << type;
        }
    }
}

TEST_F(TrackGeometry, CrossingObstaclesHaveAnOpeningToWalkThrough) {
    // Crossing obstacles start at x 105c + 15 of a type 6 column (top tile
    // 9), at the bottom (frames 0 and 1) or the top (frames 2 and 3), and
    // walk straight across the road and out through the other border.
    std::unique_ptr<IndexedImageList> obstacles = loadIndexed("hinder.ani");
    // The column before a crossing is type 5 or 10, with top tile 8 or 11.
    struct Crossing {
        std::vector<int> top, bottom;
    };
    const Crossing crossings[] = {
        {{7, 8, 9}, {0, 5, 6}}, {{8, 11, 9}, {0, 5, 6}}, {{8, 11, 9}, {5, 10, 6}}};
    for (const Crossing& c : crossings) {
        for (int f = 0; f < 4; ++f) {
            IndexedImage* frame = obstacles->select(f);
            int x0 = 2 * kTile + 15 - frame->width() / 2, x1 = x0 + frame->width() - 1;
            int minX = x1, maxX = x0;
            for (int y = 0; y < frame->height(); ++y) {
                for (int x = 0; x < frame->width(); ++x) {
                    if (frame->pixel(x, y) == 253) continue;
                    minX = std::min(minX, x0 + x);
                    maxX = std::max(maxX, x0 + x);
                }
            }
            for (int x = minX; x <= maxX; ++x) {
                for (int y = 0; y < 4 * kRowHeight; ++y) {
                    ASSERT_FALSE(solid(c.top, c.bottom, x, y))
                        << "frame " << f << " walks into the border at " << x << "," << y
                        << " (top " << c.top[1] << ")";
                }
            }
        }
    }
}

TEST_F(TrackGeometry, RoadIsLightEnoughForTheBlackLevelTitle) {
    std::unique_ptr<IndexedImageList> asphalt = loadIndexed("asfalt.ani");
    EXPECT_GT(meanLuminance(*asphalt->select(0), palette_, 0, 0, 104, 74), 0.55);
}

TEST_F(TrackGeometry, RoadMarksLeaveTheRestOfTheirTileEmpty) {
    // Frames 1 to 5 are drawn over frame 0 of every road tile with marks.
    std::unique_ptr<IndexedImageList> asphalt = loadIndexed("asfalt.ani");
    for (int f = 1; f < 6; ++f) {
        IndexedImage* frame = asphalt->select(f);
        int painted = 0;
        for (int y = 0; y < frame->height(); ++y) {
            for (int x = 0; x < frame->width(); ++x) painted += frame->pixel(x, y) != 253;
        }
        EXPECT_GT(painted, 40) << f;
        EXPECT_LT(painted, frame->width() * frame->height() / 2) << f;
    }
    IndexedImage* base = asphalt->select(0);
    for (int y = 0; y < base->height(); ++y) {
        for (int x = 0; x < base->width(); ++x) ASSERT_NE(base->pixel(x, y), 253) << x << "," << y;
    }
}

}  // namespace
}  // namespace quenby::testing
