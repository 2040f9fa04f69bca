// The headless runner: loads a stored ZIP archive of sprites and palettes
// (a file, or the program's own resource 247) and writes its frames to PNG,
// as a contact sheet of every frame or as chosen single frames.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/palette.h"
#include "platform/embedded_resources.h"
#include "runner/contact_sheet.h"
#include "runner/png_output.h"

namespace {

using namespace quenby;

constexpr int kArchiveResource = 247;

struct Options {
    std::string archive;   // empty: the embedded resource
    std::string palette;   // empty: the first palette of the archive
    std::string sheet;     // contact sheet output
    std::vector<std::pair<std::string, int>> frames;  // member, frame index
    std::string outPrefix = "frame";
    int scale = 1;
};

void usage() {
    std::fprintf(stderr,
                 "usage: quenby_runner [--archive FILE] [--palette NAME] [--scale N]\n"
                 "                     [--sheet OUT.png] [--frame MEMBER:INDEX]... [--out PREFIX]\n"
                 "Loads the archive (default: the program's own) and writes a contact sheet of\n"
                 "every frame, or the chosen frames as PREFIX-MEMBER-INDEX.png.\n");
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--archive" && (v = value())) {
            options.archive = v;
        } else if (arg == "--palette" && (v = value())) {
            options.palette = v;
        } else if (arg == "--sheet" && (v = value())) {
            options.sheet = v;
        } else if (arg == "--out" && (v = value())) {
            options.outPrefix = v;
        } else if (arg == "--scale" && (v = value())) {
            options.scale = std::atoi(v);
            if (options.scale < 1 || options.scale > 8) return false;
        } else if (arg == "--frame" && (v = value())) {
            std::string spec = v;
            size_t colon = spec.rfind(':');
            if (colon == std::string::npos) return false;
            options.frames.emplace_back(spec.substr(0, colon), std::atoi(spec.c_str() + colon + 1));
        } else {
            return false;
        }
    }
    return !options.sheet.empty() || !options.frames.empty();
}

bool endsWith(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Loads the archive into the program's archive stream.
bool loadArchive(const Options& options) {
    if (options.archive.empty()) {
        openArchive(kArchiveResource);
    } else {
        DataStream file;
        if (!file.open(options.archive)) return false;
        DataStream& archive = resourceArchive();
        archive.close();
        archive.append(file.data(), file.size());
        archive.rewind();
    }
    return resourceArchive().size() != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    setModuleResources(&embeddedResources());
    if (!loadArchive(options)) {
        std::fprintf(stderr, "quenby_runner: no archive to load (%s)\n",
                     options.archive.empty() ? "resource 247 is not embedded" : options.archive.c_str());
        return 1;
    }

    std::vector<std::string> members = archiveMembers(resourceArchive());
    std::string paletteName = options.palette;
    for (const std::string& m : members) {
        if (paletteName.empty() && endsWith(m, ".pal")) paletteName = m;
    }
    Palette palette;
    if (!paletteName.empty()) palette.load(paletteName);
    palette.apply();

    std::vector<std::unique_ptr<ImageList>> lists;
    std::vector<SheetRow> rows;
    for (const std::string& m : members) {
        if (!endsWith(m, ".ani")) continue;
        auto list = std::make_unique<ImageList>();
        list->load(m);
        SheetRow row{m + " (" + std::to_string(list->count()) + ")", {}};
        for (int i = 0; i < list->count(); ++i) row.frames.push_back(list->frame(i));
        rows.push_back(std::move(row));
        lists.push_back(std::move(list));
    }

    int failures = 0;
    if (!options.sheet.empty()) {
        ContactSheet sheet = composeContactSheet(rows, 1280);
        std::vector<Caption> captions;
        for (size_t r = 0; r < rows.size(); ++r) captions.push_back({6, sheet.captionY[r], rows[r].name});
        if (savePng(*sheet.picture, options.sheet, options.scale, captions)) {
            std::printf("wrote %s: %zu sprite files, palette %s\n", options.sheet.c_str(), rows.size(),
                        paletteName.empty() ? "(default ramp)" : paletteName.c_str());
        } else {
            std::fprintf(stderr, "quenby_runner: cannot write %s\n", options.sheet.c_str());
            ++failures;
        }
    }
    for (const auto& [member, index] : options.frames) {
        ImageList list;
        if (!list.load(member) || index < 0 || index >= list.count()) {
            std::fprintf(stderr, "quenby_runner: no frame %d in %s\n", index, member.c_str());
            ++failures;
            continue;
        }
        std::string path = options.outPrefix + "-" + member + "-" + std::to_string(index) + ".png";
        if (savePng(*list.frame(index), path, options.scale)) {
            std::printf("wrote %s\n", path.c_str());
        } else {
            ++failures;
        }
    }
    closeArchive();
    return failures == 0 ? 0 : 1;
}
