#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/midi_stream.h"

namespace quenby {

// A software synthesizer the sequencer plays events on.
class MidiSynth {
public:
    virtual ~MidiSynth() = default;

    // A channel message: status in bits 0-7, data bytes in bits 8-23.
    virtual void shortMessage(std::uint32_t message) = 0;
    virtual void allNotesOff() = 0;
    // Writes (not adds) frames interleaved stereo frames.
    virtual void render(float* out, std::size_t frames) = 0;
    // Whether any voice still sounds (a released note fades out first).
    virtual bool sounding() const = 0;
};

// The MIDI streams of the audio output: inside the audio callback it turns
// each event's delta ticks into a sample position with the stream's time
// division and current tempo, renders the synthesizer up to that sample,
// plays the event and, when a buffer is used up, calls the stream's
// buffer-done callback right there, on the audio thread, so a buffer sent
// from the callback follows without a gap.
//
// Any number of streams may be open at once; they share the synthesizer.
// Every call takes one recursive lock, which render holds for one block,
// so the callbacks may call back into their stream.
class MidiSequencer : public MidiDevice {
public:
    MidiSequencer(std::unique_ptr<MidiSynth> synth, std::uint32_t sampleRate);
    ~MidiSequencer() override;

    MidiSequencer(const MidiSequencer&) = delete;
    MidiSequencer& operator=(const MidiSequencer&) = delete;

    std::unique_ptr<MidiStream> openStream(MidiDoneCallback onDone) override;

    // Fills out with frames stereo frames of synthesizer output, playing
    // every event that falls due inside them at its own sample.
    void render(float* out, std::size_t frames);

    // Frames rendered since the sequencer was made.
    std::uint64_t renderedFrames() const;

    // Whether render would play anything: a running stream with buffers
    // queued, or a voice of the synthesizer still sounding.
    bool sounding() const;
    // Called after a stream is started or given a buffer, outside the
    // sequencer's lock when the caller holds none of its own, on the
    // caller's thread: the device wakes up for it.
    void setActivityListener(std::function<void()> listener);

private:
    struct Shared;
    struct StreamState;
    class Stream;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quenby
