#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quenby {

// A short stream event: delta ticks, stream id (0) and the event word. A
// channel message has its status in bits 0-7, data bytes in bits 8-15 and
// 16-23 and 0 in bits 24-31; a tempo change has kMidiEventTempo in bits
// 24-31 and microseconds per quarter note in bits 0-23.
struct MidiEvent {
    std::uint32_t deltaTime = 0;
    std::uint32_t streamId = 0;
    std::uint32_t event = 0;
};
static_assert(sizeof(MidiEvent) == 12);

constexpr std::uint32_t kMidiEventShort = 0x00;
constexpr std::uint32_t kMidiEventTempo = 0x01;
constexpr std::uint32_t kMidiDefaultTempo = 500000;

// A block of events handed to a stream. The owner sets the data pointer and
// the two lengths (in bytes); the stream keeps the flags.
struct MidiBuffer {
    static constexpr std::uint32_t kDone = 0x1;
    static constexpr std::uint32_t kPrepared = 0x2;
    static constexpr std::uint32_t kQueued = 0x4;

    const MidiEvent* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uint32_t flags = 0;

    // Whole events inside both lengths.
    std::size_t eventCount() const {
        return (bytesRecorded < bufferLength ? bytesRecorded : bufferLength) / sizeof(MidiEvent);
    }
};

// Whether a stream accepts the time division: nonzero ticks per quarter
// note, or an SMPTE rate of 24, 25, 29 or 30 frames per second (negated in
// the high byte) with nonzero ticks per frame in the low byte.
bool isValidTimeDivision(std::uint16_t division);

// Called when a stream has played a buffer, on the thread that plays the
// stream, or on the caller's thread for the buffers that stop returns.
using MidiDoneCallback = std::function<void(MidiBuffer& done)>;

// A MIDI stream: it plays the queued buffers one after the other, timing the
// events by the time division and the tempo events. A new stream is paused;
// destroying it closes it.
class MidiStream {
public:
    virtual ~MidiStream() = default;

    // Fails for a division that isValidTimeDivision refuses.
    virtual bool setTimeDivision(std::uint16_t division) = 0;
    virtual bool prepare(MidiBuffer& buffer) = 0;
    // Fails while the buffer is queued.
    virtual bool unprepare(MidiBuffer& buffer) = 0;
    // Queues a prepared buffer behind the others.
    virtual bool send(MidiBuffer& buffer) = 0;
    // Starts (or resumes) playing.
    virtual bool restart() = 0;
    // Silences every sounding note, hands every queued buffer back as done
    // and pauses the stream at tick 0.
    virtual bool stop() = 0;
};

// A device that streams can be opened on.
class MidiDevice {
public:
    virtual ~MidiDevice() = default;

    // Null when no stream can be had (no synthesizer, no soundfont).
    virtual std::unique_ptr<MidiStream> openStream(MidiDoneCallback onDone) = 0;
    // True while it cannot yet say whether a stream can be had (its
    // synthesizer is still loading); openStream is for later.
    virtual bool pending() const { return false; }
};

// The program's default MIDI device: the synthesizer of the program-wide
// sound device's output, when it has one; pending while its music is
// coming.
MidiDevice& midiMapper();

}  // namespace quenby
