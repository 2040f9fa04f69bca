/*
 * Builds a ZIP archive in memory without compression. Each add() appends a local header, the name
 * and the data to body_, and records in members_ what the central directory will need. finish()
 * then writes body_, one directory entry per member in the order added, and the end record. The
 * fields shared by the local header and the directory entry must agree, so change them in both.
 */
#include "writers/zip_writer.h"

#include <array>

namespace quenby {
namespace {

constexpr std::uint16_t kVersion = 10;  // 1.0: stored members only
constexpr std::uint16_t kDosTime = 0;
// The year is an offset from 1980, but month and day count from 1, so an all-zero field would not
// be a valid date.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Built once, on the first call. Each entry holds the result of eight single-bit steps, lowest
    // bit first, for one byte value, so the loop below needs one lookup per input byte.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    // The final inversion undoes the initial one when there is no input, so an empty member has
    // CRC 0.
    return c ^ 0xFFFFFFFFu;
}

void StoredZipWriter::add(const std::string& name, std::span<const std::uint8_t> bytes) {
    // The offset must be taken before anything is appended: it is where this member's local header
    // starts, and finish() copies it into the directory.
    Member m{name, crc32(bytes), std::uint32_t(bytes.size()), std::uint32_t(body_.size())};
    putU32(body_, 0x04034B50);
    putU16(body_, kVersion);
    putU16(body_, 0);  // flags
    putU16(body_, 0);  // stored
    putU16(body_, kDosTime);
    putU16(body_, kDosDate);
    putU32(body_, m.crc);
    putU32(body_, m.size);
    // Compressed and uncompressed sizes are equal because the data is stored as it is.
    putU32(body_, m.size);
    putU16(body_, std::uint32_t(name.size()));
    putU16(body_, 0);  // no extra field
    body_.insert(body_.end(), name.begin(), name.end());
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    members_.push_back(m);
}

std::vector<std::uint8_t> StoredZipWriter::finish() const {
    // Working on a copy leaves body_ free of directory bytes, so finish() can be called again,
    // also after further add() calls.
    std::vector<std::uint8_t> out = body_;
    std::uint32_t directoryOffset = std::uint32_t(out.size());
    for (const Member& m : members_) {
        putU32(out, 0x02014B50);
        putU16(out, 20);  // made by
        putU16(out, kVersion);
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, kDosTime);
        putU16(out, kDosDate);
        putU32(out, m.crc);
        putU32(out, m.size);
        putU32(out, m.size);
        putU16(out, std::uint32_t(m.name.size()));
        putU16(out, 0);  // extra
        putU16(out, 0);  // comment
        putU16(out, 0);  // disk
        putU16(out, 0);  // internal attributes
        putU32(out, 0);  // external attributes
        putU32(out, m.offset);
        out.insert(out.end(), m.name.begin(), m.name.end());
    }
    // Measured before the end record is appended, so it covers the directory entries alone; with
    // no members it is 0.
    std::uint32_t directorySize = std::uint32_t(out.size()) - directoryOffset;
    putU32(out, 0x06054B50);
    putU16(out, 0);
    putU16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    putU16(out, std::uint32_t(members_.size()));
    putU16(out, std::uint32_t(members_.size()));
    putU32(out, directorySize);
    putU32(out, directoryOffset);
    putU16(out, 0);  // comment
    return out;
}

}  // namespace quenby
