// Writes a soundfont with only the presets and samples that the game's
// tunes (the embedded MIDI resources) play:
//   quenby_soundfont_pack SOURCE.sf2 OUTPUT.sf2
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/midi_file.h"
#include "platform/embedded_resources.h"
#include "platform/sdl/soundfont_subset.h"

// Holds the whole source in memory and opens the output only once packing has succeeded, so a
// rejected source leaves an existing output file untouched. The exit status is 2 for wrong
// arguments and 1 for a failed step.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.sf2 OUTPUT.sf2\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A failed open sets failbit but not eofbit, so it is caught here, after the iterators have
    // yielded no bytes.
    if (!in.eof() && !in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    auto packed = quenby::packSoundfont(source, quenby::tuneKeysIn(quenby::embeddedResources()));
    if (!packed) {
        std::fprintf(stderr, "%s: %s is not a soundfont this tool can read\n", argv[0], argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
    // Flushing pushes out buffered bytes while errors can still be reported; a failed open or
    // write also shows here.
    if (!out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("%zu of %zu bytes\n", packed->size(), source.size());
    return 0;
}
