/*
 * Builds a MIDI file in memory from a score. writeMidiFile() writes the header, then gathers each
 * track as TrackEvents at absolute times, without regard to their order; appendChunk() sorts them,
 * turns the times into deltas and adds the finished chunk to the output. The conductor track goes
 * first and is counted in the header's track total.
 */
#include "sound_gen/midi_writer.h"

#include <algorithm>
#include <string>

namespace quenby {
namespace {

struct TrackEvent {
    std::uint32_t time;
    int order;  // at one time: setup first, then note-offs, then note-ons
    std::vector<std::uint8_t> bytes;
};

// High byte first: 480 in two bytes is 0x01 0xE0.
void putBE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out.push_back(std::uint8_t(v >> (8 * k)));
}

// Seven-bit groups are taken from the low end and written from the high end, with the high bit set
// on all but the last: 200 becomes 0x81 0x48, and 0 becomes a single 0x00. Five groups hold any
// 32-bit value.
void putVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(std::uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> meta(std::uint8_t type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {0xFF, type};
    putVarLen(bytes, std::uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<std::uint8_t> textMeta(std::uint8_t type, const std::string& text) {
    return meta(type, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void appendChunk(std::vector<std::uint8_t>& out, std::vector<TrackEvent> events,
                 std::uint32_t length) {
    // Stable, so notes that start together keep the score's order.
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    std::uint32_t now = 0;
    for (const TrackEvent& e : events) {
        putVarLen(body, e.time - now);
        now = e.time;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // length must not be earlier than the last event, as the unsigned difference would wrap.
    // Events at 0 and 480 with length 1920 give deltas of 0, 480 and 1440.
    putVarLen(body, length - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The size includes the end-of-track event and is known only once body is complete.
    putBE(out, std::uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<std::uint8_t> writeMidiFile(const Score& score) {
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    putBE(out, 1, 2);
    putBE(out, std::uint32_t(score.tracks.size() + 1), 2);
    putBE(out, score.division, 2);

    std::vector<TrackEvent> conductor;
    conductor.push_back({0, 0, textMeta(0x03, score.title)});
    // Time signature: beats per bar, quarter-note beats, 24 clocks per click, 8 32nds per quarter.
    conductor.push_back({0, 1, meta(0x58, {std::uint8_t(score.beatsPerBar), 2, 24, 8})});
    // Three bytes, high first: 500000 microseconds per quarter note is 0x07 0xA1 0x20.
    conductor.push_back({0, 2,
                         meta(0x51, {std::uint8_t(score.tempo >> 16),
                                     std::uint8_t(score.tempo >> 8), std::uint8_t(score.tempo)})});
    appendChunk(out, conductor, score.length);

    for (const ScoreTrack& track : score.tracks) {
        const auto ch = std::uint8_t(track.channel & 0x0F);
        // Values must be 0 to 127, since a byte with the high bit set would read as a status byte.
        auto control = [&](std::uint8_t number, int value) {
            return std::vector<std::uint8_t>{std::uint8_t(0xB0 | ch), number, std::uint8_t(value)};
        };
        std::vector<TrackEvent> events;
        events.push_back({0, 0, textMeta(0x03, track.name)});
        events.push_back({0, 1, {std::uint8_t(0xC0 | ch), std::uint8_t(track.program)}});
        events.push_back({0, 2, control(7, track.volume)});
        events.push_back({0, 3, control(10, track.pan)});
        events.push_back({0, 4, control(91, track.reverb)});
        events.push_back({0, 5, control(93, track.chorus)});
        for (const ScoreNote& n : track.notes) {
            events.push_back(
                {n.start,
                 20,
                 {std::uint8_t(0x90 | ch), std::uint8_t(n.pitch), std::uint8_t(n.velocity)}});
            // Order 10 sorts before the note-ons' 20, so a pitch repeated at once is released
            // before it is struck again. A note must end later than it starts, or its note-off
            // would come first.
            events.push_back({n.end, 10, {std::uint8_t(0x80 | ch), std::uint8_t(n.pitch), 64}});
        }
        appendChunk(out, std::move(events), score.length);
    }
    return out;
}

}  // namespace quenby
