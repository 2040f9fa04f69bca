/*
 * Checks time divisions and forwards stream requests to the synthesizer of the sound device's
 * current output.
 */
#include "platform/midi_stream.h"

#include <algorithm>
#include <deque>

#include "platform/sound_device.h"

namespace quenby {

namespace {

class MidiMapper : public MidiDevice {
public:
    std::unique_ptr<MidiStream> openStream(MidiDoneCallback onDone) override {
        // The output is asked for anew at each call; no pointer to it is kept here.
        SoundOutput* output = soundDevice().output();
        MidiDevice* synth = output ? output->midiDevice() : nullptr;
        return synth ? synth->openStream(std::move(onDone)) : nullptr;
    }
    bool pending() const override { return soundDevice().musicComing(); }
};

}  // namespace

bool isValidTimeDivision(std::uint16_t division) {
    if ((division & 0x8000) == 0) return division != 0;
    // A high byte of 0xE7 is -25 as a signed byte, giving 25 frames per second.
    int framesPerSecond = -std::int8_t(division >> 8);
    bool knownRate = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 ||
                     framesPerSecond == 30;
    return knownRate && (division & 0xFF) != 0;
}

MidiDevice& midiMapper() {
    static MidiMapper mapper;
    return mapper;
}

}  // namespace quenby
