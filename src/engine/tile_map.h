#pragma once

#include <cstdint>

#include "engine/actor.h"
#include "gfx/grid.h"

namespace quenby {

class ImageList;
class IndexedImageList;

// The scrolling play field: a grid of tile indexes drawn under a fixed view
// at the back buffer's top-left corner. Its own position is the scroll
// position, the map pixel shown at the view's top-left corner.
class TileMap : public Actor {
public:
    static constexpr std::int32_t kEmptyCell = -1;

    TileMap();

    // Scrolls so that the followed actor stays near the focus point.
    void think() override;
    // Draws the cells under the view, also while invisible.
    void draw() override;

    // Takes the tile size from frame 0, leaving the list's current frame.
    void setTiles(ImageList* tiles);
    void setLookupTiles(IndexedImageList* tiles) { lookupTiles_ = tiles; }
    // A new grid with every cell 0; a map of no cells for sizes below 1 or
    // too large to hold.
    void resizeMap(int columns, int rows);
    // Ignored outside the map.
    void setCell(std::int32_t value, int column, int row);
    std::int32_t cell(int column, int row) const;
    // Also centres the focus and sets the margins to a quarter of the view.
    void setViewSize(int width, int height);
    void setFocus(int x, int y) { focus_ = {x, y}; }
    void setMargins(int all) { setMargins(all, all, all, all); }
    void setMargins(int horizontal, int vertical) {
        setMargins(horizontal, vertical, horizontal, vertical);
    }
    void setMargins(int right, int down, int left, int up);
    void setOutsideValue(std::uint8_t value) { outsideValue_ = value; }

    // The palette index of the lookup tile under map pixel (x, y), or the
    // outside value off the map or off the tile's lookup image.
    std::uint8_t lookup(int x, int y) const;

    struct Margins {
        int right = 0, left = 0, up = 0, down = 0;
    };
    struct Focus {
        int x = 0, y = 0;
    };

    Actor* follow = nullptr;

    int columns() const { return cells_.width(); }
    int rows() const { return cells_.height(); }
    int tileWidth() const { return tileWidth_; }
    int tileHeight() const { return tileHeight_; }
    int mapWidth() const { return mapWidth_; }
    int mapHeight() const { return mapHeight_; }
    int viewWidth() const { return viewWidth_; }
    int viewHeight() const { return viewHeight_; }
    int viewColumns() const { return viewColumns_; }
    int viewRows() const { return viewRows_; }
    const Focus& focus() const { return focus_; }
    const Margins& margins() const { return margins_; }
    std::uint8_t outsideValue() const { return outsideValue_; }

private:
    void recomputeSizes();

    ImageList* tiles_ = nullptr;
    IndexedImageList* lookupTiles_ = nullptr;
    std::uint8_t outsideValue_ = 255;
    Focus focus_;
    Margins margins_;
    int viewWidth_ = 1, viewHeight_ = 1;
    int viewColumns_ = 0, viewRows_ = 0;
    int tileWidth_ = 1, tileHeight_ = 1;
    int mapWidth_ = 1, mapHeight_ = 1;
    Grid<std::int32_t> cells_;
};

}  // namespace quenby
