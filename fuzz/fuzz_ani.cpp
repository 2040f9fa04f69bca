// ".ani" sprite files: single frames into indexed images and surfaces, with
// and without an alpha frame, and whole files through both image lists with
// the alpha companion, from an archive as the game loads them.
//
// Input: a two-byte big-endian length, that many bytes of the colour file,
// then the alpha companion (none when empty).
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "gfx/data_stream.h"
#include "gfx/image_list.h"
#include "gfx/indexed_image.h"
#include "gfx/surface.h"
#include "writers/zip_writer.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

void checkFrame(const Surface& frame) {
    require(frame.width() >= 0 && frame.height() >= 0);
    require(frame.hasMasks() && frame.hasRuns());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FieldReader in(data, size);
    std::span<const std::uint8_t> colours = in.bytes16();
    std::span<const std::uint8_t> alpha = in.rest();

    // One frame at the start of each part, read straight from the bytes.
    DataStream colourStream;
    colourStream.borrow(colours.data(), std::uint32_t(colours.size()));
    colourStream.skip(2);
    DataStream alphaStream;
    alphaStream.borrow(alpha.data(), std::uint32_t(alpha.size()));
    alphaStream.skip(2);
    IndexedImage image;
    std::uint32_t before = colourStream.position();
    if (image.decode(colourStream)) {
        require(colourStream.position() > before);
    } else {
        // A failed frame leaves the image as it was; the stream stops at
        // the latest after the tag and the size.
        require(colourStream.position() <= before + 12);
        require(image.width() == 16 && image.height() == 16);
    }
    colourStream.rewind();
    colourStream.skip(2);
    Surface surface;
    surface.loadFrameWithAlpha(colourStream, alphaStream);
    require(colourStream.position() <= colourStream.size());

    // Whole files, as members of an archive.
    StoredZipWriter zip;
    zip.add("fuzz.ani", colours);
    if (!alpha.empty()) zip.add("fuzz_a.ani", alpha);
    std::vector<std::uint8_t> archive = zip.finish();
    resourceArchive().borrow(archive.data(), std::uint32_t(archive.size()));

    // A frame count cut short reads its missing byte as 0; the list holds
    // that many frames, but never more than the bytes can hold (13 each)
    // and at least one.
    int declared = colours.empty() ? 0 : colours[0] << 8 | (colours.size() > 1 ? colours[1] : 0);
    int fit = int((colours.size() > 2 ? colours.size() - 2 : 0) / 13);
    declared = std::min(declared, std::max(fit, 1));
    ImageList list;
    require(list.load("fuzz.ani"));
    require(list.count() == declared);
    for (int i = 0; i < list.count(); ++i) checkFrame(*list.frame(i));
    require(list.empty() || list.current() == list.frame(declared - 1));

    IndexedImageList indexed;
    require(indexed.load("fuzz.ani"));
    require(indexed.count() == declared);
    closeArchive();
    return 0;
}
