// Bounds on what is read from outside: files that are not regular or too
// large, archives with many members, frames larger than any picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "gfx/data_stream.h"
#include "gfx/indexed_image.h"
#include "support/temp_folder.h"
#include "writers/ani_writer.h"
#include "writers/zip_writer.h"

namespace quenby {
namespace {

using Refusal = DataStream::FileRefusal;

// Each file is read into a stream that already holds four bytes, so both results can be told
// apart: success replaces them, leaving 10 bytes and not 14, and a refusal keeps them.
TEST(ReadFileTest, OnlyRegularFilesWithinTheLimit) {
    test::TempFolder folder;
    const auto path = [&folder](const char* name) { return (folder.path() / name).string(); };
    { std::ofstream(path("ten")) << "0123456789"; }
    { std::ofstream(path("empty")); }
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);  // opening it must not wait
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::string file;
        std::uint32_t limit;
        Refusal refusal;
    };
    // The limit is inclusive: ten bytes pass at 10 and are refused at 9. /dev/zero never ends, so
    // it has to be refused for its kind and not for its size.
    const Case cases[] = {
        {path("ten"), 10, Refusal::None},          {path("ten"), 9, Refusal::TooLarge},
        {path("empty"), 10, Refusal::Empty},       {path("fifo"), 10, Refusal::NotRegular},
        {path("folder"), 10, Refusal::NotRegular}, {path("missing"), 10, Refusal::CannotOpen},
        {"/dev/zero", 10, Refusal::NotRegular},
    };
    for (const Case& c : cases) {
        DataStream stream;
        stream.append(reinterpret_cast<const std::uint8_t*>("kept"), 4);
        EXPECT_EQ(stream.readFile(c.file, c.limit), c.refusal) << c.file;
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()),
                      "0123456789");
        } else {
            EXPECT_EQ(stream.size(), 4u) << c.file;  // a refusal leaves the stream as it was
        }
    }
}

TEST(ArchiveIndexTest, FindsEveryMemberAndFollowsChanges) {
    StoredZipWriter zip;
    for (int i = 0; i < 2000; ++i) {
        // This string is gone at the end of each turn, so the test relies on add() having taken
        // over its bytes by then.
        std::string text = "member " + std::to_string(i);
        zip.add("m" + std::to_string(i),
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    const std::uint8_t first[] = {'1'};
    const std::uint8_t second[] = {'2'};
    zip.add("twice", first);
    zip.add("twice", second);
    std::vector<std::uint8_t> bytes = zip.finish();

    DataStream archive;
    archive.borrow(bytes.data(), std::uint32_t(bytes.size()));
    // Copies the member out as text, and keeps a missing member (nullopt) apart from an empty one.
    auto text = [&archive](std::string_view name) -> std::optional<std::string> {
        auto data = findArchiveMember(archive, name);
        if (!data) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(data->data()), data->size());
    };
    EXPECT_EQ(text("m0"), "member 0");
    EXPECT_EQ(text("m1999"), "member 1999");
    EXPECT_EQ(text("m1000"), "member 1000");
    EXPECT_EQ(text("twice"), "1");  // the first of a name, as a walk finds it
    EXPECT_EQ(text("m2000"), std::nullopt);

    // Other bytes in the same stream: the index is made again.
    StoredZipWriter other;
    const std::uint8_t value[] = {'x'};
    other.add("m0", value);
    std::vector<std::uint8_t> otherBytes = other.finish();
    // The stream object stays the same while its bytes change. A lookup still using the old index
    // would give "member 0" for m0 and would find m1, which the new archive does not have.
    archive.borrow(otherBytes.data(), std::uint32_t(otherBytes.size()));
    EXPECT_EQ(text("m0"), "x");
    EXPECT_EQ(text("m1"), std::nullopt);
    archive.close();
    // Closing the stream must drop the index as well, or m0 would still be found.
    EXPECT_EQ(text("m0"), std::nullopt);

    DataStream target;
    // Borrowing the first archive again after the close makes its members available once more.
    archive.borrow(bytes.data(), std::uint32_t(bytes.size()));
    ASSERT_TRUE(openArchiveMember(archive, target, "m7"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.data()), target.size()), "member 7");
}

// The start of one frame: the tag with its terminating zero, then width and height with the high
// byte first. 2049 is 0x0801 and is written as 0x08, 0x01.
std::vector<std::uint8_t> frameHeader(std::uint16_t width, std::uint16_t height) {
    return {'h',
            'g',
            'f',
            '/',
            'r',
            'l',
            'e',
            0,
            std::uint8_t(width >> 8),
            std::uint8_t(width),
            std::uint8_t(height >> 8),
            std::uint8_t(height),
            0x00};
}

TEST(FrameLimitTest, FrameAboveTheLimitIsNotDecoded) {
    // 2049 x 2048 in runs of 255: over the limit by one column.
    std::vector<std::uint8_t> bytes = frameHeader(2049, 2048);
    // The run length is a single byte, so the last run takes what is left: 2049 x 2048 = 4196352
    // pixels make 16456 runs of 255 and one of 72. The data is complete, so only the frame's size
    // can be the reason for refusing it.
    for (std::uint64_t left = 2049ull * 2048; left > 0;) {
        std::uint8_t length = std::uint8_t(std::min<std::uint64_t>(left, 255));
        bytes.insert(bytes.end(), {0x00, 3, length});
        left -= length;
    }
    DataStream stream;
    stream.borrow(bytes.data(), std::uint32_t(bytes.size()));
    IndexedImage image(4, 4);
    EXPECT_FALSE(image.decode(stream));
    // A refused frame leaves the image at its old size.
    EXPECT_EQ(image.width(), 4);

    // The largest frame allowed decodes.
    std::vector<std::uint8_t> largest = frameHeader(2048, 2048);
    for (std::uint64_t left = 2048ull * 2048; left > 0;) {
        std::uint8_t length = std::uint8_t(std::min<std::uint64_t>(left, 255));
        largest.insert(largest.end(), {0x00, 3, length});
        left -= length;
    }
    stream.borrow(largest.data(), std::uint32_t(largest.size()));
    ASSERT_TRUE(image.decode(stream));
    // The limit itself is allowed: 2048 x 2048 = 4194304 pixels, one column less than the refused
    // frame.
    EXPECT_EQ(image.width() * image.height(), int(kMaxFramePixels));
}

TEST(FrameLimitTest, FindsTheFirstOversizedFrame) {
    AniFrame small;
    small.width = 5;
    small.height = 3;
    small.indices.assign(15, 7);
    std::vector<std::uint8_t> twoSmall = writeAni({small, small});
    std::vector<std::uint8_t> thenHuge = writeAni({small, small});
    // The frame count is in the first two bytes, high byte first, so this changes 2 to 3. Without
    // it the frame added below would lie beyond the count.
    thenHuge[1] = 3;  // a third frame follows
    // Only the header is there, with no pixel data behind it, so the size has to be judged without
    // decoding. 60000 x 60000 is 3600000000, more than a signed 32-bit integer can hold.
    std::vector<std::uint8_t> huge = frameHeader(60000, 60000);
    thenHuge.insert(thenHuge.end(), huge.begin(), huge.end());
    std::vector<std::uint8_t> damaged = writeAni({small});
    damaged.resize(damaged.size() - 3);

    EXPECT_EQ(findOversizedFrame(twoSmall), std::nullopt);
    // Frames are numbered from 0, so the third one is reported as 2.
    EXPECT_EQ(findOversizedFrame(thenHuge), (OversizedFrame{2, 60000, 60000}));
    EXPECT_EQ(findOversizedFrame(damaged), std::nullopt);
    EXPECT_EQ(findOversizedFrame({}), std::nullopt);

    EXPECT_EQ(frameSizes(twoSmall), (std::vector<FrameSize>{{5, 3}, {5, 3}}));
    EXPECT_EQ(frameSizes(thenHuge), (std::vector<FrameSize>{{5, 3}, {5, 3}, {60000, 60000}}));
    // The cut takes the frame's last three bytes but not its header, so its size is still listed.
    EXPECT_EQ(frameSizes(damaged), (std::vector<FrameSize>{{5, 3}}));
    EXPECT_EQ(frameSizes({}), std::vector<FrameSize>{});
}

}  // namespace
}  // namespace quenby
