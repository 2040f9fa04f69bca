/*
 * Reads a MIDI file into one time-ordered list of events, along with the header fields and chunk
 * boundaries a test can compare. readTuneContent checks the header, then calls readTrack for each
 * track on one shared Cursor, so a track begins wherever the one before stopped. The running
 * status and the time signature flag are also carried from track to track. Times are in ticks,
 * counted from zero in each track, and the lists are merged by sorting at the end.
 */
#include "midi_check_reader.h"

#include <algorithm>

namespace quenby::content {
namespace {

class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = std::min(pos, data_.size()); }
    void skip(std::uint64_t count) {
        seek(std::size_t(std::min<std::uint64_t>(pos_ + count, data_.size())));
    }
    std::uint8_t peek() const { return atEnd() ? 0 : data_[pos_]; }
    // Past the end this gives 0 and stays put, so cut-off input yields zeros rather than reads
    // outside the span.
    std::uint8_t byte() { return atEnd() ? 0 : data_[pos_++]; }

    std::uint32_t bigEndian(int bytes) {
        std::uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | byte();
        return v;
    }

    // Seven bits per byte, high bit meaning more follow: 0x81 0x48 gives 1 * 128 + 72 = 200.
    // Reading stops after four bytes at the latest.
    std::uint32_t varLen() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

void readTrack(Cursor& in, int track, std::uint8_t& running, TuneContent& tune,
               bool& sawTimeSignature) {
    std::uint32_t now = 0;
    while (!in.atEnd()) {
        now += in.varLen();
        // A byte below 0x80 is left in place as data and the previous status applies again. Before
        // any status has been seen, running is 0 and the track ends in the last branch.
        if (in.peek() & 0x80) running = in.byte();
        std::uint8_t status = running;
        if (status >= 0x80 && status <= 0xEF) {
            TuneEvent e;
            e.time = now;
            e.status = status;
            e.track = track;
            e.data1 = in.byte();
            // Program change and channel pressure carry a single data byte; reading a second would
            // swallow the next delta time.
            if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) e.data2 = in.byte();
            tune.events.push_back(e);
        } else if (status >= 0xF0 && status <= 0xF7) {
            in.skip(in.varLen());
        } else if (status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC ||
                   status == 0xFE) {
            continue;
        } else if (status == 0xFF) {
            std::uint8_t type = in.byte();
            std::uint32_t length = in.varLen();
            // The length is already consumed, so the recorded parse end lies after the whole
            // end-of-track event.
            if (type == 0x2F) return;
            // Kept so that the declared length decides where the next event starts, however many
            // bytes the branches below read.
            std::size_t body = in.position();
            if (type == 0x51) {
                TuneEvent e;
                e.time = now;
                e.tempo = true;
                e.track = track;
                e.microsPerQuarter = in.bigEndian(3);
                tune.events.push_back(e);
            } else if (type == 0x58 && length >= 2 && !sawTimeSignature) {
                tune.beatsPerBar = in.byte();
                // The file stores the unit as a power of two: 6/8 comes as 6 and 3, and 1 << 3 is
                // 8. The cap of 6 limits it to 64.
                tune.beatUnit = 1 << std::min<int>(in.byte(), 6);
                sawTimeSignature = true;
            }
            in.seek(body);
            in.skip(length);
        } else {
            return;
        }
    }
}

}  // namespace

bool readTuneContent(std::span<const std::uint8_t> data, TuneContent& tune) {
    tune = TuneContent{};
    if (data.size() < 14 || data[0] != 'M' || data[1] != 'T' || data[2] != 'h' || data[3] != 'd')
        return false;
    Cursor in(data);
    in.seek(4);
    // Recorded but not used for seeking: the first track is read from byte 14.
    tune.headerLength = in.bigEndian(4);
    tune.format = std::uint16_t(in.bigEndian(2));
    tune.trackCount = std::uint16_t(in.bigEndian(2));
    tune.division = std::uint16_t(in.bigEndian(2));
    std::uint8_t running = 0;
    bool sawTimeSignature = false;
    for (int t = 0; t < tune.trackCount && !in.atEnd(); ++t) {
        std::size_t chunk = in.position();
        bool tagged = chunk + 8 <= data.size() && data[chunk] == 'M' && data[chunk + 1] == 'T' &&
                      data[chunk + 2] == 'r' && data[chunk + 3] == 'k';
        tune.chunksTagged = tune.chunksTagged && tagged;
        in.skip(4);
        std::uint32_t length = in.bigEndian(4);
        // Where the chunk should end by its own length, for comparison with where parsing really
        // stopped. A wrong tag or length does not halt the reading.
        tune.trackChunkEnds.push_back(chunk + 8 + length);
        readTrack(in, t, running, tune, sawTimeSignature);
        tune.trackParseEnds.push_back(in.position());
    }
    // Stable, so events at the same tick keep track order, and file order within a track.
    std::stable_sort(tune.events.begin(), tune.events.end(),
                     [](const TuneEvent& a, const TuneEvent& b) { return a.time < b.time; });
    return true;
}

}  // namespace quenby::content
