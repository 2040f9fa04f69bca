/*
 * Builds MIDI files byte by byte, passes them to readMidiFile and compares the events that come
 * back. The event helper puts a delay before the given bytes, concat joins events into a track,
 * and midiFile wraps tracks into a file. Most tests go through read and kept, which reduce a tune
 * to pairs of time and packed event. Together they pin down which events are kept, how the running
 * status travels, where one track ends and the next begins, and which broken files give no tune.
 */
#include "audio/midi_file.h"

#include <gtest/gtest.h>

#include "support/audio_fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::concat;
using testing::endOfTrack;
using testing::event;
using testing::midiFile;
using testing::tempoEvent;
using testing::varLen;

// Packs a channel message with the status in the lowest byte: 0x90, 60, 100 becomes 0x643C90. The
// top byte stays zero, which tells these apart from tempo events, whose top byte is
// kMidiEventTempo. Messages with one data byte leave data2 at zero.
constexpr std::uint32_t shortEvent(std::uint8_t status, std::uint8_t data1,
                                   std::uint8_t data2 = 0) {
    return std::uint32_t(status) | std::uint32_t(data1) << 8 | std::uint32_t(data2) << 16;
}

struct Kept {
    std::uint32_t time;
    std::uint32_t event;
    bool operator==(const Kept&) const = default;
};

// Lets GoogleTest print a mismatch readably. std::dec undoes std::hex, which would otherwise stay
// set on the stream and turn the next time into hex.
std::ostream& operator<<(std::ostream& out, const Kept& kept) {
    return out << "{" << kept.time << ", 0x" << std::hex << kept.event << std::dec << "}";
}

// Checks the stream id on the way, so Kept needs no field for it. At this stage deltaTime holds
// the ticks since the start of the event's own track, not since the event before; MusicPlayer
// makes the real deltas later.
std::vector<Kept> kept(const MidiTune& tune) {
    std::vector<Kept> out;
    for (const MidiEvent& e : tune.events) {
        EXPECT_EQ(e.streamId, 0u);
        out.push_back({e.deltaTime, e.event});
    }
    return out;
}

// Takes the running status by value, so what a file leaves behind is dropped and each call starts
// afresh. Tests that look at the status afterwards call readMidiFile themselves.
std::optional<MidiTune> read(const Bytes& file, std::uint8_t runningStatus = 0) {
    return readMidiFile(file, runningStatus);
}

TEST(MidiFile, KeepsChannelMessagesAndTempoWithAbsoluteTimes) {
    // The delays 0, 0, 10, 20, 5, 5, 5 and 15 add up to the expected times 0, 0, 10, 30, 35, 40,
    // 45 and 60. 0xC0 and 0xD0 carry one data byte; taking two would misplace the events after
    // them.
    Bytes track =
        concat({tempoEvent(0, 0x07A120), event(0, {0xC0, 5}), event(10, {0x90, 60, 100}),
                event(20, {0xB0, 7, 90}), event(5, {0xE0, 0x00, 0x40}), event(5, {0xD0, 33}),
                event(5, {0xA0, 60, 10}), event(15, {0x80, 60, 0}), endOfTrack(100)});
    auto tune = read(midiFile(3072, {track}));
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->timeDivision, 3072);
    std::vector<Kept> expected{
        {0, kMidiEventTempo << 24 | 0x07A120}, {0, shortEvent(0xC0, 5)},
        {10, shortEvent(0x90, 60, 100)},       {30, shortEvent(0xB0, 7, 90)},
        {35, shortEvent(0xE0, 0x00, 0x40)},    {40, shortEvent(0xD0, 33)},
        {45, shortEvent(0xA0, 60, 10)},        {60, shortEvent(0x80, 60, 0)}};
    EXPECT_EQ(kept(*tune), expected);
}

TEST(MidiFile, SkippedEventsStillAddTheirDelay) {
    // Six skipped events of 10 ticks each put the note at 70. The system exclusive length of 3
    // includes the closing 0xF7.
    Bytes track = concat({event(10, {0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e'}),
                          event(10, concat({{0xF0}, varLen(3), {1, 2, 0xF7}})), event(10, {0xF8}),
                          event(10, {0xFA}), event(10, {0xFE}),
                          event(10, {0xF2, 0x01, 0x00}),  // song position: count 1, one byte
                          event(10, {0x90, 60, 1}), endOfTrack()});
    auto tune = read(midiFile(96, {track}));
    ASSERT_TRUE(tune);
    EXPECT_EQ(kept(*tune), (std::vector<Kept>{{70, shortEvent(0x90, 60, 1)}}));
}

TEST(MidiFile, AFourByteDeltaAddsItsWholeValue) {
    // The delay is written out by hand: each byte gives seven bits, so FF FF FF 7F is 0x0FFFFFFF,
    // or 268435455, the largest that four bytes can hold.
    Bytes track =
        concat({event(1, {0x90, 60, 1}), Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}, endOfTrack()});
    auto tune = read(midiFile(96, {track}));
    ASSERT_TRUE(tune);
    ASSERT_EQ(tune->events.size(), 2u);
    EXPECT_EQ(tune->events[1].deltaTime, 1u + 268435455u);
}

TEST(MidiFile, RunningStatusAppliesToDataBytes) {
    // The second and third events start with a byte below 0x80, so the reader takes it as data and
    // uses 0x91 again, channel included.
    Bytes track =
        concat({event(0, {0x91, 60, 100}), event(4, {62, 101}), event(4, {64, 0}), endOfTrack()});
    auto tune = read(midiFile(96, {track}));
    ASSERT_TRUE(tune);
    EXPECT_EQ(kept(*tune), (std::vector<Kept>{{0, shortEvent(0x91, 60, 100)},
                                              {4, shortEvent(0x91, 62, 101)},
                                              {8, shortEvent(0x91, 64, 0)}}));
}

TEST(MidiFile, ADataByteAfterAMetaEventIsAnotherMetaEvent) {
    // After the track name the running status is 0xFF, so "51 03 ..." reads
    // as a tempo change, and "2F 00" then ends the track.
    Bytes track = concat({event(0, {0xFF, 0x03, 0x00}), event(6, {0x51, 0x03, 0x0F, 0x42, 0x40}),
                          event(0, {0x2F, 0x00})});
    // This track can only be read if "2F 00" was consumed exactly as an end of track. Its event is
    // at time 0, not 6, because times start over with each track.
    Bytes second = concat({event(0, {0xC0, 1}), endOfTrack()});
    auto tune = read(midiFile(96, {track, second}));
    ASSERT_TRUE(tune);
    EXPECT_EQ(kept(*tune),
              (std::vector<Kept>{{6, kMidiEventTempo << 24 | 1000000}, {0, shortEvent(0xC0, 1)}}));
}

// Events as the generated tunes write them, one track each.
TEST(MidiFile, KeepsEventsAsWritten) {
    struct Case {
        const char* name;
        Bytes track;
        std::vector<Kept> kept;
    };
    // In the third case the text event leaves 0xFF as the status, so 3C 00 is a meta event of type
    // 0x3C with length 0, not note 60 with velocity 0.
    const Case cases[] = {
        {"a note-on with velocity 0 stays a note-on",
         concat({event(0, {0x90, 60, 100}), event(16, {0x90, 60, 0}), endOfTrack()}),
         {{0, shortEvent(0x90, 60, 100)}, {16, shortEvent(0x90, 60, 0)}}},
        {"running status after a program change and a note with its own status",
         concat({event(0, {0xC3, 5}), event(0, {0x93, 64, 90}), event(8, {64, 0}), endOfTrack()}),
         {{0, shortEvent(0xC3, 5)}, {0, shortEvent(0x93, 64, 90)}, {8, shortEvent(0x93, 64, 0)}}},
        {"a data byte after a text event is a meta event of that type, skipped",
         concat({event(0, {0x90, 60, 100}), event(0, {0xFF, 0x01, 0x00}), event(0, {0x3C, 0x00}),
                 endOfTrack(5)}),
         {{0, shortEvent(0x90, 60, 100)}}},
        {"a time signature is skipped, the tempo after it kept",
         concat({event(0, {0xFF, 0x58, 0x04, 3, 2, 24, 8}), tempoEvent(0, 0x07A120),
                 event(32, {0x90, 40, 90}), endOfTrack()}),
         {{0, kMidiEventTempo << 24 | 0x07A120}, {32, shortEvent(0x90, 40, 90)}}},
    };
    for (const Case& c : cases) {
        auto tune = read(midiFile(3072, {c.track}));
        ASSERT_TRUE(tune) << c.name;
        EXPECT_EQ(kept(*tune), c.kept) << c.name;
    }
}

TEST(MidiFile, BytesLeftAfterAnEndOfTrackMisplaceTheNextTrack) {
    // The next track's header is taken from right after the end-of-track
    // event, so two stray bytes there shift the rest of the file: the second
    // track is read from the middle of its header and runs off the data.
    Bytes first = concat({event(0, {0x90, 60, 100}), endOfTrack()});
    Bytes second = concat({event(0, {0x90, 61, 1}), endOfTrack()});
    // The same tracks without the stray bytes must read, so that the failure below can only come
    // from those bytes.
    ASSERT_TRUE(read(midiFile(96, {first, second})));
    // The eight header bytes are now the two zeros, the four of the tag and half of the length.
    EXPECT_FALSE(read(midiFile(96, {concat({first, Bytes{0, 0}}), second})));
}

TEST(MidiFile, RunningStatusCarriesFromTrackToTrackAndFileToFile) {
    // The first track ends after a note: its status is 0x92 (the end of
    // track sets 0xFF). The second track sets 0x93 by its first note, and
    // the third starts with data bytes, read with 0xFF as meta events.
    Bytes first = concat({event(0, {0x92, 60, 1}), event(1, {0xFF, 0x2F, 0x00})});
    // The data bytes 62, 1 reuse the 0x93 of the note just before them.
    Bytes second = concat({event(0, {0x93, 61, 1}), event(0, {62, 1}), endOfTrack()});
    std::uint8_t status = 0;
    auto tune = readMidiFile(midiFile(96, {first, second}), status);
    ASSERT_TRUE(tune);
    EXPECT_EQ(kept(*tune), (std::vector<Kept>{{0, shortEvent(0x92, 60, 1)},
                                              {0, shortEvent(0x93, 61, 1)},
                                              {0, shortEvent(0x93, 62, 1)}}));
    // The status is passed by reference and comes back as the last one read, here the 0xFF of the
    // closing end of track.
    EXPECT_EQ(status, 0xFF);

    // A file that starts with a data byte continues the caller's status.
    std::uint8_t noteStatus = 0x94;
    Bytes dataFirst = concat({event(3, {65, 70}), endOfTrack()});
    auto next = readMidiFile(midiFile(96, {dataFirst}), noteStatus);
    ASSERT_TRUE(next);
    EXPECT_EQ(kept(*next), (std::vector<Kept>{{3, shortEvent(0x94, 65, 70)}}));
}

TEST(MidiFile, WithoutAnyStatusADataByteEndsTheTrack) {
    // With no status read yet, the data byte 0x3C ends the first track
    // unread; the second track's eight header bytes are taken from there.
    Bytes body = concat(
        {varLen(0), Bytes{0x3C, 1, 2, 3, 4, 5, 6, 7}, event(2, {0x90, 61, 1}), endOfTrack()});
    Bytes file = midiFile(96, {body});
    // Byte 11 is the low byte of the track count. The file now claims two tracks, though midiFile
    // wrote one chunk; the second is found inside the first.
    file[11] = 2;
    auto tune = read(file, 0);
    ASSERT_TRUE(tune);
    EXPECT_EQ(kept(*tune), (std::vector<Kept>{{2, shortEvent(0x90, 61, 1)}}));
}

TEST(MidiFile, StatusBytesF9AndFDEndTheTrackAndTheNextStartsRightAfter) {
    for (std::uint8_t ender : {std::uint8_t(0xF9), std::uint8_t(0xFD)}) {
        // No end-of-track meta event: the next track's header follows the
        // ending status byte directly.
        Bytes first = concat({event(0, {0x90, 60, 1}), event(0, {ender})});
        Bytes second = concat({event(7, {0x90, 61, 1}), endOfTrack()});
        auto tune = read(midiFile(96, {first, second}));
        ASSERT_TRUE(tune) << int(ender);
        EXPECT_EQ(kept(*tune),
                  (std::vector<Kept>{{0, shortEvent(0x90, 60, 1)}, {7, shortEvent(0x90, 61, 1)}}))
            << int(ender);
    }
}

TEST(MidiFile, TheTrackHeaderIsSkippedUnread) {
    // Neither the tag nor the length is looked at: a length of 0xFFFFFFFF
    // and a wrong tag change nothing.
    Bytes track = concat({event(0, {0x90, 60, 1}), endOfTrack()});
    Bytes file = midiFile(96, {track, track}, 1, 0xFFFFFFFFu);
    // The file header takes 14 bytes, so this is the first letter of the first track's tag.
    file[14] = 'X';
    auto tune = read(file);
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->events.size(), 2u);
}

TEST(MidiFile, EndOfTrackSkipsItsData) {
    // The two bytes lie within the event's declared length, so they are passed over and the next
    // header is found. Bytes after that length would shift it.
    Bytes first = concat({event(0, {0x90, 60, 1}), event(0, {0xFF, 0x2F, 0x02, 0xAA, 0xBB})});
    Bytes second = concat({event(0, {0x90, 61, 1}), endOfTrack()});
    auto tune = read(midiFile(96, {first, second}));
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->events.size(), 2u);
}

// The reader accepts such a file; it is MusicPlayer that turns a tune without events into a
// failure.
TEST(MidiFile, AHeaderWithNoTracksGivesNoEvents) {
    auto tune = read(midiFile(96, {}));
    ASSERT_TRUE(tune);
    EXPECT_TRUE(tune->events.empty());
}

struct BadMidi {
    const char* name;
    Bytes file;
};

// Starts from a small valid file or a valid header and breaks one thing per entry, so each name
// tells which check is missing when its entry is read after all.
std::vector<BadMidi> badMidis() {
    Bytes good = midiFile(96, {concat({event(0, {0x90, 60, 1}), endOfTrack()})});
    Bytes notHeader = good;
    notHeader[0] = 'm';
    Bytes manyTracks = good;
    manyTracks[11] = 2;  // claims two tracks, holds one
    // The header entry keeps 13 of 14 bytes. Bytes of 0x80 or 0xFF have the continuation bit set,
    // so a delay or length made of them never finishes. The system exclusive event claims
    // 268435455 bytes and has two.
    return {
        {"empty", {}},
        {"one byte", {'M'}},
        {"only MThd", {'M', 'T', 'h', 'd'}},
        {"header cut before the division", Bytes(good.begin(), good.begin() + 13)},
        {"not MThd", notHeader},
        {"more tracks than the file holds", manyTracks},
        {"track without an end", midiFile(96, {event(0, {0x90, 60, 1})})},
        {"delta that never ends", midiFile(96, {Bytes(40, 0x80)})},
        {"length that never ends",
         midiFile(96, {concat({event(0, {0xFF, 0x01}), Bytes(20, 0xFF)})})},
        {"system exclusive past the end",
         midiFile(96, {concat({event(0, {0xF0}), varLen(0x0FFFFFFF), Bytes{1, 2}})})},
        {"meta data past the end", midiFile(96, {event(0, {0xFF, 0x01, 0x7F, 'a'})})},
        {"tempo cut short", midiFile(96, {event(0, {0xFF, 0x51, 0x03, 0x07})})},
        {"note cut short", midiFile(96, {event(0, {0x90, 60})})},
        {"end of track with data past the end", midiFile(96, {event(0, {0xFF, 0x2F, 0x05, 1})})},
    };
}

TEST(MidiFile, BadFilesFail) {
    for (const BadMidi& bad : badMidis()) {
        EXPECT_FALSE(read(bad.file)) << bad.name;
    }
}

TEST(MidiFile, EveryTruncationOfAValidFileFails) {
    // Mixes a tempo, two tracks, one-byte and two-byte messages and a delay of 0x4000, which needs
    // three bytes, so that cuts fall inside each of these. The loop stops one short of the full
    // size, since the whole file is valid.
    Bytes file = midiFile(3072, {concat({tempoEvent(0, 500000), endOfTrack()}),
                                 concat({event(0, {0xC0, 1}), event(0, {0x90, 60, 100}),
                                         event(0x4000, {0x80, 60, 0}), endOfTrack(5)})});
    ASSERT_TRUE(read(file));
    for (std::size_t length = 0; length < file.size(); ++length) {
        Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(read(cut)) << "length " << length;
    }
}

}  // namespace
}  // namespace quenby
