#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "picture_gen/colour_book.h"
#include "picture_gen/script.h"

namespace quenby::pictures {

// A picture kept as text: one paint per pixel, row by row.
struct PixelArt {
    int width = 0;
    int height = 0;
    std::vector<Paint> pixels;
};

// The reusable parts of the sources: drawing templates ("def NAME
// param=default ... end") and pixel art ("pixels NAME", "map C=COLOUR ..."
// lines, then one "|" row per pixel row, "end").
class Definitions {
public:
    void read(const std::vector<Statement>& statements, const ColourBook& colours,
              Diagnostics& diagnostics);

    const Statement* templateNamed(const std::string& name) const;
    const PixelArt* pixelArt(const std::string& name) const;

private:
    std::map<std::string, const Statement*> templates_;
    std::map<std::string, PixelArt> pixelArt_;
};

}  // namespace quenby::pictures
