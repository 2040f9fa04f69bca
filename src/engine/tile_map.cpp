/*
 * Scrolls a view over a grid of tile numbers, using the actor's position as the view's top-left
 * corner in map pixels. think moves that position after the followed actor, and draw and lookup
 * split pixel positions into a cell and an offset within its tile. Changes of tiles, map or view
 * size go through recomputeSizes, which keeps the derived sizes in step.
 */
#include "engine/tile_map.h"

#include <algorithm>

#include "gfx/image_list.h"

namespace quenby {

namespace {
// Far beyond any play field; keeps columns × rows and the pixel sizes in range.
constexpr long long kMaxCells = 1 << 20;
}  // namespace

TileMap::TileMap() {
    category = 5;
    cells_.allocate(1, 1);
    recomputeSizes();
}

void TileMap::recomputeSizes() {
    // Rounds up: a 650-pixel view over 32-pixel tiles needs (650 + 31) / 32 = 21 columns.
    viewColumns_ = (viewWidth_ + tileWidth_ - 1) / tileWidth_;
    viewRows_ = (viewHeight_ + tileHeight_ - 1) / tileHeight_;
    mapWidth_ = columns() * tileWidth_;
    mapHeight_ = rows() * tileHeight_;
}

void TileMap::setTiles(ImageList* tiles) {
    tiles_ = tiles;
    // Without a first frame the former tile size stays in force.
    if (Surface* first = tiles ? tiles->frame(0) : nullptr) {
        // A tile of no pixels would divide by zero below; it counts as 1.
        tileWidth_ = std::max(first->width(), 1);
        tileHeight_ = std::max(first->height(), 1);
    }
    recomputeSizes();
}

void TileMap::resizeMap(int columns, int rows) {
    bool fits = columns > 0 && rows > 0 && (long long)columns * rows <= kMaxCells;
    cells_.allocate(fits ? columns : 0, fits ? rows : 0);
    recomputeSizes();
}

void TileMap::setCell(std::int32_t value, int column, int row) {
    if (cells_.inBounds(column, row)) cells_.set(value, column, row);
}

std::int32_t TileMap::cell(int column, int row) const {
    return cells_.inBounds(column, row) ? cells_.get(column, row) : kEmptyCell;
}

void TileMap::setViewSize(int width, int height) {
    viewWidth_ = std::max(width, 0);
    viewHeight_ = std::max(height, 0);
    recomputeSizes();
    // A new view size puts the focus at its centre and the margins back to a quarter, so
    // setMargins has to come after it.
    focus_ = {viewWidth_ / 2, viewHeight_ / 2};
    margins_ = {viewWidth_ / 4, viewWidth_ / 4, viewHeight_ / 4, viewHeight_ / 4};
}

void TileMap::setMargins(int right, int down, int left, int up) {
    margins_ = {right, left, up, down};
}

void TileMap::think() {
    if (!follow) return;
    int sx = pixelX(), sy = pixelY();
    int tx = follow->pixelX(), ty = follow->pixelY();
    // With sx 0, focus 320, right margin 160 and the target at 500, the target is 180 past the
    // focus, so sx becomes 500 - 320 - 160 = 20. Within the margins the view stays still.
    int fx = sx + focus_.x;
    if (fx - tx > margins_.left) {
        sx = tx - focus_.x + margins_.left;
    } else if (tx - fx > margins_.right) {
        sx = tx - focus_.x - margins_.right;
    }
    int fy = sy + focus_.y;
    if (fy - ty > margins_.up) {
        sy = ty - focus_.y + margins_.up;
    } else if (ty - fy > margins_.down) {
        sy = ty - focus_.y - margins_.down;
    }
    if (sx < 0) {
        sx = 0;
    } else if (sx >= mapWidth_ - viewWidth_) {
        sx = mapWidth_ - viewWidth_;
    }
    if (sy < 0) {
        sy = 0;
    } else if (sy >= mapHeight_ - viewHeight_) {
        sy = mapHeight_ - viewHeight_;
    }
    setPositionXY(float(sx), float(sy));
}

void TileMap::draw() {
    if (!tiles_) return;
    int sx = pixelX(), sy = pixelY();
    int c0 = sx / tileWidth_, ox = sx % tileWidth_;
    int r0 = sy / tileHeight_, oy = sy % tileHeight_;
    // Runs one column and one row past the view's count, because scrolling uncovers part of
    // another tile: at sx 40 with 32-pixel tiles, column 1 is drawn first, at -8.
    for (int i = 0; i <= viewColumns_; ++i) {
        for (int j = 0; j <= viewRows_; ++j) {
            std::int32_t value = cell(c0 + i, r0 + j);
            if (value == kEmptyCell) continue;
            tiles_->drawFrame(i * tileWidth_ - ox, j * tileHeight_ - oy, value);
        }
    }
}

std::uint8_t TileMap::lookup(int x, int y) const {
    int column = x / tileWidth_, xi = x % tileWidth_;
    int row = y / tileHeight_, yi = y % tileHeight_;
    if (!cells_.inBounds(column, row) || !lookupTiles_) return outsideValue_;
    const IndexedImage* image = lookupTiles_->select(cells_.get(column, row));
    // Division truncates towards zero, so x = -5 gives column 0 with xi -5; the bounds test on the
    // tile image turns it away.
    if (!image || !image->pixels.inBounds(xi, yi)) return outsideValue_;
    return image->pixel(xi, yi);
}

}  // namespace quenby
