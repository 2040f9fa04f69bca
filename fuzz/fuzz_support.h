#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace quenby::fuzz {

// A property every input must keep; a broken one is a finding.
inline void require(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (holds) return;
    std::fprintf(stderr, "%s:%d: a required property does not hold\n", file, line);
    std::abort();
}

// Takes fields off the front of an input: a length byte (or two, big-endian)
// and that many bytes, cut short at the end of the input.
class FieldReader {
public:
    FieldReader(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

    std::string_view text() {
        std::span<const std::uint8_t> bytes = field(takeLength(1));
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
    std::span<const std::uint8_t> bytes16() { return field(takeLength(2)); }
    std::span<const std::uint8_t> rest() {
        std::span<const std::uint8_t> all = rest_;
        rest_ = {};
        return all;
    }

private:
    std::size_t takeLength(int width) {
        std::size_t length = 0;
        for (int i = 0; i < width && !rest_.empty(); ++i) {
            length = length << 8 | rest_.front();
            rest_ = rest_.subspan(1);
        }
        return length;
    }
    std::span<const std::uint8_t> field(std::size_t length) {
        std::span<const std::uint8_t> out = rest_.first(std::min(length, rest_.size()));
        rest_ = rest_.subspan(out.size());
        return out;
    }

    std::span<const std::uint8_t> rest_;
};

}  // namespace quenby::fuzz
