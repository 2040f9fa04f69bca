#include "picture_assets.h"

#include "gfx/data_stream.h"
#include "platform/embedded_resources.h"

namespace quenby::testing {

const std::vector<AssetMember>& spriteMembers() {
    static const std::vector<AssetMember> members = {
        {"intro.ani", "intro.pal", 1},       {"asfalt.ani", "game.pal", 6},
        {"bitch.ani", "game.pal", 4},        {"guy.ani", "game.pal", 4},
        {"slips.ani", "game.pal", 2},        {"slips_mask.ani", "game.pal", 2},
        {"spelplan.ani", "game.pal", 11},    {"font.ani", "game.pal", 15},
        {"beercan.ani", "game.pal", 3},      {"bilen.ani", "game.pal", 3},
        {"bilen_mask.ani", "game.pal", 1},   {"bilen_a.ani", "game.pal", 1},
        {"statist.ani", "game.pal", 5},      {"orvel.ani", "game.pal", 3},
        {"pemko.ani", "game.pal", 2},        {"ruzzo.ani", "game.pal", 2},
        {"damli.ani", "game.pal", 1},        {"hinder.ani", "game.pal", 5},
        {"hinder_mask.ani", "game.pal", 5},  {"heart.ani", "game.pal", 2},
        {"liv.ani", "game.pal", 4},          {"splash.ani", "game.pal", 1},
        {"school.ani", "game.pal", 4},       {"t_girls.ani", "game.pal", 4},
        {"school_skylt.ani", "game.pal", 4}, {"quenby.ani", "game.pal", 1},
        {"bm_boys.ani", "game.pal", 2},      {"annons1.ani", "ad1.pal", 2},
        {"annons2.ani", "ad2.pal", 2},       {"annons4.ani", "ad4.pal", 2},
    };
    return members;
}

const std::vector<std::string>& paletteNames() {
    static const std::vector<std::string> names = {"intro.pal", "game.pal", "ad1.pal", "ad2.pal",
                                                   "ad4.pal"};
    return names;
}

OpenArchive::OpenArchive() {
    setModuleResources(&embeddedResources());
    openArchive(247);
}

OpenArchive::~OpenArchive() {
    closeArchive();
}

std::vector<std::string> archiveMemberNames() {
    std::vector<std::string> names;
    walkArchive(resourceArchive(), [&](std::string_view name, std::span<const std::uint8_t>) {
        names.emplace_back(name);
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
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

double meanLuminance(const IndexedImage& frame, const PaletteColours& palette, int x0, int y0,
                     int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            sum += luminance(palette[frame.pixel(x, y)]);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

}  // namespace quenby::testing
