// The layout the tune checks read beside the game's music player, against
// small hand-made files.
#include <gtest/gtest.h>

#include "support/audio_fixtures.h"
#include "tune_file_layout.h"

namespace quenby {
namespace {

using content::readTuneFileLayout;
using content::TuneFileLayout;
using testing::Bytes;
using testing::concat;
using testing::endOfTrack;
using testing::event;
using testing::midiFile;
using testing::tempoEvent;

// A track without notes: a track name, a 3/4 time signature whose denominator is stored as the
// power 2, a tempo of 500000, and an end-of-track event 96 ticks later.
const Bytes kConductor =
    concat({event(0, {0xFF, 0x03, 0x03, 'T', 'u', 'n'}), event(0, {0xFF, 0x58, 0x04, 3, 2, 24, 8}),
            tempoEvent(0, 500000), endOfTrack(96)});
const Bytes kNotes = concat({event(0, {0x90, 60, 100}), event(96, {0x80, 60, 64}), endOfTrack()});

TEST(TuneFileLayoutTest, ReadsTheHeaderChunksAndTimeSignature) {
    Bytes file = midiFile(3072, {kConductor, kNotes});
    TuneFileLayout layout;
    ASSERT_TRUE(readTuneFileLayout(file, layout));
    EXPECT_EQ(layout.headerLength, 6u);
    EXPECT_EQ(layout.format, 1);
    EXPECT_EQ(layout.trackCount, 2);
    EXPECT_EQ(layout.beatsPerBar, 3);
    EXPECT_EQ(layout.beatUnit, 4);
    ASSERT_EQ(layout.chunks.size(), 2u);
    EXPECT_EQ(layout.chunks[0].begin, 14u);
    // A chunk begins at its tag, not at its first event, so the second one lies past the 14-byte
    // file header, the first chunk's own 8-byte header and its body.
    EXPECT_EQ(layout.chunks[1].begin, 14u + 8 + kConductor.size());
    EXPECT_EQ(layout.chunks[1].end, file.size());
    for (const content::TrackChunk& chunk : layout.chunks) {
        EXPECT_TRUE(chunk.tagged);
        EXPECT_TRUE(chunk.readToEnd);
    }
}

TEST(TuneFileLayoutTest, FindsTracksThatDoNotEndWithTheirChunk) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes untagged = midiFile(96, {kNotes});
    // Byte 14 is the first letter of the first "MTrk". This file stays out of the table because it
    // expects the opposite result: no tag, but a track read to its end.
    untagged[14] = 'X';
    // A track counts as read to its end only if its end-of-track event finishes exactly at the
    // chunk's end. The first case stops two bytes before that point. The second keeps all track
    // bytes but states a length two too small, so the event ends two bytes beyond the chunk. The
    // last two have no such event at all.
    const Case cases[] = {
        {"bytes after the end-of-track event", midiFile(96, {concat({kNotes, Bytes{0, 0}})})},
        {"a length that ends the chunk inside the track",
         midiFile(96, {kNotes}, 1, std::uint32_t(kNotes.size() - 2))},
        {"no end-of-track event", midiFile(96, {event(0, {0x90, 60, 100})})},
        {"an empty chunk", midiFile(96, {Bytes{}})},
    };
    for (const Case& c : cases) {
        TuneFileLayout layout;
        ASSERT_TRUE(readTuneFileLayout(c.file, layout)) << c.name;
        ASSERT_EQ(layout.chunks.size(), 1u) << c.name;
        EXPECT_TRUE(layout.chunks[0].tagged) << c.name;
        EXPECT_FALSE(layout.chunks[0].readToEnd) << c.name;
    }
    TuneFileLayout layout;
    ASSERT_TRUE(readTuneFileLayout(untagged, layout));
    ASSERT_EQ(layout.chunks.size(), 1u);
    EXPECT_FALSE(layout.chunks[0].tagged);
    EXPECT_TRUE(layout.chunks[0].readToEnd) << "the reader does not look at the tag";
}

TEST(TuneFileLayoutTest, CarriesTheRunningStatusFromChunkToChunk) {
    // After the first track's end-of-track event the running status is
    // 0xFF, so the second track's data bytes are a tempo change and its end.
    Bytes second = concat({event(0, {0x51, 0x03, 0x07, 0xA1, 0x20}), event(0, {0x2F, 0x00})});
    TuneFileLayout layout;
    ASSERT_TRUE(readTuneFileLayout(midiFile(96, {kNotes, second}), layout));
    ASSERT_EQ(layout.chunks.size(), 2u);
    // With 0xFF carried over, 0x51 is read as a meta type and 0x2F as the end of the track. The
    // second chunk holds no status byte of its own, so without the carried one it would have no
    // end-of-track event.
    EXPECT_TRUE(layout.chunks[1].readToEnd);
}

TEST(TuneFileLayoutTest, WithoutAnOpeningTimeSignatureTheBarIsFourFour) {
    const Bytes late = concat(
        {event(0, {0xFF, 0x03, 0x00}), event(1, {0xFF, 0x58, 0x04, 3, 2, 24, 8}), endOfTrack()});
    // The first track has no time signature at all; the other has a 3/4 one, but at tick 1, too
    // late to count as the opening one. Both therefore keep the default.
    for (const Bytes& conductor : {kNotes, late}) {
        TuneFileLayout layout;
        ASSERT_TRUE(readTuneFileLayout(midiFile(96, {conductor}), layout));
        EXPECT_EQ(layout.beatsPerBar, 4);
        EXPECT_EQ(layout.beatUnit, 4);
    }
}

// Every cut of a good file still reads, within the bytes, and none of them
// passes for a whole tune: all tracks there and each read to its chunk end.
TEST(TuneFileLayoutTest, StaysInsideShortOrForeignData) {
    TuneFileLayout layout;
    EXPECT_FALSE(
        readTuneFileLayout(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, layout));
    Bytes file = midiFile(96, {kConductor, kNotes});
    for (std::size_t length = 0; length < file.size(); ++length) {
        // A vector of exactly this many bytes, so the bytes after the cut are not part of what the
        // reader is given.
        Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        bool read = readTuneFileLayout(cut, layout);
        // The 14-byte header is the least that can be read; from there on a cut inside a track is
        // no reason to refuse.
        EXPECT_EQ(read, length >= 14) << "length " << length;
        if (!read) continue;
        // The count is compared first for a reason: the header promises two tracks, so when a cut
        // leaves no chunks the comparison is false and back() is not called on an empty list.
        bool whole =
            layout.chunks.size() == layout.trackCount && layout.chunks.back().end == length;
        for (const content::TrackChunk& chunk : layout.chunks) whole = whole && chunk.readToEnd;
        // A cut can look complete in one respect, for example with its first track read to the
        // end, so a whole tune needs all three conditions together.
        EXPECT_FALSE(whole) << "length " << length;
    }
}

}  // namespace
}  // namespace quenby
