#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gfx/data_stream.h"
#include "gfx/surface.h"

namespace quenby {

// The names of the members of a stored ZIP archive, in archive order.
std::vector<std::string> archiveMembers(DataStream& archive);

// One sprite file's frames as they look with the current palette.
struct SheetRow {
    std::string name;
    std::vector<const Surface*> frames;
};

// Lays frames out row by row on a checkerboard (so transparency shows),
// wrapping at maxWidth, with a gap above each row for its caption. Each
// row's caption position is returned in captionY. A sheet of more than
// maxPixels is not made: picture stays null, width and height say how
// large it would have been.
struct ContactSheet {
    std::unique_ptr<Surface> picture;
    std::vector<int> captionY;
    int width = 0;
    int height = 0;
};
ContactSheet composeContactSheet(
    const std::vector<SheetRow>& rows, int maxWidth,
    std::uint64_t maxPixels = std::numeric_limits<std::uint64_t>::max());

}  // namespace quenby
