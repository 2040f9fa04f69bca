/*
 * Builds test data in memory with the writers and puts it where code can find it: in the module's
 * resource table or in a temporary file.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "writers/palette_writer.h"
#include "writers/zip_writer.h"

namespace quenby::testing {

Bytes makeArchive(const std::vector<std::pair<std::string, Bytes>>& members) {
    StoredZipWriter zip;
    for (const auto& [name, bytes] : members) zip.add(name, bytes);
    return zip.finish();
}

AniFrame solidFrame(int width, int height, std::uint8_t index) {
    return AniFrame{width, height, Bytes(size_t(width) * size_t(height), index)};
}

Bytes makePaletteFile(std::uint32_t (*colourOf)(int)) {
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = colourOf(i);
    return writePalette(colours);
}

ScopedResources::ScopedResources(std::vector<std::pair<int, Bytes>> rawData)
    : blobs_(std::move(rawData)) {
    std::vector<ResourceEntry> entries;
    for (const auto& [id, bytes] : blobs_) {
        // The entries point into blobs_, so blobs_ must not change while the table is installed.
        entries.push_back(
            {ResourceType::RawData, id, "", bytes.data(), bytes.data() + bytes.size()});
    }
    table_ = ResourceTable(std::move(entries));
    closeArchive();
    setModuleResources(&table_);
}

ScopedResources::~ScopedResources() {
    // The archive is closed while the table and its bytes still exist; both go when the members
    // are destroyed after this body.
    closeArchive();
    setModuleResources(nullptr);
}

std::string writeTempFile(const std::string& name, const Bytes& bytes) {
    // GoogleTest gives null here when no test is running, so call this only from within a test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quenby-" + std::string(test->test_suite_name()) + "-" +
                                 test->name() + "-" + std::to_string(::getpid()));
    // Names of parameterised tests contain slashes, which make nested folders. Writing the same
    // name twice in one test replaces the file.
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

}  // namespace quenby::testing
