#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image_list.h"
#include "gfx/palette.h"

namespace quenby::testing {

// One member of the sprite archive as the game uses it.
struct AssetMember {
    std::string name;
    std::string palette;
    int frames;
};

// The sprite files of the game's asset set with their alpha companions, and
// the palette each is drawn with.
std::vector<AssetMember> spriteMembers();
// The palettes of the asset set.
std::vector<std::string> paletteNames();

// Installs the embedded resources and opens the archive (resource 247) for
// the life of the object; closes it again afterwards.
class OpenArchive {
public:
    OpenArchive();
    ~OpenArchive();
};

// The names of the archive's members, in order (the archive must be open).
std::vector<std::string> archiveMemberNames();

// Loads a member's frames as palette indices (the archive must be open).
std::unique_ptr<IndexedImageList> loadIndexed(const std::string& name);

// Loads a palette's 256 colours (the archive must be open).
PaletteColours loadPalette(const std::string& name);

// The brightness 0..1 of a colour 0x??RRGGBB.
double luminance(std::uint32_t colour);

// The mean brightness of a rectangle of an indexed frame in a palette.
double meanLuminance(const IndexedImage& frame, const PaletteColours& palette, int x0, int y0,
                     int x1, int y1);

}  // namespace quenby::testing
