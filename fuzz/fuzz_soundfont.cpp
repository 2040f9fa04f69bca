// The soundfont preset reader: the input as a whole file through
// readSoundfontSubset (from a file in memory), and as a "pdta" list through
// presetDataSubset, keeping a few programs and then every one. A rebuilt
// list is never larger than the one it came from and rebuilds to itself.
#include <sys/mman.h>
#include <unistd.h>

#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/sdl/soundfont_subset.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

const std::set<int> kFew = {0, 33, 40, 65};

std::set<int> everyProgram() {
    std::set<int> all;
    for (int program = 0; program < 128; ++program) all.insert(program);
    return all;
}

void readWholeFile(const std::uint8_t* data, std::size_t size) {
    int fd = ::memfd_create("soundfont", MFD_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t done = 0; done < size;) {
        ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote <= 0) break;
        done += std::size_t(wrote);
    }
    auto subset = readSoundfontSubset("/proc/self/fd/" + std::to_string(fd), kFew);
    ::close(fd);
    if (!subset) return;
    require(subset->header.size() == 12);
    require(subset->presetDataOffset >= 12 && subset->presetDataOffset < size);
    require(subset->size() <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<int> all = everyProgram();
    for (const std::set<int>* programs : {&kFew, &all}) {
        auto rebuilt = presetDataSubset({data, size}, *programs);
        if (!rebuilt) continue;
        require(rebuilt->size() <= size);
        require(presetDataSubset(*rebuilt, *programs) == rebuilt);
    }
    readWholeFile(data, size);
    return 0;
}
