/*
 * Splits a form body into named fields in a fixed order, descrambles the values and turns them
 * into checked numbers and texts. The reader walks the body once, and the form function collects
 * its values by index, so the order of the names decides what each index means. The report reader
 * builds on that form and hands out fields only when each step has passed; otherwise it gives a
 * problem text. Two small wrappers lend the number and text checks to other forms.
 */
#include "portal/report_fields.h"

#include <charconv>
#include <limits>
#include <span>

#include "net/score_fields.h"
#include "net/score_report.h"

namespace quenby::portal {

namespace {

// The longest value of each field once descrambled: the client's own limits
// for texts, a decimal of 32 bits for numbers.
constexpr std::size_t kNumberChars = 11;
constexpr std::size_t kMachineChars = 36;
constexpr std::size_t kSystemChars = 96;

// The whole text must be one number in the range of Number. Eleven characters just hold
// "-2147483648"; "12x" fails because parsing stops early, and "-1" fails for an unsigned type.
// After false, out may already be changed ("12x" leaves 12), so callers must not use it.
template <typename Number>
bool decimal(const std::string& text, Number& out) {
    if (text.empty() || text.size() > kNumberChars || text.front() == '+') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// f5 and f5b go out as the signed decimal of an unsigned count.
bool signedCount(const std::string& text, std::uint32_t& out) {
    // The text is read as signed and its bits are kept: "-1" gives 4294967295. That same count
    // written as "4294967295" is refused, being out of signed range.
    std::int32_t value = 0;
    if (!decimal(text, value)) return false;
    out = std::uint32_t(value);
    return true;
}

// The limit counts bytes, not characters. Empty text passes, so a caller that needs a value tests
// for that itself.
bool plainText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and fall below 0x20; the
        // cast lets bytes from 0x80 up pass.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// Holds views only, so the body and the names must outlive it, as must any raw value it returned.
struct Reader {
    std::string_view rest;
    std::span<const std::string_view> names;
    std::string problem;

    // The next field's raw value, when its name is the expected one.
    std::optional<std::string_view> next(std::size_t index) {
        std::string_view name = names[index];
        std::string expected = (index == 0 ? "" : "&") + std::string(name) + "=";
        if (!rest.starts_with(expected)) {
            problem = "field " + std::string(name) + " missing or out of order";
            return std::nullopt;
        }
        rest.remove_prefix(expected.size());
        // The value ends before the next '&', which stays in rest because the next expected name
        // begins with it. With names a and b, "a=1&b=2" yields "1" and leaves "&b=2". Without a
        // further '&', substr takes all that remains.
        std::size_t amp = rest.find('&');
        std::string_view value = rest.substr(0, amp);
        rest.remove_prefix(value.size());
        return value;
    }
};

}  // namespace

std::optional<std::vector<std::string>> readScrambledForm(std::string_view body,
                                                          std::span<const std::string_view> names,
                                                          std::size_t plainField,
                                                          const ScrambleKey& key,
                                                          std::string& problem) {
    Reader reader{body, names, {}};
    std::vector<std::string> values(names.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto raw = reader.next(i);
        if (!raw) {
            problem = reader.problem;
            return std::nullopt;
        }
        if (i == plainField) {
            values[i] = std::string(*raw);
            continue;
        }
        auto text = descramble(*raw, key);
        if (!text) {
            problem = "field " + std::string(names[i]) + " is not scrambled text";
            return std::nullopt;
        }
        values[i] = std::move(*text);
    }
    // The last value stopped at an '&' if there was one, so an extra or repeated field shows up
    // here as leftover text.
    if (!reader.rest.empty()) {
        problem = "text after the last field";
        return std::nullopt;
    }
    return values;
}

bool readDecimal(const std::string& text, std::int32_t& out) {
    return decimal(text, out);
}

bool isPlainText(const std::string& text, std::size_t limit) {
    return plainText(text, limit);
}

ReadReport readReportBody(std::string_view body, const ScrambleKey& key) {
    ReadReport read;
    auto values = readScrambledForm(body, kScoreFieldNames, kPlainScoreField, key, read.problem);
    if (!values) return read;

    ReportFields f;
    const std::vector<std::string>& v = *values;
    f.userName = v[0];
    f.password = v[2];
    f.systemText = v[7];
    f.scoreAndName = v[10];
    f.machine = v[12];
    f.reservedTexts = {v[16], v[17], v[18]};
    // The indices follow the order of kScoreFieldNames; reordering the names means changing them
    // here too. The two play times go through signedCount, the rest straight through decimal.
    bool numbers = decimal(v[1], f.gameId) && decimal(v[3], f.score) &&
                   signedCount(v[4], f.bestGameMs) && signedCount(v[5], f.totalPlayMs) &&
                   decimal(v[6], f.clockCalls) && decimal(v[8], f.exeChecksum) &&
                   decimal(v[9], f.exeLength) && decimal(v[11], f.scorePlusLength) &&
                   decimal(v[13], f.reserved) && decimal(v[14], f.plainCopy) &&
                   decimal(v[15], f.maskedCopy);
    if (!numbers) {
        read.problem = "a number field is not a decimal of its type";
        return read;
    }
    // The user name alone must not be empty. The combined text may be as long as the longest
    // decimal and the longest name together.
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
    // Set only after the last check, so a caller that finds fields can rely on all the limits
    // above.
    read.fields = std::move(f);
    return read;
}

}  // namespace quenby::portal
