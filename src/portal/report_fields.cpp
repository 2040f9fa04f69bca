#include "portal/report_fields.h"

#include <charconv>
#include <limits>

#include "net/score_fields.h"
#include "net/score_report.h"

namespace quenby::portal {

namespace {

// The longest value of each field once descrambled: the client's own limits
// for texts, a decimal of 32 bits for numbers.
constexpr std::size_t kNumberChars = 11;
constexpr std::size_t kMachineChars = 36;
constexpr std::size_t kSystemChars = 96;

template <typename Number>
bool decimal(const std::string& text, Number& out) {
    if (text.empty() || text.size() > kNumberChars || text.front() == '+') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// f5 and f5b go out as the signed decimal of an unsigned count.
bool signedCount(const std::string& text, std::uint32_t& out) {
    std::int32_t value = 0;
    if (!decimal(text, value)) return false;
    out = std::uint32_t(value);
    return true;
}

bool plainText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

struct Reader {
    std::string_view rest;
    std::string problem;

    // The next field's raw value, when its name is the expected one.
    std::optional<std::string_view> next(std::size_t index) {
        std::string_view name = kScoreFieldNames[index];
        std::string expected = (index == 0 ? "" : "&") + std::string(name) + "=";
        if (!rest.starts_with(expected)) {
            problem = "field " + std::string(name) + " missing or out of order";
            return std::nullopt;
        }
        rest.remove_prefix(expected.size());
        std::size_t amp = rest.find('&');
        std::string_view value = rest.substr(0, amp);
        rest.remove_prefix(value.size());
        return value;
    }
};

}  // namespace

ReadReport readReportBody(std::string_view body, const ScrambleKey& key) {
    ReadReport read;
    Reader reader{body, {}};
    std::array<std::string, kScoreFieldNames.size()> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto raw = reader.next(i);
        if (!raw) {
            read.problem = reader.problem;
            return read;
        }
        if (i == kPlainScoreField) {
            values[i] = std::string(*raw);
            continue;
        }
        auto text = descramble(*raw, key);
        if (!text) {
            read.problem = "field " + std::string(kScoreFieldNames[i]) + " is not scrambled text";
            return read;
        }
        values[i] = std::move(*text);
    }
    if (!reader.rest.empty()) {
        read.problem = "text after the last field";
        return read;
    }

    ReportFields f;
    f.userName = values[0];
    f.password = values[2];
    f.systemText = values[7];
    f.scoreAndName = values[10];
    f.machine = values[12];
    f.reservedTexts = {values[16], values[17], values[18]};
    bool numbers = decimal(values[1], f.gameId) && decimal(values[3], f.score) &&
                   signedCount(values[4], f.bestGameMs) && signedCount(values[5], f.totalPlayMs) &&
                   decimal(values[6], f.clockCalls) && decimal(values[8], f.exeChecksum) &&
                   decimal(values[9], f.exeLength) && decimal(values[11], f.scorePlusLength) &&
                   decimal(values[13], f.reserved) && decimal(values[14], f.plainCopy) &&
                   decimal(values[15], f.maskedCopy);
    if (!numbers) {
        read.problem = "a number field is not a decimal of its type";
        return read;
    }
    bool texts = !f.userName.empty() && plainText(f.userName, ScoreReport::kMaxUserName) &&
                 plainText(f.password, ScoreReport::kMaxPassword) &&
                 plainText(f.systemText, kSystemChars) &&
                 plainText(f.scoreAndName, kNumberChars + ScoreReport::kMaxUserName) &&
                 plainText(f.machine, kMachineChars);
    for (const std::string& text : f.reservedTexts) {
        texts = texts && plainText(text, ScoreReport::kMaxReservedText);
    }
    if (!texts) {
        read.problem = "a text field is empty, too long or has control characters";
        return read;
    }
    read.fields = std::move(f);
    return read;
}

}  // namespace quenby::portal
