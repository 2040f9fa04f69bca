/*
 * Collects channel messages and tempo changes from MIDI bytes into one list ordered by time.
 * readKeptEvents() checks the header, then calls readTrack() for each track on one shared
 * ByteReader, so every track starts where the reading of the one before stopped. The running
 * status is shared in the same way and carries over from track to track.
 */
#include "sound_gen/kept_events.h"

#include <algorithm>

namespace quenby {
namespace {

// A cursor whose pos_ never exceeds the data size. Reads at the end return 0 without moving, so
// callers need no length checks of their own.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = std::min(pos, data_.size()); }
    void skip(std::uint32_t count) {
        // Compared with the bytes left, because pos_ + count could wrap where size_t has 32 bits.
        pos_ = count > data_.size() - pos_ ? data_.size() : pos_ + count;
    }
    std::uint8_t peek() const { return atEnd() ? 0 : data_[pos_]; }
    std::uint8_t next() { return atEnd() ? 0 : data_[pos_++]; }

    // Seven bits per byte, the high bit meaning that more follow: 0x81 0x48 gives 1 * 128 + 72 =
    // 200. Reading stops after four bytes even if the fourth asks for more.
    std::uint32_t varLen() {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            std::uint8_t b = next();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return value;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Reads one track's events; returns when its end-of-track event (or an
// unreadable status, or the end of the data) is reached.
void readTrack(ByteReader& in, std::uint8_t& runningStatus, std::vector<KeptEvent>& events) {
    std::uint32_t now = 0;
    while (!in.atEnd()) {
        now += in.varLen();
        std::uint8_t status = runningStatus;
        // A byte below 0x80 is left unread here, and the last status applies again. Before any
        // status has been seen that is 0, which ends the track in the last branch.
        if (in.peek() & 0x80) {
            status = in.next();
            runningStatus = status;
        }
        if (status >= 0x80 && status <= 0xEF) {
            KeptEvent e;
            e.time = now;
            e.status = status;
            e.data1 = in.next();
            std::uint8_t kind = status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0) e.data2 = in.next();
            events.push_back(e);
        } else if (status >= 0xF0 && status <= 0xF7) {
            in.skip(in.varLen());
        } else if (status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC ||
                   status == 0xFE) {
            continue;
        } else if (status == 0xFF) {
            std::uint8_t type = in.next();
            std::uint32_t length = in.varLen();
            if (type == 0x2F) return;
            std::size_t dataStart = in.position();
            if (type == 0x51) {
                KeptEvent e;
                e.time = now;
                e.tempo = true;
                e.microsPerQuarter = std::uint32_t(in.next()) << 16;
                e.microsPerQuarter |= std::uint32_t(in.next()) << 8;
                e.microsPerQuarter |= in.next();
                events.push_back(e);
            }
            // The declared length decides where the next event starts, even when a tempo event's
            // length is not 3.
            in.seek(dataStart);
            in.skip(length);
        } else {
            return;
        }
    }
}

}  // namespace

bool readKeptEvents(std::span<const std::uint8_t> data, KeptTune& tune) {
    tune = KeptTune{};
    if (data.size() < 14 || data[0] != 'M' || data[1] != 'T' || data[2] != 'h' || data[3] != 'd')
        return false;
    tune.trackCount = (data[10] << 8) | data[11];
    tune.division = std::uint16_t((data[12] << 8) | data[13]);
    ByteReader in(data);
    in.seek(14);
    std::uint8_t runningStatus = 0;
    for (int t = 0; t < tune.trackCount && !in.atEnd(); ++t) {
        in.skip(8);
        readTrack(in, runningStatus, tune.events);
    }
    // Tracks were appended one after another, so a stable sort keeps their order for events at the
    // same tick.
    std::stable_sort(tune.events.begin(), tune.events.end(),
                     [](const KeptEvent& a, const KeptEvent& b) { return a.time < b.time; });
    return !tune.events.empty();
}

}  // namespace quenby
