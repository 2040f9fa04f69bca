#pragma once

#include "gfx/screen_surface.h"
#include "platform/resources.h"

namespace quenby {

// 256 colours loaded from a RIFF "PAL " file.
class Palette {
public:
    Palette();
    virtual ~Palette() = default;

    // A linear ramp of |count| entries from index first; entries outside the
    // table are never written.
    void fillRamp(int first, int count, int r0, int g0, int b0, int r1, int g1, int b1);
    // Reads all 256 entries; a name that cannot be opened keeps them.
    void load(const ResourceName& name);
    // Makes these colours the screen's palette table.
    void apply() const;

    PaletteColours entries{};
};

}  // namespace quenby
