// RIFF palettes: the 256 entries come from the bytes after the first chunk
// header, whatever the header says, and bytes past the end read as 0.
#include "fuzz_support.h"
#include "gfx/palette.h"
#include "platform/resources.h"

using namespace quenby;
using quenby::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResourceTable table({{ResourceType::RawData, -1, "fuzz.pal", data, data + size}});
    setModuleResources(&table);
    Palette palette;
    palette.load("fuzz.pal");
    setModuleResources(nullptr);

    auto byteAt = [&](std::size_t i) -> std::uint32_t { return i < size ? data[i] : 0; };
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
        std::size_t at = 24 + 4 * i;
        std::uint32_t expected =
            0xFF000000 | byteAt(at) << 16 | byteAt(at + 1) << 8 | byteAt(at + 2);
        require(palette.entries[i] == expected);
    }
    return 0;
}
