// Writes a small stored ZIP archive of test pictures (a palette and a few
// sprite files) that the runner can show when the program's own pictures
// are not built: sample_archive OUT.zip
#include <cmath>
#include <cstdio>
#include <fstream>

#include "writers/ani_writer.h"
#include "writers/palette_writer.h"
#include "writers/zip_writer.h"

namespace {

using namespace quenby;

constexpr std::uint8_t kClear = 253;

// Entries 0-215 a 6 × 6 × 6 colour cube, 216-252 greys, 253 magenta.
std::array<std::uint32_t, 256> samplePalette() {
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 216; ++i) {
        int r = i / 36, g = i / 6 % 6, b = i % 6;
        colours[i] =
            std::uint32_t(r * 51) << 16 | std::uint32_t(g * 51) << 8 | std::uint32_t(b * 51);
    }
    for (int i = 216; i < 256; ++i) colours[i] = std::uint32_t((i - 216) * 6) * 0x010101u;
    colours[kClear] = 0xFF00FF;
    return colours;
}

std::uint8_t cube(int r, int g, int b) {
    return std::uint8_t(r * 36 + g * 6 + b);
}

// A round badge of the given colour with a darker rim, on transparency.
AniFrame badge(int size, int r, int g, int b) {
    AniFrame frame{size, size, std::vector<std::uint8_t>(size_t(size * size), kClear)};
    double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c);
            if (d <= c)
                frame.indices[size_t(y * size + x)] =
                    d > c - 2 ? cube(r / 2, g / 2, b / 2) : cube(r, g, b);
        }
    }
    return frame;
}

// An opaque tile with horizontal colour bands.
AniFrame bands(int w, int h, int shift) {
    AniFrame frame{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame.indices.push_back(cube((y / 10 + shift) % 6, (x / 15) % 6, 3));
    return frame;
}

// The alpha companion of the first badge: opaque with a half-transparent core.
AniFrame badgeAlpha(int size) {
    AniFrame frame = badge(size, 5, 5, 5);
    for (std::uint8_t& p : frame.indices) p = p == kClear ? 0x00 : p == cube(5, 5, 5) ? 0x80 : 0xFF;
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_archive OUT.zip\n");
        return 2;
    }
    StoredZipWriter zip;
    zip.add("sample.pal", writePalette(samplePalette()));
    zip.add("badges.ani", writeAni({badge(24, 5, 1, 0), badge(32, 0, 4, 1), badge(40, 1, 2, 5)}));
    zip.add("badges_a.ani", writeAni({badgeAlpha(24)}));
    zip.add("tiles.ani", writeAni({bands(105, 75, 0), bands(105, 75, 2), bands(105, 75, 4)}));
    std::vector<std::uint8_t> bytes = zip.finish();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
