// The readers the content checks rely on, against small hand-made files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_check_reader.h"
#include "wave_check_reader.h"

namespace quenby {
namespace {

using Bytes = std::vector<std::uint8_t>;
using content::readTuneContent;
using content::readWaveContent;
using content::TuneContent;
using content::WaveContent;

// Appends the low n bytes of v with the least significant first, the order RIFF fields use:
// putLE(b, 11025, 4) adds 0x11, 0x2B, 0, 0.
void putLE(Bytes& b, std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
}

// The same with the most significant byte first, as MIDI files store numbers: putBE(b, 3072, 2)
// adds 0x0C, 0x00.
void putBE(Bytes& b, std::uint32_t v, int n) {
    for (int k = n - 1; k >= 0; --k) b.push_back(std::uint8_t(v >> (8 * k)));
}

// The size field counts the body alone, never the pad byte. A padded 3-byte body therefore says 3
// but takes 8 + 3 + 1 = 12 bytes, and a reader has to add the odd byte itself to reach the next
// chunk.
void putChunk(Bytes& b, const std::string& tag, const Bytes& body, bool pad) {
    b.insert(b.end(), tag.begin(), tag.end());
    putLE(b, std::uint32_t(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
}

// The fields up to the byte rate take 12 bytes, and the block size and bit depth bring the body to
// 16. A size of 12 thus cuts off exactly those last two fields, and a size above 16 would add
// zeros.
Bytes pcmFormat(std::uint32_t size) {
    Bytes f;
    putLE(f, 1, 2);
    putLE(f, 1, 2);
    putLE(f, 11025, 4);
    putLE(f, 11025, 4);
    putLE(f, 1, 2);
    putLE(f, 8, 2);
    f.resize(size, 0);
    return f;
}

// "RIFF" size "WAVE" and the chunks; riffExtra shrinks or grows the size field.
Bytes riff(const Bytes& chunks, int riffExtra = 0) {
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size covers "WAVE" and the chunks but not the 8 bytes before them. The sum is made
    // in int so that a negative riffExtra shrinks it before the cast to unsigned.
    putLE(b, std::uint32_t(int(chunks.size()) + 4 + riffExtra), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// The 3-byte "LIST" body is followed by a pad byte, so a reader that ignored padding would look
// for "fmt " one byte early. The sample 200 scales to (200 - 128) / 128.
TEST(WaveCheckReaderTest, FindsFormatAndDataPastOtherOddSizedChunks) {
    Bytes chunks;
    putChunk(chunks, "LIST", {1, 2, 3}, true);
    putChunk(chunks, "fmt ", pcmFormat(16), true);
    putChunk(chunks, "data", {128, 200, 60}, true);
    WaveContent wave;
    ASSERT_TRUE(readWaveContent(riff(chunks), wave));
    EXPECT_EQ(wave.formatTag, 1);
    EXPECT_EQ(wave.sampleRate, 11025u);
    EXPECT_EQ(wave.bitsPerSample, 8);
    ASSERT_EQ(wave.samples.size(), 3u);
    EXPECT_EQ(wave.samples[1], 200);
    EXPECT_DOUBLE_EQ(content::waveSample(wave, 1), 72.0 / 128);
}

TEST(WaveCheckReaderTest, RejectsBrokenFiles) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes shortFormat, noData, dataOutside, overlong;
    putChunk(shortFormat, "fmt ", pcmFormat(12), true);
    putChunk(shortFormat, "data", {1, 2}, true);
    putChunk(noData, "fmt ", pcmFormat(16), true);
    putChunk(dataOutside, "fmt ", pcmFormat(16), true);
    // These chunks take 24 + 10 = 34 bytes, giving a RIFF size of 38. The case below lowers it by
    // 10 to 28, just enough for "WAVE" and the fmt chunk, so the data chunk is present in the file
    // but outside the RIFF size.
    putChunk(dataOutside, "data", {1, 2}, true);
    putChunk(overlong, "fmt ", pcmFormat(16), true);
    // Written by hand because putChunk always stores the true size; this one claims 0x7FFFFFFF
    // bytes where two follow.
    overlong.insert(overlong.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    Bytes notRiff = riff(noData);
    notRiff[3] = 'X';
    const Case cases[] = {
        {"fmt chunk under 14 bytes", riff(shortFormat)},
        {"no data chunk", riff(noData)},
        {"data chunk past the RIFF size", riff(dataOutside, -10)},
        {"chunk size past the end of the data", riff(overlong)},
        {"not RIFF", notRiff},
        {"too short for a header", Bytes{'R', 'I', 'F', 'F'}},
    };
    // A new WaveContent for each case keeps one file's result out of the next.
    for (const Case& c : cases) {
        WaveContent wave;
        EXPECT_FALSE(readWaveContent(c.file, wave)) << c.what;
    }
}

// Builds a format 1 file whose header length is 6. The first track chunk starts at byte 14 and its
// events at byte 22. Track bytes go in as given, so each caller supplies its own end-of-track
// event, or leaves it out on purpose.
Bytes midiFile(const std::vector<Bytes>& tracks, std::uint16_t division = 96) {
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    putBE(b, std::uint32_t(tracks.size()), 2);
    putBE(b, division, 2);
    for (const Bytes& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        putBE(b, std::uint32_t(t.size()), 4);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

struct Kept {
    std::uint32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// Each case is the only track of a file, and the kept times are absolute, so delays in front of
// skipped events still add up: 4 before the 0xF0 event and 4 before 0xF8 put the note-off at tick
// 8.
TEST(MidiCheckReaderTest, KeepsWhatThePlayerKeeps) {
    struct Case {
        const char* what;
        Bytes track;
        std::vector<Kept> kept;
    };
    // In the third case the meta event leaves 0xFF as the running status, so 0x3C becomes a meta
    // type with length 0 and 0x05 the delay of the end-of-track event. In the fifth, four delay
    // bytes give 7 bits each, all set: 2^28 - 1 = 268435455.
    const Case cases[] = {
        {"note-on with velocity 0 is kept as it is",
         {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
         {{0, 0x90, 60, 100}, {16, 0x90, 60, 0}}},
        {"running status for channel messages, one data byte for program change",
         {0x00, 0xC3, 5, 0x00, 0x93, 64, 90, 0x08, 64, 0, 0x00, 0xFF, 0x2F, 0x00},
         {{0, 0xC3, 5, 0}, {0, 0x93, 64, 90}, {8, 0x93, 64, 0}}},
        {"a data byte after a meta event is another meta event",
         {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x05, 0xFF, 0x2F, 0x00},
         {{0, 0x90, 60, 100}}},
        {"system exclusive and real-time bytes are skipped, their delays count",
         {0x04, 0xF0, 0x03, 1, 2, 0xF7, 0x04, 0xF8, 0x00, 0x80, 60, 64, 0x00, 0xFF, 0x2F, 0x00},
         {{8, 0x80, 60, 64}}},
        {"a four-byte delay",
         {0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 7, 100, 0x00, 0xFF, 0x2F, 0x00},
         {{268435455u, 0xB0, 7, 100}}},
        {"an undefined status ends the track",
         {0x00, 0xE0, 0, 64, 0x00, 0xF9, 0x00, 0x90, 60, 100},
         {{0, 0xE0, 0, 64}}},
    };
    for (const Case& c : cases) {
        TuneContent tune;
        ASSERT_TRUE(readTuneContent(midiFile({c.track}), tune)) << c.what;
        // Must stop the test on a mismatch, since the loop indexes both lists by the same k.
        ASSERT_EQ(tune.events.size(), c.kept.size()) << c.what;
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_FALSE(tune.events[k].tempo) << c.what;
            EXPECT_EQ(tune.events[k].time, c.kept[k].time) << c.what;
            EXPECT_EQ(tune.events[k].status, c.kept[k].status) << c.what;
            EXPECT_EQ(tune.events[k].data1, c.kept[k].data1) << c.what;
            EXPECT_EQ(tune.events[k].data2, c.kept[k].data2) << c.what;
        }
    }
}

// The time signature stores its denominator as a power of two, so 3, 2 means 3/4. The tempo bytes
// 07 A1 20 make 500000. Both tracks strike a note at tick 0x20, which leaves their order to the
// stable sort.
TEST(MidiCheckReaderTest, ReadsTempoTimeSignatureAndOrdersTracksStably) {
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 3,    2,  24, 8,    0x00, 0xFF, 0x51, 0x03,
                             0x07, 0xA1, 0x20, 0x20, 0x90, 40, 90, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes second = {0x20, 0x91, 50, 90, 0x00, 0xFF, 0x2F, 0x00};
    TuneContent tune;
    ASSERT_TRUE(readTuneContent(midiFile({conductor, second}, 3072), tune));
    EXPECT_EQ(tune.format, 1);
    EXPECT_EQ(tune.trackCount, 2);
    EXPECT_EQ(tune.division, 3072);
    EXPECT_EQ(tune.beatsPerBar, 3);
    EXPECT_EQ(tune.beatUnit, 4);
    // One tempo change and two note-ons; the time signature sets the two beat fields but is not
    // kept as an event.
    ASSERT_EQ(tune.events.size(), 3u);
    EXPECT_TRUE(tune.events[0].tempo);
    EXPECT_EQ(tune.events[0].microsPerQuarter, 500000u);
    EXPECT_EQ(tune.events[1].status, 0x90) << "same tick: the lower track first";
    EXPECT_EQ(tune.events[2].status, 0x91);
    EXPECT_EQ(tune.trackParseEnds, tune.trackChunkEnds);
}

TEST(MidiCheckReaderTest, ReportsBytesLeftAfterEndOfTrack) {
    // The player reads the next track right after the end-of-track event,
    // so bytes after it inside the chunk misplace every later track.
    const Bytes padded = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x00};
    TuneContent tune;
    ASSERT_TRUE(readTuneContent(midiFile({padded}), tune));
    ASSERT_EQ(tune.trackParseEnds.size(), 1u);
    // The track body starts at byte 22 and its end-of-track event ends 8 bytes later, at 30, while
    // the 10-byte chunk ends at 32.
    EXPECT_EQ(tune.trackParseEnds[0] + 2, tune.trackChunkEnds[0]);
}

TEST(MidiCheckReaderTest, RejectsDataWithoutHeaderAndStaysInsideTruncatedData) {
    TuneContent tune;
    // Everything after the tag is a proper 14-byte header, so only the tag can cause the refusal.
    EXPECT_FALSE(readTuneContent(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, tune));
    Bytes truncated = midiFile({{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
    // The full file has 14 + 8 + 8 = 30 bytes. The cut leaves 25, ending after the note-on's key
    // and before its velocity.
    truncated.resize(truncated.size() - 5);
    truncated[21] = 0xFF;  // a delay whose continuation bytes run off the end
    ASSERT_TRUE(readTuneContent(truncated, tune));
    EXPECT_LE(tune.trackParseEnds[0], truncated.size());
}

}  // namespace
}  // namespace quenby
