/*
 * Walks a Standard MIDI File by its chunk lengths and tests each complete chunk against the game's
 * own reader. readTuneFileLayout takes the header fields, then steps from chunk to chunk, handing
 * those that fit in the data to readsToItsEnd and the first also to findTimeSignature. One running
 * status passes through these reads, so the chunks must be visited in file order.
 */
#include "tune_file_layout.h"

#include <algorithm>

#include "audio/midi_file.h"

namespace quenby::content {
namespace {

constexpr std::size_t kHeaderBytes = 14;
constexpr std::size_t kChunkHeaderBytes = 8;

std::uint32_t bigEndian(std::span<const std::uint8_t> data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) value = value << 8 | data[at + std::size_t(k)];
    return value;
}

// The chunk ends on the reader's last byte when the reader takes it whole
// and fails without its last byte.
bool readsToItsEnd(std::span<const std::uint8_t> header, std::span<const std::uint8_t> chunk,
                   std::uint8_t& runningStatus) {
    std::vector<std::uint8_t> file(header.begin(), header.end());
    // Bytes 10 and 11 are the big-endian track count, set to 1 because this file holds a single
    // chunk.
    file[10] = 0;
    file[11] = 1;
    file.insert(file.end(), chunk.begin(), chunk.end());
    // The first read may change the status, so the shortened file starts from this copy and the
    // caller keeps what the full read left.
    std::uint8_t before = runningStatus;
    if (!readMidiFile(file, runningStatus)) return false;
    file.pop_back();
    return !readMidiFile(file, before);
}

// The first time signature among the delta-0 meta events with one-byte
// lengths at the start of the track body.
void findTimeSignature(std::span<const std::uint8_t> body, TuneFileLayout& layout) {
    std::size_t at = 0;
    while (at + 4 <= body.size() && body[at] == 0x00 && body[at + 1] == 0xFF &&
           body[at + 3] < 0x80) {
        std::uint8_t type = body[at + 2];
        std::size_t length = body[at + 3];
        if (at + 4 + length > body.size()) return;
        if (type == 0x58 && length >= 2) {
            layout.beatsPerBar = body[at + 4];
            // The unit is stored as a power of two: data bytes 06 03 give 6 beats of 1 << 3 = 8.
            // The cap holds the unit to 64.
            layout.beatUnit = 1 << std::min<int>(body[at + 5], 6);
            return;
        }
        at += 4 + length;
    }
}

}  // namespace

bool readTuneFileLayout(std::span<const std::uint8_t> data, TuneFileLayout& layout) {
    layout = TuneFileLayout{};
    if (data.size() < kHeaderBytes || data[0] != 'M' || data[1] != 'T' || data[2] != 'h' ||
        data[3] != 'd')
        return false;
    layout.headerLength = bigEndian(data, 4, 4);
    layout.format = std::uint16_t(bigEndian(data, 8, 2));
    layout.trackCount = std::uint16_t(bigEndian(data, 10, 2));
    const std::span<const std::uint8_t> header = data.first(kHeaderBytes);
    std::uint8_t runningStatus = 0;
    std::size_t at = kHeaderBytes;
    for (int t = 0; t < layout.trackCount && at + kChunkHeaderBytes <= data.size(); ++t) {
        TrackChunk chunk;
        chunk.begin = at;
        chunk.tagged =
            data[at] == 'M' && data[at + 1] == 'T' && data[at + 2] == 'r' && data[at + 3] == 'k';
        // The sum is 64 bits wide, so a length near the 32-bit limit cannot wrap and pass the size
        // check below.
        chunk.end = at + kChunkHeaderBytes + std::uint64_t(bigEndian(data, at + 4, 4));
        if (chunk.end <= data.size()) {
            std::span<const std::uint8_t> bytes = data.subspan(at, std::size_t(chunk.end) - at);
            chunk.readToEnd = readsToItsEnd(header, bytes, runningStatus);
            if (t == 0) findTimeSignature(bytes.subspan(kChunkHeaderBytes), layout);
        }
        layout.chunks.push_back(chunk);
        // A chunk that runs past the data is still listed, with readToEnd false, but no later
        // chunk can be located.
        if (chunk.end > data.size()) break;
        at = std::size_t(chunk.end);
    }
    return true;
}

}  // namespace quenby::content
