// The picture preview: loads the generated archive and font strip with the
// game's own readers and writes PNG pictures to look at: a contact sheet of
// every member (each with its palette), a whole sample track with its
// actors, three screens of it with the head-up display, the title and the
// three advertisements with their prompts.
// Usage: quenby_picture_preview ARCHIVE STRIP OUTPUT_DIR [SEED]
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/palette.h"
#include "picture_gen/track_scene.h"
#include "runner/png_output.h"

namespace {

using namespace quenby;

constexpr int kGap = 6;
constexpr int kCaption = 16;
constexpr int kSheetWidth = 1280;

struct SheetRow {
    std::string caption;
    std::vector<const Surface*> frames;
};

// Lays the frames out row by row on a checkerboard (so that transparency
// shows), wrapping at the sheet width, with a caption above each row.
std::unique_ptr<Surface> composeSheet(const std::vector<SheetRow>& rows,
                                      const pictures::TrackScene& scene) {
    struct Place {
        const Surface* frame;
        int x, y;
    };
    std::vector<Place> places;
    std::vector<std::pair<int, std::string>> captions;
    int y = kGap;
    for (const SheetRow& row : rows) {
        captions.emplace_back(y, row.caption);
        y += kCaption;
        int x = kGap, lineHeight = 0;
        for (const Surface* frame : row.frames) {
            if (x > kGap && x + frame->width() > kSheetWidth) {
                x = kGap;
                y += lineHeight + kGap;
                lineHeight = 0;
            }
            places.push_back({frame, x, y});
            x += frame->width() + kGap;
            lineHeight = std::max(lineHeight, frame->height());
        }
        y += lineHeight + kGap;
    }
    auto sheet = std::make_unique<Surface>(kSheetWidth, y);
    for (int py = 0; py < sheet->height(); ++py) {
        for (int px = 0; px < sheet->width(); ++px) {
            sheet->setPixel(((px / 8 + py / 8) % 2) ? 0xFFB8B8C0 : 0xFFDCDCE4, px, py);
        }
    }
    for (const Place& p : places) sheet->draw(*p.frame, p.x, p.y);
    for (const auto& [cy, text] : captions) scene.drawText(*sheet, kGap, cy, text, 0x000000);
    return sheet;
}

// The palette each member is drawn with in the game.
std::string paletteOf(const std::string& member) {
    if (member == "intro.ani") return "intro.pal";
    if (member == "annons1.ani") return "ad1.pal";
    if (member == "annons2.ani") return "ad2.pal";
    if (member == "annons4.ani") return "ad4.pal";
    return "game.pal";
}

bool writeSheet(const std::string& archivePath, const std::string& stripPath,
                const std::string& out, const pictures::TrackScene& scene) {
    openArchive(archivePath);
    DataStream& archive = resourceArchive();
    if (archive.size() == 0) return false;
    std::vector<std::unique_ptr<ImageList>> lists;
    std::vector<SheetRow> rows;
    std::vector<std::string> members;
    walkArchive(archive, [&](std::string_view name, std::span<const std::uint8_t>) {
        members.emplace_back(name);
        return false;
    });
    for (const std::string& member : members) {
        if (member.size() < 4 || member.compare(member.size() - 4, 4, ".ani") != 0) continue;
        Palette palette;
        palette.load(paletteOf(member));
        palette.apply();
        auto list = std::make_unique<ImageList>();
        list->load(member);
        SheetRow row{member + " (" + std::to_string(list->count()) + ") " + paletteOf(member), {}};
        for (int i = 0; i < list->count(); ++i) row.frames.push_back(list->frame(i));
        rows.push_back(std::move(row));
        lists.push_back(std::move(list));
    }
    Palette ad4;
    ad4.load("ad4.pal");
    closeArchive();
    ad4.apply();
    auto strip = std::make_unique<ImageList>();
    strip->load(stripPath);
    rows.push_back({"resource 248 (font strip) ad4.pal", {strip->frame(0)}});
    lists.push_back(std::move(strip));
    return savePng(*composeSheet(rows, scene), out);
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
    int failures = 0;
    pictures::TrackScene scene;
    if (!scene.load(argv[1], argv[2])) {
        std::fprintf(stderr, "quenby_picture_preview: cannot load the assets\n");
        return 1;
    }
    if (!writeSheet(argv[1], argv[2], dir + "/sheet.png", scene)) ++failures;
    for (int level = 0; level < 2; ++level) {
        scene.generate(seed + std::uint32_t(level), level);
        std::string suffix = std::to_string(level);
        failures += !savePng(*scene.drawTrack(), dir + "/track" + suffix + ".png");
        failures += !savePng(*scene.drawScreen(0, 110, 150, false),
                             dir + "/screen_start" + suffix + ".png", 2);
        failures += !savePng(*scene.drawScreen(2600, 2800, 120, false),
                             dir + "/screen_mid" + suffix + ".png", 2);
        failures += !savePng(*scene.drawScreen(5880, 6045, 180, true),
                             dir + "/screen_end" + suffix + ".png", 2);
    }
    failures += !savePng(*scene.drawTitle(), dir + "/title.png", 2);
    for (int i = 0; i < 3; ++i) {
        failures +=
            !savePng(*scene.drawAdvertisement(i), dir + "/ad" + std::to_string(i + 1) + ".png", 2);
    }
    std::printf("wrote the preview pictures to %s\n", dir.c_str());
    return failures == 0 ? 0 : 1;
}
