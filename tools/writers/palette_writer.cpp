/*
 * Writes 256 colours as a RIFF palette whose length is always 1048 bytes, so both chunk sizes are
 * constants.
 */
#include "writers/palette_writer.h"

namespace quenby {
namespace {

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(tag[k]));
}

void putU32LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
}

}  // namespace

std::vector<std::uint8_t> writePalette(const std::array<std::uint32_t, 256>& colours) {
    constexpr std::uint32_t kDataSize = 4 + 256 * 4;
    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    // The form tag, the data chunk header and 1028 data bytes make 1040; the 8 bytes up to here
    // are not counted.
    putU32LE(out, 4 + 8 + kDataSize);
    putTag(out, "PAL ");
    putTag(out, "data");
    putU32LE(out, kDataSize);
    out.insert(out.end(), {0x00, 0x03, 0x00, 0x01});  // version 0x0300, 256 entries
    for (std::uint32_t c : colours) {
        // The top byte of the colour is dropped: 0x00FF8000 is written as FF 80 00 00.
        out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 0});
    }
    return out;
}

}  // namespace quenby
