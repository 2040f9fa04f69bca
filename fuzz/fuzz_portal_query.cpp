// The portal's reading of a query string and of a form body: any text gives
// pairs no longer than it, and a name and value sent %-escaped byte by byte
// come back exactly.
#include <string>

#include "fuzz_support.h"
#include "portal/router.h"

using namespace quenby::portal;
using quenby::fuzz::FieldReader;
using quenby::fuzz::require;

namespace {

std::string escapeEveryByte(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FieldReader reader(data, size);
    const std::string name(reader.text());
    const std::string value(reader.text());
    const auto rest = reader.rest();
    const std::string_view raw(reinterpret_cast<const char*>(rest.data()), rest.size());

    NameValues pairs = parseQuery(raw);
    std::size_t decoded = 0;
    for (const auto& [n, v] : pairs) decoded += n.size() + v.size();
    require(decoded <= raw.size());
    require(percentDecode(raw).size() <= raw.size());
    require(percentDecode(raw, false).size() <= raw.size());

    Request request;
    request.body = std::string(raw);
    require(request.form().size() == pairs.size());

    if (!name.empty()) {
        const std::string query =
            escapeEveryByte(name) + "=" + escapeEveryByte(value) + "&" + std::string(raw);
        NameValues again = parseQuery(query);
        require(!again.empty() && again.front().first == name && again.front().second == value);
        require(findValue(again, name).value_or("") == value);
    }
    return 0;
}
