/*
 * Gives the picture tests plain access to the game's sprite and palette assets and measures
 * brightness. The name lists come from the game's asset tables, while archiveMemberNames reports
 * what is really stored, so the two can be compared. The loaders and the name walk need an
 * OpenArchive alive around them.
 */
#include "picture_assets.h"

#include "game/sprite_assets.h"
#include "gfx/data_stream.h"
#include "platform/embedded_resources.h"

namespace quenby::testing {

std::vector<AssetMember> spriteMembers() {
    std::vector<AssetMember> members;
    for (const SpriteAsset& asset : kSpriteAssets) {
        members.push_back({asset.member, asset.palette, asset.frames});
        if (asset.alphaFrames > 0) {
            std::string member = asset.member;
            // The suffix goes before the four-character extension, so "bilen.ani" gives
            // "bilen_a.ani". The companion shares its sprite's palette.
            members.push_back(
                {member.insert(member.size() - 4, "_a"), asset.palette, asset.alphaFrames});
        }
    }
    return members;
}

std::vector<std::string> paletteNames() {
    std::vector<std::string_view> palettes = paletteAssets();
    return {palettes.begin(), palettes.end()};
}

OpenArchive::OpenArchive() {
    // The archive is itself a resource, so the resources must be installed before it is opened.
    setModuleResources(&embeddedResources());
    openArchive(kArchiveResource);
}

OpenArchive::~OpenArchive() {
    // The module resources stay installed; only the archive is closed.
    closeArchive();
}

std::vector<std::string> archiveMemberNames() {
    std::vector<std::string> names;
    walkArchive(resourceArchive(), [&](std::string_view name, std::span<const std::uint8_t>) {
        names.emplace_back(name);
        // False lets the walk go on to the next member.
        return false;
    });
    return names;
}

std::unique_ptr<IndexedImageList> loadIndexed(const std::string& name) {
    auto list = std::make_unique<IndexedImageList>();
    list->load(name);
    return list;
}

PaletteColours loadPalette(const std::string& name) {
    Palette palette;
    palette.load(name);
    return palette.entries;
}

double luminance(std::uint32_t colour) {
    double r = (colour >> 16 & 0xFF) / 255.0, g = (colour >> 8 & 0xFF) / 255.0,
           b = (colour & 0xFF) / 255.0;
    // The weights add up to 1, so white gives 1 and pure red 0.299. The top byte plays no part.
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

double meanLuminance(const IndexedImage& frame, const PaletteColours& palette, int x0, int y0,
                     int x1, int y1) {
    double sum = 0;
    int n = 0;
    // Both corners are included: x0 = 0 and x1 = 3 cover four columns. A reversed rectangle has no
    // pixels and gives 0.
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            sum += luminance(palette[frame.pixel(x, y)]);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

}  // namespace quenby::testing
