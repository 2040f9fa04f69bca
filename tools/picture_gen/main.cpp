// The picture generator: draws every picture of the game from the sources
// in resources/pictures and writes the sprite archive, the font strip and
// the window icon. Usage: quenby_picture_gen SOURCE_DIR OUTPUT_DIR [DUMP_DIR]
// With DUMP_DIR every sprite frame is also written there as a PNG picture
// (NAME-FRAME.png, in the colours of its palette) for inspection.
#include <QImage>

#include <cstdio>
#include <string>

#include "picture_gen/generator.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: quenby_picture_gen SOURCE_DIR OUTPUT_DIR [DUMP_DIR]\n");
        return 2;
    }
    quenby::pictures::Diagnostics diagnostics;
    quenby::pictures::Generator generator(diagnostics);
    bool ok = generator.readManifest(argv[1]) && generator.build() && generator.write(argv[2]);
    if (ok && argc == 4) ok = generator.dumpFrames(argv[3]);
    for (const std::string& message : diagnostics.messages())
        std::fprintf(stderr, "%s\n", message.c_str());
    return ok && diagnostics.ok() ? 0 : 1;
}
