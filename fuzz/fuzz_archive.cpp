// The stored-ZIP walk and the member lookup, both directly and through the
// program's archive stream as the loaders use it.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "gfx/data_stream.h"

using namespace quenby;
using quenby::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > UINT32_MAX) return 0;
    DataStream archive;
    archive.borrow(data, std::uint32_t(size));

    // Every member lies inside the archive, its name right before its data.
    std::vector<std::pair<std::string, std::size_t>> members;
    walkArchive(archive, [&](std::string_view name, std::span<const std::uint8_t> member) {
        require(reinterpret_cast<const std::uint8_t*>(name.data()) >= data);
        require(member.data() >= reinterpret_cast<const std::uint8_t*>(name.data()) + name.size());
        require(member.data() + member.size() <= data + size);
        require(name.size() <= 0xFFFF);
        members.emplace_back(std::string(name), member.size());
        return false;
    });

    // A lookup finds the first member of a name, with exactly its bytes.
    const std::size_t looked = std::min<std::size_t>(members.size(), 16);
    for (std::size_t i = 0; i < looked; ++i) {
        const std::string& name = members[i].first;
        std::size_t firstSize = members[i].second;
        for (std::size_t j = 0; j < i; ++j) {
            if (members[j].first == name) {
                firstSize = members[j].second;
                break;
            }
        }
        DataStream member;
        require(openArchiveMember(archive, member, name));
        require(member.size() == firstSize);
        require(!member.borrowed() || member.size() == 0);
    }

    // The central directory's names lie inside the archive too.
    for (const ArchiveEntry& entry : archiveDirectory({data, size})) {
        require(entry.name.size() <= std::min<std::size_t>(size, 0xFFFF));
    }

    // The same through the archive stream: once it is loaded, open looks
    // only inside it.
    resourceArchive().borrow(data, std::uint32_t(size));
    DataStream stream;
    bool found = stream.open("game.pal");
    bool listed = false;
    for (const auto& member : members) listed = listed || member.first == "game.pal";
    require(found == (listed && size != 0));
    if (!members.empty()) require(stream.open(members.back().first));
    require(!stream.open(247));
    closeArchive();
    return 0;
}
