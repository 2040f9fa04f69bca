#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quenby {

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Writes a ZIP archive of stored (uncompressed) members: local headers with
// CRC-32, the central directory and the end record. Times are fixed so the
// same members always give the same bytes.
class StoredZipWriter {
public:
    void add(const std::string& name, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> finish() const;

private:
    struct Member {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset;
    };
    std::vector<std::uint8_t> body_;
    std::vector<Member> members_;
};

}  // namespace quenby
