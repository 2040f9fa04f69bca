// The headless runner. With --play it runs the real game without a window,
// driven by an input script or by the autopilot, printing a line per event
// and writing chosen frames as PNG pictures. Otherwise it loads a stored ZIP
// archive of sprites and palettes (a file, or the program's own resource
// 247) and writes a contact sheet of every frame or chosen single frames.
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/indexed_image.h"
#include "gfx/palette.h"
#include "harness/replay_check.h"
#include "platform/embedded_resources.h"
#include "platform/registry.h"
#include "runner/contact_sheet.h"
#include "runner/play_session.h"
#include "runner/png_output.h"

namespace {

using namespace quenby;

// The message in loadArchive spells this number out in its text, so the two have to change
// together.
constexpr int kArchiveResource = 247;
// What the runner reads of its input files at most: the program's own
// archive is well under a megabyte, a script of a long game a few.
constexpr std::uint32_t kMaxArchiveBytes = 256u << 20;
// Both byte limits are whole mebibytes because refusalText shifts them right by 20 for its
// message: 16u << 20 is reported as 16 MiB, while a fraction would be dropped.
constexpr std::uint32_t kMaxScriptBytes = 16u << 20;
// The largest contact sheet written: 1280 x 26214 pixels, 128 MiB.
constexpr std::uint64_t kMaxSheetPixels = 1280ull * 26214;

// Why a file was not read, for a message.
std::string refusalText(DataStream::FileRefusal refusal, std::uint32_t maxBytes) {
    // The two cases that add strerror read errno as the failed call left it, so callers ask for
    // this text before doing anything else that could change errno. The switch has no default; the
    // return after it covers a value outside the listed ones.
    switch (refusal) {
        case DataStream::FileRefusal::None:
            return "read";
        case DataStream::FileRefusal::CannotOpen:
            return std::string("cannot be opened (") + std::strerror(errno) + ")";
        case DataStream::FileRefusal::NotRegular:
            return "is not a regular file";
        case DataStream::FileRefusal::Empty:
            return "is empty";
        case DataStream::FileRefusal::TooLarge:
            return "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
        case DataStream::FileRefusal::ReadFailed:
            return std::string("cannot be read (") + std::strerror(errno) + ")";
    }
    return "cannot be read";
}

struct Options {
    std::string archive;                              // empty: the embedded resource
    std::string palette;                              // empty: the first palette of the archive
    std::string sheet;                                // contact sheet output
    std::vector<std::pair<std::string, int>> frames;  // member, frame index
    std::string outPrefix = "frame";
    int scale = 1;
    bool play = false;
    PlayOptions game;
    std::string scriptFile;
    std::string recordFile;  // --record: the replay of the game played
    std::string replayFile;  // --replay: a replay to play headless
};

void usage() {
    std::fprintf(
        stderr,
        "usage: quenby_runner [--archive FILE] [--palette NAME] [--scale N]\n"
        "                     [--sheet OUT.png] [--frame MEMBER:INDEX]... [--out PREFIX]\n"
        "       quenby_runner --play [--seed N] [--levels N] [--ticks N] [--script FILE]\n"
        "                     [--every N] [--at TICK]... [--out PREFIX] [--realtime] [--quiet]\n"
        "                     [--screenshots FOLDER] [--record FILE]\n"
        "       quenby_runner --replay FILE\n"
        "Without --play: loads the archive (default: the program's own) and writes a\n"
        "contact sheet of every frame, or the chosen frames as PREFIX-MEMBER-INDEX.png.\n"
        "With --play: plays the game (autopilot unless a script of \"TICK down|up|tap KEY\"\n"
        "lines is given) until N level ends or game over, printing each event, and\n"
        "writes every Nth tick or the chosen ticks as PREFIX-TICK.png; --screenshots writes\n"
        "title.png, play.png and school.png into FOLDER, at twice the size; --record\n"
        "writes the replay of the game played to FILE.\n"
        "With --replay: plays the replay headless and prints its score and ticks; exits 1\n"
        "when they differ from the ones its file records.\n");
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
        } else if (arg == "--play") {
            options.play = true;
        } else if (arg == "--seed" && (v = value())) {
            options.game.seed = std::uint32_t(std::strtoul(v, nullptr, 10));
        } else if (arg == "--levels" && (v = value())) {
            options.game.levelEnds = std::atoi(v);
        } else if (arg == "--ticks" && (v = value())) {
            options.game.maxTicks = std::uint32_t(std::strtoul(v, nullptr, 10));
        } else if (arg == "--script" && (v = value())) {
            options.scriptFile = v;
        } else if (arg == "--every" && (v = value())) {
            options.game.frameEvery = std::atoi(v);
        } else if (arg == "--at" && (v = value())) {
            options.game.frameAt.push_back(std::uint32_t(std::strtoul(v, nullptr, 10)));
        } else if (arg == "--screenshots" && (v = value())) {
            options.game.screenshotFolder = v;
        } else if (arg == "--record" && (v = value())) {
            options.recordFile = v;
        } else if (arg == "--replay" && (v = value())) {
            options.replayFile = v;
        } else if (arg == "--realtime") {
            options.game.realTime = true;
        } else if (arg == "--quiet") {
            options.game.quiet = true;
        } else if (arg == "--frame" && (v = value())) {
            std::string spec = v;
            size_t colon = spec.rfind(':');
            if (colon == std::string::npos) return false;
            options.frames.emplace_back(spec.substr(0, colon), std::atoi(spec.c_str() + colon + 1));
        } else {
            return false;
        }
    }
    options.game.outPrefix = options.outPrefix;
    if (!options.recordFile.empty() && !options.play) return false;
    return options.play || !options.replayFile.empty() || !options.sheet.empty() ||
           !options.frames.empty();
}

// Ends the game's recording where the session stopped and writes it.
bool recordGame(Game& game, const std::string& file) {
    game.finishRecording();
    if (!game.lastReplay()) {
        std::fprintf(stderr, "quenby_runner: no game was played to record\n");
        return false;
    }
    if (!replaceFileWhole(file, writeReplay(*game.lastReplay()))) {
        std::fprintf(stderr, "quenby_runner: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Plays the replay headless: 0 when it ends as its header says, 1 when
// not, 2 when the file is refused.
int replay(const std::string& file) {
    DataStream bytes;
    auto refusal = bytes.readFile(file, std::uint32_t(replay_limits::kMaxFileBytes));
    if (refusal != DataStream::FileRefusal::None) {
        std::fprintf(stderr, "quenby_runner: %s %s\n", file.c_str(),
                     refusalText(refusal, std::uint32_t(replay_limits::kMaxFileBytes)).c_str());
        return 2;
    }
    ReplayRead read = readReplay({bytes.data(), bytes.size()});
    if (!read.replay) {
        std::fprintf(stderr, "quenby_runner: %s %s\n", file.c_str(),
                     replayRefusalText(read.refusal));
        return 2;
    }
    const Replay& r = *read.replay;
    ReplayOutcome outcome = playReplayHeadless(r);
    std::printf("score %d, %u ticks%s, frame %016llx (recorded: score %d, %u ticks%s, game %s)\n",
                outcome.score, outcome.ticks, outcome.gameOver ? ", game over" : "",
                static_cast<unsigned long long>(outcome.frameHash), r.finalScore, r.ticks,
                r.gameOver ? ", game over" : "", r.gameVersion.c_str());
    if (outcome.matches(r)) return 0;
    std::fprintf(stderr, "quenby_runner: %s does not end as recorded%s\n", file.c_str(),
                 outcome.timedOut ? " (out of time)" : "");
    return 1;
}

int play(Options& options) {
    if (!options.scriptFile.empty()) {
        DataStream file;
        auto refusal = file.readFile(options.scriptFile, kMaxScriptBytes);
        if (refusal != DataStream::FileRefusal::None && refusal != DataStream::FileRefusal::Empty) {
            std::fprintf(stderr, "quenby_runner: %s %s\n", options.scriptFile.c_str(),
                         refusalText(refusal, kMaxScriptBytes).c_str());
            return 1;
        }
        std::string text(reinterpret_cast<const char*>(file.data()), file.size());
        std::string error;
        if (!parseInputScript(text, options.game.script, error)) {
            std::fprintf(stderr, "quenby_runner: %s: %s\n", options.scriptFile.c_str(),
                         error.c_str());
            return 2;
        }
    }
    if (!options.game.screenshotFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.game.screenshotFolder, error);
    }
    PlaySession session(options.game);
    PlaySummary s = session.run();
    if (!options.recordFile.empty() && !recordGame(session.game(), options.recordFile)) return 1;
    std::printf(
        "%u ticks: %d levels built, %d won, %d failed, %d crashes, %d girls charmed, "
        "score %d%s, %d frames written\n",
        s.ticks, s.levelsBuilt, s.levelsWon, s.levelsFailed, s.crashes, s.girlsCharmed, s.score,
        s.gameOver ? ", game over" : "", s.framesWritten);
    if (!options.game.screenshotFolder.empty() && s.screenshotsWritten != 3) {
        std::fprintf(stderr,
                     "quenby_runner: %d of the 3 screenshots written (the game ended before a "
                     "level ended at the school, or a file could not be written)\n",
                     s.screenshotsWritten);
        return 1;
    }
    return 0;
}

bool endsWith(const std::string& text, const char* suffix) {
    // The length is compared first, since text.size() - n would wrap around for a text shorter
    // than the suffix. The comparison is case-sensitive, so ".PAL" does not match ".pal".
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The members of the loaded archive that its central directory lists but
// the stored walk does not reach: compressed ones, and those after the
// first compressed one or whose sizes follow their data.
std::vector<ArchiveEntry> unreadMembers() {
    DataStream& archive = resourceArchive();
    std::vector<std::string> walked = archiveMembers(archive);
    std::vector<ArchiveEntry> unread;
    for (ArchiveEntry& entry : archiveDirectory({archive.data(), archive.size()})) {
        if (std::find(walked.begin(), walked.end(), entry.name) == walked.end())
            unread.push_back(std::move(entry));
    }
    return unread;
}

// Says which members are not read, when some are not: the runner reads
// stored members only, as the game does.
bool allMembersRead(const std::string& file) {
    std::vector<ArchiveEntry> unread = unreadMembers();
    if (unread.empty()) return true;
    constexpr std::size_t kNamed = 20;
    std::string names;
    for (std::size_t i = 0; i < unread.size() && i < kNamed; ++i) {
        names += (i == 0 ? "" : ", ") + unread[i].name +
                 (unread[i].method != 0 ? " (compressed)" : " (not reached)");
    }
    if (unread.size() > kNamed) names += " and " + std::to_string(unread.size() - kNamed) + " more";
    std::fprintf(stderr,
                 "quenby_runner: %s: members not read, since only stored ones are (zip -0 "
                 "stores): %s\n",
                 file.c_str(), names.c_str());
    return false;
}

// Loads the archive into the program's archive stream; false, said on
// standard error, when there is none to load or some of its members
// cannot be read.
bool loadArchive(const Options& options) {
    if (options.archive.empty()) {
        openArchive(kArchiveResource);
        if (resourceArchive().size() != 0) return true;
        std::fprintf(stderr, "quenby_runner: no archive to load (resource 247 is not embedded)\n");
        return false;
    }
    closeArchive();
    auto refusal = resourceArchive().readFile(options.archive, kMaxArchiveBytes);
    if (refusal != DataStream::FileRefusal::None) {
        std::fprintf(stderr, "quenby_runner: %s %s\n", options.archive.c_str(),
                     refusalText(refusal, kMaxArchiveBytes).c_str());
        return false;
    }
    return allMembersRead(options.archive);
}

// Says so when a sprite file has a frame too large to load (its frames
// then stay out); true when it has none.
bool framesFit(const std::string& member) {
    auto bytes = findArchiveMember(resourceArchive(), member);
    // A member that isn't in the archive counts as fitting, because this check speaks only of
    // size. For --frame, the load that follows fails and reports the name.
    if (!bytes) return true;
    auto oversized = findOversizedFrame(*bytes);
    if (!oversized) return true;
    std::fprintf(stderr,
                 "quenby_runner: %s: frame %d is %u x %u pixels, more than the %llu a frame may "
                 "have; the file is left out\n",
                 member.c_str(), oversized->index, oversized->width, oversized->height,
                 static_cast<unsigned long long>(kMaxFramePixels));
    return false;
}

// Says so when the sprite files' frames hold more pixels in all than the
// largest contact sheet: they could not all be shown, so none is decoded.
// true when they fit. Files with a frame too large are counted out, as
// the sheet leaves them out.
bool sheetFramesFit(const std::vector<std::string>& members) {
    std::uint64_t total = 0;
    for (const std::string& m : members) {
        auto bytes = findArchiveMember(resourceArchive(), m);
        if (!endsWith(m, ".ani") || !bytes || findOversizedFrame(*bytes)) continue;
        for (const FrameSize& size : frameSizes(*bytes)) total += size.pixels();
    }
    if (total <= kMaxSheetPixels) return true;
    std::fprintf(stderr,
                 "quenby_runner: the sprite files' frames have %llu pixels in all, more than the "
                 "%llu of the largest contact sheet; choose single frames with --frame\n",
                 static_cast<unsigned long long>(total),
                 static_cast<unsigned long long>(kMaxSheetPixels));
    return false;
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
    if (options.play) return play(options);
    if (!options.replayFile.empty()) return replay(options.replayFile);
    if (!loadArchive(options)) return 1;

    std::vector<std::string> members = archiveMembers(resourceArchive());
    std::string paletteName = options.palette;
    for (const std::string& m : members) {
        if (paletteName.empty() && endsWith(m, ".pal")) paletteName = m;
    }
    Palette palette;
    if (!paletteName.empty()) palette.load(paletteName);
    palette.apply();

    int failures = 0;
    std::vector<std::unique_ptr<ImageList>> lists;
    std::vector<SheetRow> rows;
    int withoutFrames = 0;
    if (!options.sheet.empty() && !sheetFramesFit(members)) {
        ++failures;
        options.sheet.clear();
    }
    if (!options.sheet.empty()) {
        for (const std::string& m : members) {
            if (!endsWith(m, ".ani")) continue;
            if (!framesFit(m)) {
                ++failures;
                continue;
            }
            auto list = std::make_unique<ImageList>();
            list->load(m);
            // A file without frames would add only its caption.
            if (list->count() == 0) {
                ++withoutFrames;
                continue;
            }
            SheetRow row{m + " (" + std::to_string(list->count()) + ")", {}};
            for (int i = 0; i < list->count(); ++i) row.frames.push_back(list->frame(i));
            rows.push_back(std::move(row));
            lists.push_back(std::move(list));
        }
    }

    if (!options.sheet.empty()) {
        ContactSheet sheet = composeContactSheet(rows, 1280, kMaxSheetPixels);
        std::vector<Caption> captions;
        for (size_t r = 0; r < rows.size(); ++r)
            captions.push_back({6, sheet.captionY[r], rows[r].name});
        if (!sheet.picture) {
            std::fprintf(stderr,
                         "quenby_runner: the contact sheet would be %d x %d pixels, more than "
                         "%llu; choose single frames with --frame\n",
                         sheet.width, sheet.height,
                         static_cast<unsigned long long>(kMaxSheetPixels));
            ++failures;
        } else if (savePng(*sheet.picture, options.sheet, options.scale, captions)) {
            std::printf("wrote %s: %zu sprite files, %d without frames, palette %s\n",
                        options.sheet.c_str(), rows.size(), withoutFrames,
                        paletteName.empty() ? "(default ramp)" : paletteName.c_str());
        } else {
            std::fprintf(stderr, "quenby_runner: cannot write %s\n", options.sheet.c_str());
            ++failures;
        }
    }
    for (const auto& [member, index] : options.frames) {
        if (!framesFit(member)) {
            ++failures;
            continue;
        }
        ImageList list;
        if (!list.loadFrame(member, index)) {
            std::fprintf(stderr, "quenby_runner: no frame %d in %s\n", index, member.c_str());
            ++failures;
            continue;
        }
        std::string path = options.outPrefix + "-" + member + "-" + std::to_string(index) + ".png";
        if (savePng(*list.frame(0), path, options.scale)) {
            std::printf("wrote %s\n", path.c_str());
        } else {
            ++failures;
        }
    }
    closeArchive();
    return failures == 0 ? 0 : 1;
}
