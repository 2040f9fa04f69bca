#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/midi_stream.h"

namespace quenby {

// A MIDI device for tests: one stream at a time, which records every call
// and plays nothing; the test says when the oldest queued buffer is done.
class RecordingMidiDevice : public MidiDevice {
public:
    enum class Op { Open, TimeDivision, Prepare, Unprepare, Send, Restart, Stop, Close };
    struct Call {
        Op op;
        const MidiBuffer* buffer;  // null for calls without a buffer
        std::uint32_t value;       // the division; whether the call succeeded
    };

    RecordingMidiDevice();
    ~RecordingMidiDevice() override;

    std::unique_ptr<MidiStream> openStream(MidiDoneCallback onDone) override;
    bool pending() const override;

    // Marks the oldest queued buffer done and calls the stream's callback;
    // false when nothing is queued or the stream is not running.
    bool signalDone();

    const std::vector<Call>& calls() const;
    std::vector<Call> callsOf(Op op) const;
    void clearCalls();
    bool streamOpen() const;
    bool running() const;
    std::size_t queuedCount() const;
    std::uint16_t timeDivision() const;

    void refuseOpen(bool refuse);
    void refuseTimeDivision(bool refuse);
    // As a device whose synthesizer is still loading.
    void setPending(bool pending);

private:
    class Stream;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quenby
