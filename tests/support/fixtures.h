#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/data_stream.h"
#include "platform/resources.h"
#include "writers/ani_writer.h"

namespace quenby::testing {

using Bytes = std::vector<std::uint8_t>;

// A stored ZIP archive of the given members.
Bytes makeArchive(const std::vector<std::pair<std::string, Bytes>>& members);

// A frame of width × height pixels filled with one index.
AniFrame solidFrame(int width, int height, std::uint8_t index);

// A palette file whose entry i is the colour 0xRRGGBB given by colourOf(i).
Bytes makePaletteFile(std::uint32_t (*colourOf)(int));

// Installs a resource table of raw-data blobs for the life of the object and
// makes sure no archive is loaded; restores the empty table afterwards.
class ScopedResources {
public:
    explicit ScopedResources(std::vector<std::pair<int, Bytes>> rawData);
    ~ScopedResources();

private:
    std::vector<std::pair<int, Bytes>> blobs_;
    ResourceTable table_;
};

// Writes bytes to a fresh file under the test's temporary folder.
std::string writeTempFile(const std::string& name, const Bytes& bytes);

}  // namespace quenby::testing
