/*
 * Tests a sequencer that plays queued buffers of timed MIDI events through a synthesizer while
 * audio is rendered. A recording synthesizer notes the frame at which each message arrives, so the
 * tests can check timing to the exact frame without listening to sound. Streams start paused: a
 * buffer is prepared, sent and then played once restart is called and frames are rendered.
 * Finished buffers come back through a callback that runs during rendering or stop, and which may
 * queue the same buffer again.
 */
#include "platform/midi_sequencer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenby {
namespace {

constexpr std::uint32_t kRate = 44100;
// The value is exact in binary, so samples can be compared for equality, and it differs from the
// -1 that marks samples nobody wrote.
constexpr float kSynthLevel = 0.25f;

// Hears every message with the frame it came at and renders a constant.
class RecordingSynth : public MidiSynth {
public:
    struct Heard {
        std::uint64_t frame;
        std::uint32_t message;
        bool operator==(const Heard&) const = default;
    };

    // The stamp is the number of frames rendered so far. It can match an event's time inside a
    // block only if the sequencer renders up to that event before passing the message on.
    void shortMessage(std::uint32_t message) override { heard.push_back({frame, message}); }
    void allNotesOff() override { ++notesOff; }
    void render(float* out, std::size_t frames) override {
        // Two interleaved samples make up one frame.
        for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = kSynthLevel;
        frame += frames;
    }
    bool sounding() const override { return false; }

    std::vector<Heard> heard;
    int notesOff = 0;
    std::uint64_t frame = 0;
};

// Lets a failed comparison print readable frames and messages. The stream is put back to decimal
// so that later numbers aren't shown in hex.
std::ostream& operator<<(std::ostream& out, const RecordingSynth::Heard& heard) {
    return out << "{" << heard.frame << ", 0x" << std::hex << heard.message << std::dec << "}";
}

// Packs a note-on for the first channel with the status in the low byte, then the key, then the
// velocity 0x64. Key 60 is 0x3C, which gives 0x643C90.
MidiEvent note(std::uint32_t delta, std::uint8_t key) {
    return {delta, 0, 0x640090u | key << 8};
}
// The event type fills the top byte, so the microseconds must fit in the lower 24 bits.
MidiEvent tempo(std::uint32_t delta, std::uint32_t microseconds) {
    return {delta, 0, kMidiEventTempo << 24 | microseconds};
}

// The buffer points into the vector without copying it, so the vector must outlive the buffer and
// must not be resized while it is in use.
MidiBuffer bufferOf(const std::vector<MidiEvent>& events) {
    MidiBuffer buffer;
    buffer.data = events.data();
    buffer.bufferLength = std::uint32_t(events.size() * sizeof(MidiEvent));
    buffer.bytesRecorded = buffer.bufferLength;
    return buffer;
}

class MidiSequencerTest : public ::testing::Test {
protected:
    MidiSequencerTest() {
        auto recording = std::make_unique<RecordingSynth>();
        // The raw pointer is taken before ownership moves to the sequencer, and it is valid as
        // long as the sequencer lives.
        synth = recording.get();
        sequencer = std::make_unique<MidiSequencer>(std::move(recording), kRate);
    }

    // Renders frames in blocks of block frames; returns the output.
    std::vector<float> render(std::size_t frames, std::size_t block = 1024) {
        std::vector<float> out(frames * 2, -1.0f);
        for (std::size_t at = 0; at < frames; at += block) {
            // The last block is cut to what is left: 3000 frames in blocks of 700 end with one of
            // 200.
            sequencer->render(out.data() + 2 * at, std::min(block, frames - at));
        }
        return out;
    }

    RecordingSynth* synth = nullptr;
    std::unique_ptr<MidiSequencer> sequencer;
    std::vector<MidiBuffer*> done;
};

TEST_F(MidiSequencerTest, TicksBecomeFramesWithTheCurrentTempo) {
    auto stream = sequencer->openStream([&](MidiBuffer& b) { done.push_back(&b); });
    ASSERT_TRUE(stream->setTimeDivision(96));
    // At 500000 us per quarter a tick is 229.6875 frames; at 250000 half.
    std::vector<MidiEvent> events{note(0, 60), note(96, 61), tempo(0, 250000), note(96, 62),
                                  note(1, 63)};
    // The expected frames add up as 96 ticks of 229.6875, which is 22050, then 96 of half that
    // length, which is 11025 more. The last tick lands at 33189.84 and is heard at 33190. The
    // tempo event changes the timing but does not reach the synthesizer.
    MidiBuffer buffer = bufferOf(events);
    stream->prepare(buffer);
    ASSERT_TRUE(stream->send(buffer));
    stream->restart();
    render(40000, 1000);
    std::vector<RecordingSynth::Heard> expected{
        {0, 0x643C90}, {22050, 0x643D90}, {33075, 0x643E90}, {33190, 0x643F90}};
    EXPECT_EQ(synth->heard, expected);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], &buffer);
    // The done flag has to be set and the queued flag cleared together, since that tells the owner
    // that the buffer is free again.
    EXPECT_EQ(buffer.flags & (MidiBuffer::kDone | MidiBuffer::kQueued), MidiBuffer::kDone);
}

TEST_F(MidiSequencerTest, TheSynthesizerFillsEveryFrame) {
    auto stream = sequencer->openStream(nullptr);
    std::vector<MidiEvent> events{note(5, 60), note(7, 61)};
    MidiBuffer buffer = bufferOf(events);
    stream->prepare(buffer);
    stream->send(buffer);
    stream->restart();
    // The block size doesn't divide the total, and events may split blocks further. The pieces
    // must still join up without leaving a sample unwritten or rendering a frame twice.
    std::vector<float> out = render(3000, 700);
    for (float sample : out) ASSERT_EQ(sample, kSynthLevel);
    EXPECT_EQ(synth->frame, 3000u);
    EXPECT_EQ(sequencer->renderedFrames(), 3000u);
}

TEST_F(MidiSequencerTest, ABufferSentFromTheDoneCallbackFollowsWithoutAGap) {
    // One pass is 96 ticks = 22050 frames; the first event comes 10 ticks
    // (2296.875 frames) into each pass.
    std::vector<MidiEvent> events{note(10, 60), note(86, 61)};
    // The buffer is declared before the stream, so it outlives the stream that still has it queued
    // when the test ends.
    MidiBuffer buffer = bufferOf(events);
    MidiStream* raw = nullptr;
    int passes = 0;
    auto stream = sequencer->openStream([&](MidiBuffer& b) {
        ++passes;
        // A queued buffer is refused by send, so this works only because the queued flag is
        // cleared before the callback runs.
        raw->send(b);
    });
    // The callback needs the stream's address, which exists only after openStream returns; it must
    // be set before the first render.
    raw = stream.get();
    stream->setTimeDivision(96);
    stream->prepare(buffer);
    stream->send(buffer);
    stream->restart();
    // The extra 100 frames carry the run past the fifth pass but not as far as the sixth pass's
    // first note, so exactly ten notes are heard.
    render(5 * 22050 + 100, 1024);
    EXPECT_EQ(passes, 5);
    ASSERT_EQ(synth->heard.size(), 10u);
    for (std::size_t pass = 0; pass < 5; ++pass) {
        // The start is computed from whole passes, so the rounding from 2296.875 to 2297 must not
        // add up from one pass to the next.
        EXPECT_EQ(synth->heard[2 * pass].frame, pass * 22050 + 2297) << pass;
        EXPECT_EQ(synth->heard[2 * pass + 1].frame, (pass + 1) * 22050) << pass;
    }
}

TEST_F(MidiSequencerTest, StopSilencesHandsBackEveryBufferAndPauses) {
    auto stream = sequencer->openStream([&](MidiBuffer& b) { done.push_back(&b); });
    stream->setTimeDivision(96);
    std::vector<MidiEvent> first{note(0, 60), note(96, 61)};
    std::vector<MidiEvent> second{note(10, 62)};
    MidiBuffer a = bufferOf(first);
    MidiBuffer b = bufferOf(second);
    for (MidiBuffer* buffer : {&a, &b}) {
        stream->prepare(*buffer);
        stream->send(*buffer);
    }
    stream->restart();
    // This covers the note at tick 0 but not the one due at frame 22050, so stop finds one buffer
    // half played and the other untouched.
    render(5000);
    ASSERT_EQ(synth->heard.size(), 1u);
    EXPECT_TRUE(stream->stop());
    EXPECT_EQ(synth->notesOff, 1);
    // Buffers come back in the order they were sent, including the one that did not start.
    EXPECT_EQ(done, (std::vector<MidiBuffer*>{&a, &b}));
    for (MidiBuffer* buffer : {&a, &b}) {
        EXPECT_EQ(buffer->flags & (MidiBuffer::kDone | MidiBuffer::kQueued), MidiBuffer::kDone);
    }
    render(50000);
    EXPECT_EQ(synth->heard.size(), 1u);

    // After a restart the buffer plays again from its first event, timed
    // from the restart.
    stream->send(a);
    stream->restart();
    render(100);
    ASSERT_EQ(synth->heard.size(), 2u);
    // The clock runs on while the stream is stopped: 5000 frames before the stop and 50000 after
    // it. The buffer could be sent without a new prepare because stop leaves it prepared.
    EXPECT_EQ(synth->heard[1].frame, 55000u);
}

// Time spent paused doesn't count towards an event's delta. The note with delta 0 waits for
// restart and sounds at frame 10000, the first frame rendered after it.
TEST_F(MidiSequencerTest, ANewStreamIsPausedUntilRestart) {
    auto stream = sequencer->openStream(nullptr);
    std::vector<MidiEvent> events{note(0, 60)};
    MidiBuffer buffer = bufferOf(events);
    stream->prepare(buffer);
    stream->send(buffer);
    render(10000);
    EXPECT_TRUE(synth->heard.empty());
    stream->restart();
    render(10);
    ASSERT_EQ(synth->heard.size(), 1u);
    EXPECT_EQ(synth->heard[0].frame, 10000u);
}

TEST_F(MidiSequencerTest, ABufferAfterTheStreamRanDryCountsFromNow) {
    auto stream = sequencer->openStream(nullptr);
    stream->setTimeDivision(96);
    stream->restart();
    render(10000);
    std::vector<MidiEvent> events{note(96, 60)};
    MidiBuffer buffer = bufferOf(events);
    stream->prepare(buffer);
    stream->send(buffer);
    render(40000);
    ASSERT_EQ(synth->heard.size(), 1u);
    // The 96 ticks are counted from the moment of sending. Counted from the restart, the note
    // would have come at 22050.
    EXPECT_EQ(synth->heard[0].frame, 10000u + 22050u);
}

// Walks one buffer through its states. Sending needs a prepared buffer that isn't queued,
// preparing twice is harmless, and a queued buffer can't be unprepared until it has been played.
TEST_F(MidiSequencerTest, BuffersFollowThePrepareRules) {
    auto stream = sequencer->openStream(nullptr);
    std::vector<MidiEvent> events{note(0, 60)};
    MidiBuffer buffer = bufferOf(events);
    EXPECT_FALSE(stream->send(buffer));
    EXPECT_TRUE(stream->prepare(buffer));
    EXPECT_TRUE(stream->prepare(buffer));
    EXPECT_TRUE(stream->send(buffer));
    EXPECT_FALSE(stream->send(buffer));  // already queued
    EXPECT_FALSE(stream->unprepare(buffer));
    stream->restart();
    render(10);
    EXPECT_TRUE(stream->unprepare(buffer));
    EXPECT_EQ(buffer.flags & MidiBuffer::kPrepared, 0u);
    EXPECT_FALSE(stream->send(buffer));
}

TEST_F(MidiSequencerTest, TimeDivisions) {
    struct Case {
        std::uint16_t division;
        bool accepted;
    };
    auto stream = sequencer->openStream(nullptr);
    // The negated frame rate goes in the high byte and the ticks per frame in the low one. For 25
    // and 40 this is 0xE7 and 0x28, so 0xE728; the set top bit tells it from plain ticks per
    // quarter.
    auto smpte = [](int fps, int ticks) { return std::uint16_t((-fps & 0xFF) << 8 | ticks); };
    for (Case c :
         {Case{96, true}, Case{0, false}, Case{0x7FFF, true}, Case{smpte(25, 40), true},
          Case{smpte(29, 80), true}, Case{smpte(23, 40), false}, Case{smpte(30, 0), false}}) {
        EXPECT_EQ(stream->setTimeDivision(c.division), c.accepted) << std::hex << c.division;
    }
    // 25 frames of 40 ticks: 1000 ticks a second, 44.1 frames a tick; the
    // tempo plays no part.
    ASSERT_TRUE(stream->setTimeDivision(smpte(25, 40)));
    std::vector<MidiEvent> events{tempo(0, 100000), note(100, 60)};
    MidiBuffer buffer = bufferOf(events);
    stream->prepare(buffer);
    stream->send(buffer);
    stream->restart();
    render(5000);
    ASSERT_EQ(synth->heard.size(), 1u);
    // 100 ticks of 44.1 frames make 4410, although a tempo event came first.
    EXPECT_EQ(synth->heard[0].frame, 4410u);
}

// All deltas are zero and the callback sends the buffer again at once, so the tune could repeat
// forever without time moving on. The sequencer has to limit the repeats within a block for render
// to return.
TEST_F(MidiSequencerTest, ATuneWithoutLengthStillLetsTheBlockEnd) {
    std::vector<MidiEvent> events{note(0, 60), note(0, 61)};
    MidiBuffer buffer = bufferOf(events);
    MidiStream* raw = nullptr;
    int passes = 0;
    auto stream = sequencer->openStream([&](MidiBuffer& b) {
        ++passes;
        raw->send(b);
    });
    raw = stream.get();
    stream->prepare(buffer);
    stream->send(buffer);
    stream->restart();
    render(1024);
    EXPECT_GT(passes, 0);
    EXPECT_LT(passes, 100);
    int firstBlock = passes;
    render(1024);
    // The same count again shows that the limit starts afresh with each block and that the stream
    // carries on after reaching it.
    EXPECT_EQ(passes, 2 * firstBlock);
}

TEST_F(MidiSequencerTest, StreamsShareTheSynthesizer) {
    auto one = sequencer->openStream(nullptr);
    auto two = sequencer->openStream(nullptr);
    one->setTimeDivision(96);
    two->setTimeDivision(48);
    std::vector<MidiEvent> first{note(96, 60)};
    std::vector<MidiEvent> second{note(24, 70)};
    MidiBuffer a = bufferOf(first);
    MidiBuffer b = bufferOf(second);
    one->prepare(a);
    one->send(a);
    two->prepare(b);
    two->send(b);
    one->restart();
    two->restart();
    render(30000);
    // With 48 ticks to the quarter, 24 ticks are half a quarter, or 11025 frames. The second
    // stream's note therefore comes first, so events are merged by time and not by the order in
    // which streams were opened.
    std::vector<RecordingSynth::Heard> expected{{11025, 0x644690}, {22050, 0x643C90}};
    EXPECT_EQ(synth->heard, expected);
}

// Closing differs from stop in that the callback is not run. The queued flag is still cleared, so
// the owner can reuse the buffer, and the note due later is dropped.
TEST_F(MidiSequencerTest, ClosingAStreamSilencesItWithoutCallingBack) {
    std::vector<MidiEvent> events{note(0, 60), note(96, 61)};
    MidiBuffer buffer = bufferOf(events);
    auto stream = sequencer->openStream([&](MidiBuffer& b) { done.push_back(&b); });
    stream->prepare(buffer);
    stream->send(buffer);
    stream->restart();
    render(100);
    stream.reset();
    EXPECT_EQ(synth->notesOff, 1);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(buffer.flags & MidiBuffer::kQueued, 0u);
    render(50000);
    EXPECT_EQ(synth->heard.size(), 1u);
}

}  // namespace
}  // namespace quenby
