/*
 * Checks the byte layout of the zip and palette writers by reading their output back through
 * DataStream, one field at a time, and checks crc32 against fixed values. The zip and palette
 * tests walk the written buffer with reads and skips, so the order of those calls mirrors the
 * layout and a skip of the wrong length upsets what follows. The zip test also passes its stream
 * to openArchiveMember, so the writer and the reader have to agree.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "gfx/data_stream.h"
#include "support/fixtures.h"
#include "writers/palette_writer.h"
#include "writers/zip_writer.h"

namespace quenby {
namespace {

using testing::Bytes;

TEST(WritersTest, Crc32KnownValues) {
    std::string_view check = "123456789";
    EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
}

TEST(WritersTest, ZipHasHeadersDirectoryAndEndRecord) {
    const Bytes a = {1, 2, 3}, b(1000, 0x5A);
    StoredZipWriter zip;
    zip.add("a.ani", a);
    zip.add("b.pal", b);
    Bytes archive = zip.finish();
    DataStream s;
    s.borrow(archive.data(), std::uint32_t(archive.size()));
    EXPECT_EQ(s.readU32LE(), 0x04034B50u);
    // Ten bytes of version, flags, method, time and date lie between the signature and the CRC at
    // offset 14.
    s.skip(10);
    EXPECT_EQ(s.readU32LE(), crc32(a));
    // The end record: 22 bytes at the end, pointing at the central directory.
    s.rewind();
    s.skip(std::uint32_t(archive.size() - 22));
    EXPECT_EQ(s.readU32LE(), 0x06054B50u);
    // The two disk numbers; the member counts for this disk and for the whole archive follow.
    s.skip(4);
    EXPECT_EQ(s.readU16LE(), 2);
    EXPECT_EQ(s.readU16LE(), 2);
    std::uint32_t directorySize = s.readU32LE();
    std::uint32_t directoryOffset = s.readU32LE();
    EXPECT_EQ(directoryOffset + directorySize + 22, archive.size());
    s.rewind();
    s.skip(directoryOffset);
    EXPECT_EQ(s.readU32LE(), 0x02014B50u);

    DataStream member;
    // The stream stands four bytes into the directory here, so the lookup can't count on starting
    // at offset 0.
    ASSERT_TRUE(openArchiveMember(s, member, "b.pal"));
    EXPECT_EQ(Bytes(member.data(), member.data() + member.size()), b);
    EXPECT_EQ(zip.finish(), archive);  // the same members give the same bytes
}

TEST(WritersTest, PaletteFileLayout) {
    std::array<std::uint32_t, 256> colours{};
    colours[1] = 0x102030;
    Bytes file = writePalette(colours);
    // RIFF header 12, chunk header 8, then 4 + 256 * 4 = 1028 bytes of data.
    ASSERT_EQ(file.size(), 12u + 8u + 1028u);
    DataStream s;
    s.borrow(file.data(), std::uint32_t(file.size()));
    EXPECT_EQ(s.riffOpen(), fourCc("PAL "));
    EXPECT_EQ(s.riffSize(), file.size() - 8);
    EXPECT_EQ(s.riffNextChunk(), fourCc("data"));
    EXPECT_EQ(s.chunkSize(), 1028u);
    EXPECT_EQ(s.readU16LE(), 0x0300);
    EXPECT_EQ(s.readU16LE(), 256);
    // Passes over colour 0 to reach colour 1.
    s.skip(4);
    EXPECT_EQ(s.readU32BE(), 0x10203000u);  // red, green, blue, flags
}

}  // namespace
}  // namespace quenby
