#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/midi_sequencer.h"

namespace quenby {

// The General MIDI synthesizer: FluidSynth with one soundfont, rendered
// into our own buffers (FluidSynth's audio drivers are never started). Its
// log goes nowhere, so a bad soundfont does not spray standard error.
class FluidSynthesizer : public MidiSynth {
public:
    // Null when the synthesizer cannot be made or the soundfont not loaded.
    static std::unique_ptr<FluidSynthesizer> create(const std::string& soundfont,
                                                    std::uint32_t sampleRate);
    struct Handles;
    explicit FluidSynthesizer(std::unique_ptr<Handles> handles);
    ~FluidSynthesizer() override;

    void shortMessage(std::uint32_t message) override;
    void allNotesOff() override;
    void render(float* out, std::size_t frames) override;
    bool sounding() const override;

    // FluidSynth's own default soundfont setting ("" when it has none).
    static std::string defaultSoundfontSetting();

private:
    std::unique_ptr<Handles> handles_;
};

}  // namespace quenby
