#pragma once

#include <string>
#include <vector>

#include "gfx/surface.h"

namespace quenby {

struct Caption {
    int x, y;
    std::string text;
};

// Saves a surface as a PNG picture, enlarged by a whole factor with
// nearest-neighbour pixels, with optional captions in a plain font.
bool savePng(const Surface& surface, const std::string& path, int scale = 1,
             const std::vector<Caption>& captions = {});

}  // namespace quenby
