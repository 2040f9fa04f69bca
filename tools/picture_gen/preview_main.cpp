// The picture preview: the freshly generated archive and font strip as the
// game shows them. It writes a contact sheet of the game's asset set (each
// sprite file with its palette, and the font strip) and then lets the
// headless runner play two levels of the real game on these pictures,
// writing a frame every so many ticks: the title, the roll-in, the road,
// the level end and the interlude with its advertisement.
// Usage: quenby_picture_preview ARCHIVE STRIP OUTPUT_DIR [SEED]
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/sprite_assets.h"
#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/palette.h"
#include "platform/embedded_resources.h"
#include "runner/contact_sheet.h"
#include "runner/play_session.h"
#include "runner/png_output.h"

namespace {

using namespace quenby;

constexpr int kSheetWidth = 1280;
constexpr int kCaptionX = 6;
constexpr int kFrameEvery = 150;

// The program's resources with the archive and the font strip read from
// the given files instead.
class PreviewResources {
public:
    bool load(const std::string& archivePath, const std::string& stripPath) {
        DataStream archive, strip;
        if (!archive.open(archivePath) || !strip.open(stripPath)) return false;
        archive_.assign(archive.data(), archive.data() + archive.size());
        strip_.assign(strip.data(), strip.data() + strip.size());
        std::vector<ResourceEntry> entries = {{ResourceType::RawData, kArchiveResource, "",
                                               archive_.data(), archive_.data() + archive_.size()},
                                              {ResourceType::RawData, kFontResource, "",
                                               strip_.data(), strip_.data() + strip_.size()}};
        for (const ResourceEntry& entry : embeddedResources().entries()) {
            bool replaced = entry.type == ResourceType::RawData &&
                            (entry.id == kArchiveResource || entry.id == kFontResource);
            if (!replaced) entries.push_back(entry);
        }
        table_ = ResourceTable(std::move(entries));
        return true;
    }
    const ResourceTable& table() const { return table_; }

private:
    std::vector<std::uint8_t> archive_, strip_;
    ResourceTable table_;
};

// Every sprite file of the asset set converted with its palette, as the
// game loads it, and the font strip with the palette the game leaves
// applied; on the runner's contact sheet.
bool writeSheet(const std::string& out) {
    openArchive(kArchiveResource);
    if (resourceArchive().size() == 0) return false;
    std::vector<std::unique_ptr<ImageList>> lists;
    std::vector<SheetRow> rows;
    Palette palette;
    for (const SpriteAsset& asset : kSpriteAssets) {
        palette.load(asset.palette);
        palette.apply();
        auto list = std::make_unique<ImageList>();
        list->load(asset.member);
        SheetRow row{
            std::string(asset.member) + " (" + std::to_string(list->count()) + ") " + asset.palette,
            {}};
        for (int i = 0; i < list->count(); ++i) row.frames.push_back(list->frame(i));
        rows.push_back(std::move(row));
        lists.push_back(std::move(list));
    }
    closeArchive();
    auto strip = std::make_unique<ImageList>();
    strip->load(kFontResource);
    rows.push_back({"resource " + std::to_string(kFontResource) + " (font strip) " +
                        kSpriteAssets.back().palette,
                    {strip->frame(0)}});
    lists.push_back(std::move(strip));

    ContactSheet sheet = composeContactSheet(rows, kSheetWidth);
    std::vector<Caption> captions;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        captions.push_back({kCaptionX, sheet.captionY[r], rows[r].name});
    }
    return savePng(*sheet.picture, out, 1, captions);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: quenby_picture_preview ARCHIVE STRIP OUTPUT_DIR [SEED]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::string dir = argv[3];
    std::uint32_t seed = argc > 4 ? std::uint32_t(std::strtoul(argv[4], nullptr, 10)) : 7;
    PreviewResources resources;
    if (!resources.load(argv[1], argv[2])) {
        std::fprintf(stderr, "quenby_picture_preview: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    setModuleResources(&resources.table());
    int failures = writeSheet(dir + "/sheet.png") ? 0 : 1;

    PlayOptions options;
    options.seed = seed;
    options.levelEnds = 2;
    options.frameEvery = kFrameEvery;
    options.outPrefix = dir + "/play";
    options.quiet = true;
    options.resources = &resources.table();
    PlaySummary summary = PlaySession(options).run();
    if (summary.framesWritten == 0) ++failures;
    std::printf("wrote the contact sheet and %d frames of play to %s\n", summary.framesWritten,
                dir.c_str());
    return failures == 0 ? 0 : 1;
}
