/*
 * Checks a byte stream that either borrows memory or owns a copy, and the RIFF and ZIP readers
 * built on it. The early tests read small literal byte vectors through one cursor, so their
 * expected values depend on the order of the calls. The archive tests build a good ZIP in memory,
 * damage single bytes at computed offsets and look at what is still found. Opening by name or
 * number depends on an archive loaded for the whole program, which openArchive() and
 * closeArchive() switch on and off.
 */
#include <gtest/gtest.h>

#include "gfx/data_stream.h"
#include "support/fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::makeArchive;
using testing::ScopedResources;

DataStream& borrowed(DataStream& s, const Bytes& bytes) {
    s.borrow(bytes.data(), std::uint32_t(bytes.size()));
    return s;
}

TEST(DataStreamTest, IntegerReaders) {
    const Bytes bytes = {0x12, 0x34, 0x50, 0x4B, 0x03, 0x04};
    DataStream s;
    borrowed(s, bytes);
    EXPECT_EQ(s.readU16BE(), 0x1234);
    EXPECT_EQ(s.readU32LE(), 0x04034B50u);
    s.rewind();
    EXPECT_EQ(s.readU16LE(), 0x3412);
    EXPECT_EQ(s.readU32BE(), 0x504B0304u);
    // All six bytes are consumed here, yet atEnd() is still false. It turns true only once a read
    // has been tried beyond the data, and that failed read gives 0 and leaves the position at 6.
    EXPECT_FALSE(s.atEnd());
    EXPECT_EQ(s.readU8(), 0);  // past the end
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.position(), 6u);
    EXPECT_EQ(s.readU32BE(), 0u);  // multi-byte readers stay inside the data
}

TEST(DataStreamTest, EmptyStream) {
    DataStream s;
    // A stream with no data counts as at its end before any read, unlike a filled one, and
    // rewinding does not change that.
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.cursor(), nullptr);
    EXPECT_EQ(s.readU8(), 0);
    s.rewind();
    EXPECT_TRUE(s.atEnd());
}

TEST(DataStreamTest, MatchTag) {
    const Bytes bytes = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0, 'x'};
    DataStream s;
    borrowed(s, bytes);
    // A failed match must not move the cursor, or the later attempts would start in the middle of
    // the tag. Here the eighth character 'x' meets the zero byte at offset 7.
    EXPECT_FALSE(s.matchTag("hgf/rlex"));
    EXPECT_FALSE(s.matchTag("hgf/rl"));  // the text must end where the zero byte is
    EXPECT_EQ(s.position(), 0u);
    EXPECT_TRUE(s.matchTag("hgf/rle"));
    // Seven characters and their terminating zero are consumed, so the cursor stands on the final
    // 'x'.
    EXPECT_EQ(s.position(), 8u);
    EXPECT_FALSE(s.matchTag("x"));  // no terminating zero inside the data
}

TEST(DataStreamTest, AppendOwnsACopyAndIgnoresBorrowed) {
    Bytes bytes = {1, 2, 3};
    DataStream s;
    s.append(bytes.data(), 3);
    // Changing the source after the append shows that the stream reads its own copy: it still
    // gives 1, not 9.
    bytes[0] = 9;
    s.rewind();
    EXPECT_EQ(s.readU8(), 1);
    EXPECT_FALSE(s.borrowed());
    DataStream b;
    borrowed(b, bytes);
    b.append(bytes.data(), 3);
    // Appending to borrowed bytes does nothing; had it worked, the size would be 6.
    EXPECT_EQ(b.size(), 3u);
    EXPECT_TRUE(b.borrowed());
}

TEST(DataStreamTest, RiffWalk) {
    const Bytes riff = {'R', 'I', 'F', 'F', 20,   0,    0,    0,   'P', 'A', 'L', ' ',  //
                        'd', 'a', 't', 'a', 2,    0,    0,    0,   7,   8,              //
                        'x', 'y', 'z', 'w', 0xFF, 0xFF, 0xFF, 0x7F};
    DataStream s;
    borrowed(s, riff);
    // The form type ends at offset 12, the data chunk's header at 20 and its two bytes at 22,
    // where xyzw starts.
    EXPECT_EQ(s.riffOpen(), fourCc("PAL "));
    EXPECT_EQ(s.riffNextChunk(), fourCc("data"));
    EXPECT_EQ(s.chunkSize(), 2u);
    EXPECT_EQ(s.readU8(), 7);
    // Only one of the two data bytes was read, so the cursor is at 21. The next chunk is still
    // found at 22, because the step follows the chunk's size and not how much of it was read.
    EXPECT_EQ(s.riffNextChunk(), fourCc("xyzw"));          // no padding to an even offset
    EXPECT_EQ(s.riffNextChunk(), DataStream::kEndOfData);  // size points far past the end

    const Bytes notRiff = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    DataStream t;
    borrowed(t, notRiff);
    EXPECT_EQ(t.riffOpen(), DataStream::kRiffError);
    EXPECT_EQ(DataStream::kRiffError, 0x45525221u);
}

TEST(DataStreamTest, OpenPrefersArchiveThenResourceThenFile) {
    const Bytes palette = {'R', 'I', 'F', 'F', 1, 2, 3};
    const Bytes archive = makeArchive({{"first.ani", {1, 2}}, {"game.pal", palette}});
    const Bytes font = {0xAA, 0xBB};
    ScopedResources resources({{247, archive}, {248, font}});
    std::string file = testing::writeTempFile("loose.bin", {5, 6, 7});

    DataStream s;
    EXPECT_TRUE(s.open(248));
    EXPECT_TRUE(s.borrowed());
    EXPECT_EQ(s.readU8(), 0xAA);
    // The same stream is opened again without closing it first: the file's three owned bytes
    // replace the borrowed resource.
    EXPECT_TRUE(s.open(file));
    EXPECT_FALSE(s.borrowed());
    EXPECT_EQ(s.size(), 3u);
    EXPECT_FALSE(s.open(249));
    EXPECT_FALSE(s.open(file + ".missing"));
    EXPECT_FALSE(s.open(testing::writeTempFile("empty.bin", {})));

    // From here until closeArchive() names are looked up in resource 247, so the resource and the
    // file that opened above are refused. Member names must match in case too.
    openArchive(247);
    ASSERT_EQ(resourceArchive().size(), archive.size());
    EXPECT_TRUE(s.open("game.pal"));
    EXPECT_EQ(s.size(), palette.size());
    EXPECT_EQ(s.readU32BE(), 0x52494646u);
    EXPECT_FALSE(s.borrowed());  // a private copy of the member
    EXPECT_FALSE(s.open(248));   // only the archive is looked at while it is loaded
    EXPECT_FALSE(s.open(file));
    EXPECT_FALSE(s.open("GAME.PAL"));
    closeArchive();
    EXPECT_TRUE(s.open(248));
}

// Hostile archives: each must end the walk without reading outside the data.
TEST(DataStreamTest, HostileArchivesEndTheWalk) {
    const Bytes good = makeArchive({{"a.ani", {1, 2, 3, 4}}, {"b.ani", {5, 6}}});
    // Takes the archive by value, so each case damages a fresh copy and good stays intact for the
    // next one.
    auto withBytes = [](Bytes bytes, std::initializer_list<std::pair<size_t, std::uint8_t>> edits) {
        for (auto [at, value] : edits) bytes[at] = value;
        return bytes;
    };
    // Local header fields: 8 method, 18 compressed size, 22 size, 26 name length.
    struct Case {
        const char* what;
        Bytes archive;
        const char* name;
        bool found;
    };
    // That is 39: a 30-byte header, the name a.ani and its four data bytes.
    const size_t second = 30 + 5 + 4;  // where b.ani's header starts
    // Fields are little-endian, so an edit to the last byte of a field makes it huge. With 0x7F at
    // second + 21 and second + 25 both sizes of b.ani become 0x7F000002, and 0xFF at second + 27
    // makes its name length 0xFF05. Method 8 in the first member hides b.ani although b.ani itself
    // is whole.
    const Case cases[] = {
        {"intact", good, "b.ani", true},
        {"compressed first member stops the lookup", withBytes(good, {{8, 8}}), "b.ani", false},
        {"sizes differ", withBytes(good, {{18, 9}}), "a.ani", false},
        {"size past the end", withBytes(good, {{second + 21, 0x7F}, {second + 25, 0x7F}}), "b.ani",
         false},
        {"name past the end", withBytes(good, {{second + 27, 0xFF}}), "b.ani", false},
        {"truncated inside a header", Bytes(good.begin(), good.begin() + second + 10), "b.ani",
         false},
        {"truncated inside data", Bytes(good.begin(), good.begin() + second + 30 + 5 + 1), "b.ani",
         false},
        {"one byte", Bytes{0x50}, "a.ani", false},
        {"central directory is not walked", good, "c.ani", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStream archive, target;
        borrowed(archive, c.archive);
        EXPECT_EQ(openArchiveMember(archive, target, c.name), c.found);
    }
}

TEST(DataStreamTest, WalkVisitsMembersInOrder) {
    const Bytes archive = makeArchive({{"one.pal", {1}}, {"two.ani", {}}, {"three.ani", {2, 3}}});
    DataStream s;
    borrowed(s, archive);
    std::vector<std::string> names;
    std::vector<size_t> sizes;
    // The callback returns false to go on to the next member, and the walk returns false when no
    // call stopped it. The empty member is visited too, with size 0.
    EXPECT_FALSE(walkArchive(s, [&](std::string_view name, std::span<const std::uint8_t> data) {
        names.emplace_back(name);
        sizes.push_back(data.size());
        return false;
    }));
    EXPECT_EQ(names, (std::vector<std::string>{"one.pal", "two.ani", "three.ani"}));
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 0, 2}));
}

TEST(DataStreamTest, TheCentralDirectoryListsEveryMemberWithItsMethod) {
    const Bytes good = makeArchive({{"a.ani", {1, 2, 3, 4}}, {"b.ani", {5, 6}}});
    // The central directory starts after the two members; its entries hold
    // the method at 10 and the name at 46. The end record is the last 22 bytes.
    const size_t directory = (30 + 5 + 4) + (30 + 5 + 2), second = directory + 46 + 5;
    const size_t end = good.size() - 22;
    auto edited = [&](std::initializer_list<std::pair<size_t, std::uint8_t>> edits) {
        Bytes bytes = good;
        for (auto [at, value] : edits) bytes[at] = value;
        return bytes;
    };
    Bytes commented = good;
    // Offset 20 of the end record is the comment length. With a comment behind it the record is no
    // longer the last 22 bytes, so it has to be searched for.
    commented[end + 20] = 3;  // a comment of three bytes follows the end record
    commented.insert(commented.end(), {'h', 'i', '!'});
    using Entries = std::vector<ArchiveEntry>;
    struct Case {
        const char* what;
        Bytes archive;
        Entries entries;
    };
    // Unlike the member walk, the listing does not stop at a deflated member but reports its
    // method, 8. Entries read before a damaged one are kept, and a count of 9 gives just the two
    // entries that exist.
    const Case cases[] = {
        {"stored", good, Entries{{"a.ani", 0}, {"b.ani", 0}}},
        {"the second deflated", edited({{second + 10, 8}}), Entries{{"a.ani", 0}, {"b.ani", 8}}},
        {"a comment after the end record", commented, Entries{{"a.ani", 0}, {"b.ani", 0}}},
        {"a name past the directory", edited({{second + 28, 0xFF}}), Entries{{"a.ani", 0}}},
        {"a directory offset past the end", edited({{end + 19, 0x7F}}), Entries{}},
        {"more entries named than there are", edited({{end + 10, 9}}),
         Entries{{"a.ani", 0}, {"b.ani", 0}}},
        {"no end record", Bytes(good.begin(), good.begin() + std::ptrdiff_t(end)), Entries{}},
        {"nothing", Bytes{}, Entries{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archiveDirectory(c.archive), c.entries) << c.what;
    }
}

}  // namespace
}  // namespace quenby
