// The runner on hostile inputs: scripts with bad lines, FIFOs, huge and
// crowded archives, a frame far larger than any picture. Each ends at once
// with a clear message instead of hanging or eating the memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "runner/play_session.h"
#include "support/temp_folder.h"
#include "writers/ani_writer.h"
#include "writers/zip_writer.h"

namespace quenby {
namespace {

// One row of the table: the script and the exact message it must give. The name also becomes the
// suffix of the gtest test name, so it must be unique and hold only letters, digits or
// underscores.
struct ScriptCase {
    const char* name;
    const char* text;
    const char* error;  // empty: accepted
};

// gtest finds this by argument-dependent lookup. Without it a failing case would be printed as the
// raw bytes of the struct, which are pointers.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class InputScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(InputScriptTest, RefusesBadLinesWithTheirNumber) {
    const ScriptCase& c = GetParam();
    std::vector<ScriptedKey> keys;
    std::string error;
    bool accepted = parseInputScript(c.text, keys, error);
    // The expected message also decides the expected result, so a row cannot ask for an accepted
    // script and an error at once.
    EXPECT_EQ(accepted, *c.error == '\0') << error;
    EXPECT_EQ(error, c.error);
    if (!accepted) {
        // A refusal hands back no keys at all, even when earlier lines were good: in NegativeTick
        // the first line is valid, yet nothing of it may remain.
        EXPECT_TRUE(keys.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, InputScriptTest,
    ::testing::Values(
        ScriptCase{"Keys", "# warm up\n10 down left\n\n20 up left  # done\n4294967295 tap space\n",
                   ""},
        ScriptCase{"NegativeTick", "10 down left\n-1 up left\n",
                   "line 2: \"-1\" is not a tick number (0 to 4294967295)"},
        ScriptCase{"TickTooLarge", "4294967296 tap space\n",
                   "line 1: \"4294967296\" is not a tick number (0 to 4294967295)"},
        ScriptCase{"SignedTick", "+5 tap space\n",
                   "line 1: \"+5\" is not a tick number (0 to 4294967295)"},
        ScriptCase{"WordsAfterTheKey", "1 tap space\n2 down left now please\n",
                   "line 2: unexpected \"now\" after the key"},
        ScriptCase{"OnlyComments", "# nothing\n\n   # at all\n",
                   "line 3: the script holds no key event"},
        ScriptCase{"Empty", "", "line 0: the script holds no key event"},
        ScriptCase{"UnknownKey", "1 tap escape\n", "line 1: unknown key escape"},
        ScriptCase{"NoAction", "7\n", "line 1: expected down, up or tap and a key"}),
    [](const auto& info) { return std::string(info.param.name); });

// The runner run to its end (at most 120 s), its standard error and
// output kept.
struct RunnerRun {
    // -1 lies outside the 0 to 255 of an exit code, so it cannot be mistaken for one.
    int status = -1;
    std::string output;
    std::string errors;
};

// Binary mode keeps the bytes as they were written. A file that cannot be opened reads as an empty
// string.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A limit of 1 GiB of address space stands for a small machine; the
// sanitizers' shadow memory needs far more address space than that, so a
// sanitizer build runs without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryLimit = "";
#else
// The shell counts this limit in KiB: 1048576 x 1024 bytes are 1 GiB. It is set in the shell that
// std::system starts, so the runner inherits it and the test program itself does not.
constexpr const char* kMemoryLimit = "ulimit -v 1048576; ";
#endif

// gtest builds a new fixture for each test, so tests share no files; the runs within one test do
// share the folder.
class RunnerProgramTest : public ::testing::Test {
protected:
    // The arguments go into the shell command as they are, so the shell splits them into words.
    // File names in them are relative to the test's folder. Each run overwrites out.txt and
    // err.txt, which is why the texts are copied into the result.
    RunnerRun run(const std::string& arguments) {
        // The cd comes first so that the inputs, the pictures and the two redirected files all
        // land in the folder. When the time runs out, timeout exits with 124, so a hanging runner
        // fails the status check instead of blocking the suite.
        const std::string command = std::string(kMemoryLimit) + "cd '" + folder.path().string() +
                                    "' && timeout 120 '" QUENBY_RUNNER_PATH "' " + arguments +
                                    " > out.txt 2> err.txt";
        RunnerRun result;
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code; on Linux an exit with 1 arrives as
        // 256, so it has to be unpacked before it is compared.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = readText(folder.path() / "out.txt");
        result.errors = readText(folder.path() / "err.txt");
        return result;
    }

    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path file = folder.path() / name;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before a runner is started on it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }

    test::TempFolder folder;
};

TEST_F(RunnerProgramTest, FifoInputsAreRefusedAtOnce) {
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. The runner has to look at the kind of file first, or it would wait until the
    // timeout.
    const std::filesystem::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunnerRun script = run("--play --script fifo");
    EXPECT_EQ(script.status, 1);
    EXPECT_EQ(script.errors, "quenby_runner: fifo is not a regular file\n");
    RunnerRun archive = run("--archive fifo --sheet sheet.png");
    EXPECT_EQ(archive.status, 1);
    EXPECT_EQ(archive.errors, "quenby_runner: fifo is not a regular file\n");
}

TEST_F(RunnerProgramTest, BadScriptLineEndsTheRunBeforePlay) {
    write("keys.txt", {'1', ' ', 't', 'a', 'p', ' ', 's', 'p', 'a', 'c', 'e', ' ', 'x', '\n'});
    RunnerRun result = run("--play --script keys.txt");
    // A script that does not parse gives 2, while the FIFO that could not be used as a script
    // gives 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "quenby_runner: keys.txt: line 1: unexpected \"x\" after the key\n");
    EXPECT_EQ(result.output, "");
}

TEST_F(RunnerProgramTest, HugeArchiveIsNotRead) {
    // 4 GiB less a byte, sparse: reading it whole would need 4 GiB.
    const std::filesystem::path big = folder.path() / "big.zip";
    { std::ofstream(big) << "PK"; }
    // Growing the file leaves a hole, so it takes hardly any disk space. The cast comes before the
    // shift because 4 << 30 does not fit in an int.
    std::filesystem::resize_file(big, (std::uintmax_t(4) << 30) - 1);
    RunnerRun result = run("--archive big.zip --sheet sheet.png");
    EXPECT_EQ(result.status, 1);
    // Apart from its first two bytes the file is all zeros, so the message also shows that the
    // size is judged before the content.
    EXPECT_EQ(result.errors, "quenby_runner: big.zip is larger than 256 MiB\n");
}

TEST_F(RunnerProgramTest, OversizedFrameIsLeftOutWithAMessage) {
    // 20000 x 20000 pixels in 4.7 MB of runs; the next file is a small one.
    std::vector<std::uint8_t> huge = {0,   1, 'h',  'g',  'f',  '/',  'r', 'l',
                                      'e', 0, 0x4E, 0x20, 0x4E, 0x20, 0x00};
    // Each triple stands for up to 255 pixels. 400000000 pixels take 1568628 triples, the last one
    // for the remaining 115, which makes 4705884 bytes.
    for (std::uint64_t left = 20000ull * 20000; left > 0;) {
        std::uint8_t length = std::uint8_t(std::min<std::uint64_t>(left, 255));
        huge.insert(huge.end(), {0x00, 7, length});
        left -= length;
    }
    // A valid neighbour shows that leaving out one file does not stop the reading of the next. Its
    // index count must be width times height, here 6.
    AniFrame small;
    small.width = 3;
    small.height = 2;
    small.indices.assign(6, 9);
    StoredZipWriter zip;
    zip.add("huge.ani", huge);
    zip.add("small.ani", writeAni({small}));
    write("big-frame.zip", zip.finish());
    RunnerRun result = run("--archive big-frame.zip --sheet sheet.png");
    // The sheet is written, but the run still counts as failed because a file was left out.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "quenby_runner: huge.ani: frame 0 is 20000 x 20000 pixels, more than the 4194304 a "
              "frame may have; the file is left out\n");
    EXPECT_NE(result.output.find("wrote sheet.png: 1 sprite files"), std::string::npos)
        << result.output;
    // Asking for the frame by name must meet the same limit as the sheet, and must leave no
    // picture behind.
    RunnerRun single = run("--archive big-frame.zip --frame huge.ani:0 --out shot");
    EXPECT_EQ(single.status, 1);
    EXPECT_NE(single.errors.find("huge.ani: frame 0 is 20000 x 20000 pixels"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "shot-huge.ani-0.png"));
}

TEST_F(RunnerProgramTest, ThousandsOfEmptyMembersFitInASmallMachine) {
    StoredZipWriter zip;
    AniFrame one;
    one.width = 2;
    one.height = 2;
    one.indices.assign(4, 5);
    zip.add("one.ani", writeAni({one}));
    // With one.ani this makes 32001 members, below the 65535 that the 16-bit entry count of a
    // plain ZIP directory can hold.
    for (int i = 0; i < 32000; ++i)
        zip.add("empty" + std::to_string(i) + ".ani", std::span<const std::uint8_t>());
    write("crowded.zip", zip.finish());
    RunnerRun result = run("--archive crowded.zip --sheet sheet.png");
    // Members without frames are counted in the output but are no error, unlike the oversized
    // frame above.
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.output.find("wrote sheet.png: 1 sprite files, 32000 without frames"),
              std::string::npos)
        << result.output;
}

// A sprite file of count frames of width x height pixels, each one run
// after another of index 7.
std::vector<std::uint8_t> solidFrames(int count, std::uint16_t width, std::uint16_t height) {
    // The count is stored in a single byte here, so it must not exceed 255.
    std::vector<std::uint8_t> file = {0, std::uint8_t(count)};
    for (int i = 0; i < count; ++i) {
        // Width and height are written high byte first: 2048 becomes 8, 0.
        file.insert(file.end(),
                    {'h', 'g', 'f', '/', 'r', 'l', 'e', 0, std::uint8_t(width >> 8),
                     std::uint8_t(width), std::uint8_t(height >> 8), std::uint8_t(height), 0x00});
        // Two 16-bit factors would be multiplied as int, which 65535 x 65535 overflows, so one is
        // widened first. A frame of 2048 x 2048 takes 16449 triples, the last for 64 pixels.
        for (std::uint64_t left = std::uint64_t(width) * height; left > 0;) {
            std::uint8_t length = std::uint8_t(std::min<std::uint64_t>(left, 255));
            file.insert(file.end(), {0x00, 7, length});
            left -= length;
        }
    }
    return file;
}

TEST_F(RunnerProgramTest, ManyLargeFramesAreBoundedInAllAndOneIsDecodedAlone) {
    // 64 frames of 2048 x 2048 in 3 MB: 268 million pixels, over 1 GiB
    // decoded, in a machine of 1 GiB.
    StoredZipWriter zip;
    // 2048 x 2048 is 4194304 pixels, exactly what a single frame may have, so no frame is refused
    // by itself and only the total can be too much.
    zip.add("big.ani", solidFrames(64, 2048, 2048));
    write("big.zip", zip.finish());
    // Frames count from 0, so 63 is the last one, behind all the others in the file.
    RunnerRun single = run("--archive big.zip --frame big.ani:63 --out shot");
    EXPECT_EQ(single.status, 0) << single.errors;
    EXPECT_EQ(single.output, "wrote shot-big.ani-63.png\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "shot-big.ani-63.png"));

    RunnerRun sheet = run("--archive big.zip --sheet sheet.png");
    // Eight of these frames, 33554432 pixels, would already be over the sheet's limit. The total
    // is refused as a whole, and no partial sheet is written.
    EXPECT_EQ(sheet.status, 1);
    EXPECT_EQ(sheet.errors,
              "quenby_runner: the sprite files' frames have 268435456 pixels in all, more than "
              "the 33553920 of the largest contact sheet; choose single frames with --frame\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "sheet.png"));
}

// Archives made by Info-ZIP's zip from the same two sprite files: stored
// ones read, with or without the extra fields it writes by default;
// deflated members are named and the run fails.
struct ZipCase {
    const char* name;
    const char* commands;  // run in the test's folder
    int status;
    // Compared in full; empty for the archives that are read.
    const char* errors;
};

void PrintTo(const ZipCase& c, std::ostream* os) {
    *os << c.name;
}

// The base is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InfoZipArchives : public RunnerProgramTest, public ::testing::WithParamInterface<ZipCase> {};

TEST_P(InfoZipArchives, AreReadWhenStoredAndNamedWhenCompressed) {
    const ZipCase& c = GetParam();
    // 40 x 40 pixels of a repeating pattern: no runs, so deflate shrinks it.
    AniFrame frame;
    frame.width = 40;
    frame.height = 40;
    // The indices cycle through 1 to 7: pixel 6 gets 7 and pixel 7 gets 1 again.
    for (int i = 0; i < 1600; ++i) frame.indices.push_back(std::uint8_t(1 + i % 7));
    write("a.ani", writeAni({frame}));
    write("b.ani", writeAni({frame, frame}));
    // The parentheses put both zip calls of a two-step case under the one redirection, after the
    // cd.
    const std::string zip =
        "cd '" + folder.path().string() + "' && (" + c.commands + ") > /dev/null";
    // Stops here if zip is missing or fails, so that this does not show up as a wrong answer of
    // the runner.
    ASSERT_EQ(std::system(zip.c_str()), 0) << c.commands;
    RunnerRun result = run("--archive test.zip --sheet sheet.png");
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_EQ(result.errors, c.errors);
    if (c.status == 0) {
        EXPECT_NE(result.output.find("wrote sheet.png: 2 sprite files"), std::string::npos)
            << result.output;
    } else {
        // One unread member is enough to stop the run before it reports a sheet, even if others
        // are stored.
        EXPECT_EQ(result.output, "");
    }
}

// Order matters in the mixed archives. A stored member behind a deflated one is named as not
// reached, while a stored one in front of it is read and left out of the message. The second zip
// call adds to the archive the first one made.
INSTANTIATE_TEST_SUITE_P(
    Zip, InfoZipArchives,
    ::testing::Values(
        ZipCase{"StoredWithExtraFields", "zip -0 test.zip a.ani b.ani", 0, ""},
        ZipCase{"StoredWithoutExtraFields", "zip -0 -X test.zip a.ani b.ani", 0, ""},
        ZipCase{"Deflated", "zip test.zip a.ani b.ani", 1,
                "quenby_runner: test.zip: members not read, since only stored ones are (zip -0 "
                "stores): a.ani (compressed), b.ani (compressed)\n"},
        ZipCase{"DeflatedWithoutExtraFields", "zip -X test.zip a.ani b.ani", 1,
                "quenby_runner: test.zip: members not read, since only stored ones are (zip -0 "
                "stores): a.ani (compressed), b.ani (compressed)\n"},
        ZipCase{"StoredAfterADeflatedOne", "zip test.zip a.ani && zip -0 test.zip b.ani", 1,
                "quenby_runner: test.zip: members not read, since only stored ones are (zip -0 "
                "stores): a.ani (compressed), b.ani (not reached)\n"},
        ZipCase{"DeflatedAfterAStoredOne", "zip -0 test.zip a.ani && zip test.zip b.ani", 1,
                "quenby_runner: test.zip: members not read, since only stored ones are (zip -0 "
                "stores): b.ani (compressed)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A steered game of four crashes to game over, recorded by the runner.
constexpr const char* kCrashingScript =
    "5 tap space\n200 down up\n260 up up\n400 down down\n500 up down\n";

TEST_F(RunnerProgramTest, ARecordedGameReplaysToItsScoreAndTicksAndAChangedOneExitsOne) {
    std::string script = kCrashingScript;
    write("keys.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
    RunnerRun played =
        run("--play --seed 3 --levels 9 --ticks 20000 --quiet --script keys.txt --record game.qcr");
    ASSERT_EQ(played.status, 0) << played.errors;
    RunnerRun replayed = run("--replay game.qcr");
    EXPECT_EQ(replayed.status, 0) << replayed.errors;
    // The compared text is 32 characters long; whatever the runner prints after it is left open.
    EXPECT_EQ(replayed.output.substr(0, 32), "score 10, 1793 ticks, game over,");

    std::ifstream in(folder.path() / "game.qcr", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::optional<Replay> replay = readReplay(bytes).replay;
    ASSERT_TRUE(replay);
    // The recorded score is 10. The edited replay is still well formed, so it is read and played,
    // and only the comparison at the end fails, with status 1.
    replay->finalScore = 20;
    write("changed.qcr", writeReplay(*replay));
    RunnerRun changed = run("--replay changed.qcr");
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.errors, "quenby_runner: changed.qcr does not end as recorded\n");
}

TEST_F(RunnerProgramTest, ADamagedReplayIsRefusedWithItsReason) {
    // Seven bytes, refused while reading: status 2, where a readable replay that ends differently
    // gives 1.
    write("bad.qcr", {'Q', 'C', 'R', 'P', 1, 0, 0});
    RunnerRun result = run("--replay bad.qcr");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "quenby_runner: bad.qcr is too short to be a replay\n");
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace quenby
