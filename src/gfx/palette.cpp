/*
 * Builds a 256-entry colour table from a linear ramp or a palette file and hands it to the screen;
 * changed entries reach the screen only when apply is called.
 */
#include "gfx/palette.h"

#include <cstdlib>

#include "gfx/data_stream.h"

namespace quenby {

Palette::Palette() {
    fillRamp(0, 236, 255, 255, 255, 0, 0, 0);
}

void Palette::fillRamp(int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
    int n = std::min(std::abs(count), 256);
    if (n == 0) return;
    auto component = [](int v) { return ((v % 256) + 256) % 256; };
    int start[3] = {component(r0), component(g0), component(b0)};
    int end[3] = {component(r1), component(g1), component(b1)};
    float step[3];
    // Dividing by n leaves the end colour one step away: the constructor's ramp starts at 255 and
    // its entry 235 is 2, not 0.
    for (int k = 0; k < 3; ++k) step[k] = float(end[k] - start[k]) / float(n);
    for (int t = 0; t < n; ++t) {
        int index = first + t;
        if (index < 0 || index >= 256) continue;
        std::uint32_t colour = 0xFF000000;
        for (int k = 0; k < 3; ++k) {
            int value = start[k] + int(float(t) * step[k]);
            colour |= std::uint32_t(value & 0xFF) << (16 - 8 * k);
        }
        entries[index] = colour;
    }
}

void Palette::load(const ResourceName& name) {
    DataStream stream;
    if (!stream.open(name)) return;
    stream.riffOpen();
    stream.riffNextChunk();
    stream.readU16LE();  // version
    stream.readU16LE();  // entry count
    // The hex bytes 10 20 30 00 read as 0x10203000; the shift drops the last byte and the result
    // is 0xFF102030.
    for (std::uint32_t& entry : entries) entry = 0xFF000000 | stream.readU32BE() >> 8;
}

void Palette::apply() const {
    screen().setPalette(entries);
}

}  // namespace quenby
