#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/midi_sequencer.h"

namespace quenby {

// The General MIDI synthesizer: FluidSynth with one soundfont, rendered
// into our own buffers (FluidSynth's audio drivers are never started). Its
// log goes nowhere, so a bad soundfont does not spray standard error.
class FluidSynthesizer : public MidiSynth {
public:
    // Null when the synthesizer cannot be made or the soundfont not loaded.
    // Given programs, only the presets of those programs (in every bank)
    // and of program 0 are loaded, which keeps their zones out of memory;
    // where the file cannot be read that way, all of it is loaded.
    static std::unique_ptr<FluidSynthesizer> create(
        const std::string& soundfont, std::uint32_t sampleRate,
        const std::optional<std::set<int>>& programs = std::nullopt);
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
