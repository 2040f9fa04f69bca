/*
 * Parses Standard MIDI Files into packed stream events and collects which programs and keys the
 * tunes use. readMidiFile checks the header and runs readTrack once per track over one ByteReader,
 * whose failure flag sticks, so checks can follow a group of reads. The two resource scans try
 * every raw-data entry as a MIDI file and pass over those that do not parse.
 */
#include "audio/midi_file.h"

namespace quenby {

namespace {

// A bounded reader: a read past the end returns 0 and marks the reader
// failed for good.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }

    std::uint8_t peek() {
        if (at_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return bytes_[at_];
    }

    std::uint8_t next() {
        std::uint8_t byte = peek();
        if (!failed_) ++at_;
        return byte;
    }

    // Seven bits per byte, most significant group first; a set top bit
    // means another byte follows. Ends at the latest with the data.
    std::uint32_t variableLength() {
        // For example 0x81 0x48 gives 1, then 1 << 7 | 0x48 = 200. Beyond 32 bits the earliest
        // groups are shifted out.
        std::uint32_t value = 0;
        for (;;) {
            std::uint8_t byte = next();
            if (failed_) return 0;
            value = value << 7 | (byte & 0x7Fu);
            if ((byte & 0x80) == 0) return value;
        }
    }

    void skip(std::uint32_t count) {
        // Compared with what is left rather than by adding to the position, so a huge count cannot
        // wrap. This relies on the position never lying past the end.
        if (count > bytes_.size() - at_) {
            failed_ = true;
            at_ = bytes_.size();
        } else {
            at_ += count;
        }
    }

    // The three bytes at the position as a big-endian number; not consumed.
    std::uint32_t peekU24() {
        if (bytes_.size() - at_ < 3) {
            failed_ = true;
            return 0;
        }
        return std::uint32_t(bytes_[at_]) << 16 | std::uint32_t(bytes_[at_ + 1]) << 8 |
               bytes_[at_ + 2];
    }

    // Neither this nor seek checks its offset; readMidiFile has made sure of the 14 header bytes
    // before it uses them.
    std::uint16_t u16At(std::size_t offset) const {
        return std::uint16_t(bytes_[offset] << 8 | bytes_[offset + 1]);
    }

    void seek(std::size_t offset) { at_ = offset; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

constexpr std::size_t kHeaderBytes = 14;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kSetTempo = 0x51;

// Reads events until the track ends; false when the data ran out.
bool readTrack(ByteReader& in, std::uint8_t& runningStatus, std::vector<MidiEvent>& events) {
    // Each track counts from tick 0 again, so the events of a file with several tracks are not in
    // time order until the player sorts them.
    std::uint32_t time = 0;
    for (;;) {
        time += in.variableLength();
        std::uint8_t first = in.peek();
        if (in.failed()) return false;
        // A byte without the top bit is left unread: it is the first data byte of an event that
        // repeats the last status. After 90 3C 40, the bytes 3C 00 following the next delta time
        // are read as 90 3C 00.
        if (first & 0x80) {
            in.next();
            runningStatus = first;
        }
        std::uint8_t status = runningStatus;
        switch (status >> 4) {
            case 0x8:
            case 0x9:
            case 0xA:
            case 0xB:
            case 0xE: {
                std::uint32_t data1 = in.next();
                std::uint32_t data2 = in.next();
                // Status goes in the lowest byte, then the data bytes: 90 3C 40 becomes
                // 0x00403C90. The top byte stays 0, since it tells the kind of event.
                events.push_back(MidiEvent{time, 0, status | data1 << 8 | data2 << 16});
                break;
            }
            case 0xC:
            case 0xD: {
                std::uint32_t data1 = in.next();
                events.push_back(MidiEvent{time, 0, status | data1 << 8});
                break;
            }
            case 0xF:
                if (status <= 0xF7) {
                    // System exclusive data is passed over by its length and not kept.
                    in.skip(in.variableLength());
                } else if (status == kMeta) {
                    std::uint8_t type = in.next();
                    std::uint32_t length = in.variableLength();
                    if (in.failed()) return false;
                    if (type == kEndOfTrack) {
                        in.skip(length);
                        return !in.failed();
                    }
                    if (type == kSetTempo) {
                        // The tempo is only peeked at, so the skip by length below passes over the
                        // whole payload. 07 A1 20 is 500000 microseconds per quarter note.
                        std::uint32_t tempo = in.peekU24();
                        events.push_back(MidiEvent{time, 0, kMidiEventTempo << 24 | tempo});
                    }
                    in.skip(length);
                } else if (status == 0xF9 || status == 0xFD) {
                    return true;
                }
                break;
            default:  // no status yet
                return true;
        }
        if (in.failed()) return false;
    }
}

}  // namespace

std::optional<MidiTune> readMidiFile(std::span<const std::uint8_t> file,
                                     std::uint8_t& runningStatus) {
    // The size is checked first: it covers the tag bytes here and the header fields up to byte 13
    // read below.
    if (file.size() < kHeaderBytes || file[0] != 'M' || file[1] != 'T' || file[2] != 'h' ||
        file[3] != 'd') {
        return std::nullopt;
    }
    ByteReader in(file);
    MidiTune tune;
    int tracks = in.u16At(10);
    tune.timeDivision = in.u16At(12);
    // The header length is not read: the first track starts right after
    // the six bytes every header has.
    in.seek(kHeaderBytes);
    for (int track = 0; track < tracks; ++track) {
        // As the length is ignored, a track begins where the events of the one before it ended,
        // not where its chunk says.
        in.skip(8);  // the chunk tag and length, neither of which is used
        if (in.failed() || !readTrack(in, runningStatus, tune.events)) return std::nullopt;
    }
    return tune;
}

std::set<int> programsChosen(const MidiTune& tune) {
    std::set<int> programs;
    for (const MidiEvent& e : tune.events) {
        // 0xCn is a program change on channel n, with the program in the second byte. Tempo events
        // must be ruled out first, as their low byte can look like a status.
        if (e.event >> 24 == kMidiEventShort && (e.event & 0xF0) == 0xC0) {
            programs.insert(int(e.event >> 8 & 0x7F));
        }
    }
    return programs;
}

std::set<int> tuneProgramsIn(const ResourceTable& resources) {
    std::set<int> programs;
    for (const ResourceEntry& entry : resources.entries()) {
        if (entry.type != ResourceType::RawData) continue;
        // A fresh status for each resource keeps the result independent of the order of the table,
        // unlike the player, which carries it over from file to file.
        std::uint8_t runningStatus = 0;
        auto tune = readMidiFile({entry.begin, entry.end}, runningStatus);
        if (tune) programs.merge(programsChosen(*tune));
    }
    return programs;
}

std::map<int, std::set<int>> tuneKeysIn(const ResourceTable& resources) {
    constexpr int kDrumChannel = 9;
    std::map<int, std::set<int>> keys;
    for (const ResourceEntry& entry : resources.entries()) {
        if (entry.type != ResourceType::RawData) continue;
        std::uint8_t runningStatus = 0;
        auto tune = readMidiFile({entry.begin, entry.end}, runningStatus);
        if (!tune) continue;
        std::set<int> programs[16], played[16];
        // A channel plays program 0 until a program change, so 0 counts even where another program
        // is chosen before the first note.
        for (auto& chosen : programs) chosen.insert(0);
        for (const MidiEvent& e : tune->events) {
            if (e.event >> 24 != kMidiEventShort) continue;
            int channel = int(e.event & 0x0F), data1 = int(e.event >> 8 & 0x7F);
            if ((e.event & 0xF0) == 0xC0) programs[channel].insert(data1);
            // A note-on with velocity 0 is a note-off and sounds nothing.
            if ((e.event & 0xF0) == 0x90 && (e.event >> 16 & 0x7F) != 0)
                played[channel].insert(data1);
        }
        for (int channel = 0; channel < 16; ++channel) {
            // When each program was active is not tracked, so the result may hold too many pairs
            // but misses none within a tune. If channel 9 chooses program 8 and plays key 36, that
            // key goes under both 128 and 136. A channel without notes still leaves an entry with
            // an empty set.
            for (int program : programs[channel]) {
                std::set<int>& to = keys[(channel == kDrumChannel ? 128 : 0) + program];
                to.insert(played[channel].begin(), played[channel].end());
            }
        }
    }
    return keys;
}

}  // namespace quenby
