// The score server's answer: the result and update codes and the message,
// checked against the C library's reading of the same text.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "net/score_report.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

constexpr std::string_view kWhiteSpace = " \r\n\t";

// The decimal number at the start of text (after white space), clamped to
// 32 bits; 0 when there is none.
std::int32_t referenceNumber(std::string_view text) {
    std::string copy(text);
    long long value = std::strtoll(copy.c_str(), nullptr, 10);
    value = std::max<long long>(value, std::numeric_limits<std::int32_t>::min());
    value = std::min<long long>(value, std::numeric_limits<std::int32_t>::max());
    return std::int32_t(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    ScoreAnswer parsed = parseScoreAnswer(answer);

    std::string_view text = answer.substr(0, answer.find('\0'));
    std::size_t first = text.find_first_not_of(kWhiteSpace);
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    text = text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);

    require(parsed.message.size() <= ResultRecord::kMaxMessage);
    require(text.starts_with(parsed.message));
    require(parsed.message.size() == std::min(text.size(), ResultRecord::kMaxMessage));
    require(parsed.result == referenceNumber(text));
    std::size_t lineFeed = text.find('\n');
    require(parsed.versionCode ==
            (lineFeed == std::string_view::npos ? 0 : referenceNumber(text.substr(lineFeed + 1))));

    ResultRecord record;
    record.store(parsed.result, parsed.message);
    require(record.message == parsed.message);
    return 0;
}
