#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_settings.h"

namespace quenby::portal {

// A score report's fields as the client sent them, descrambled.
struct ReportFields {
    std::string userName;                      // f1
    std::int32_t gameId = 0;                   // f2
    std::string password;                      // f3
    std::int32_t score = 0;                    // f4
    std::uint32_t bestGameMs = 0;              // f5
    std::uint32_t totalPlayMs = 0;             // f5b
    std::uint32_t clockCalls = 0;              // f6
    std::string systemText;                    // f7
    std::uint32_t exeChecksum = 0;             // f8
    std::uint32_t exeLength = 0;               // f9
    std::string scoreAndName;                  // fa
    std::int32_t scorePlusLength = 0;          // fb
    std::string machine;                       // fc
    std::int32_t reserved = 0;                 // fd
    std::int32_t plainCopy = 0;                // fe
    std::int32_t maskedCopy = 0;               // ff
    std::array<std::string, 3> reservedTexts;  // fg, fh, fi
};

struct ReadReport {
    std::optional<ReportFields> fields;
    // Why the body is not a report (empty when it is).
    std::string problem;
};

// Reads the body field by field in the client's order: each name where it
// belongs, each value descrambled with key and, for numbers, a decimal of
// its type; texts no longer than the client sends and free of control
// characters.
ReadReport readReportBody(std::string_view body, const ScrambleKey& key);

// A form of the game's: the fields in names' order, each value descrambled
// with key but the one at plainField (none when it is past the names).
// None, with problem filled, when a name is missing or out of place, a value
// is not scrambled text or text follows the last field.
std::optional<std::vector<std::string>> readScrambledForm(std::string_view body,
                                                          std::span<const std::string_view> names,
                                                          std::size_t plainField,
                                                          const ScrambleKey& key,
                                                          std::string& problem);
// The decimal of a 32-bit number as the client writes it.
bool readDecimal(const std::string& text, std::int32_t& out);
// Not longer than limit and free of control characters.
bool isPlainText(const std::string& text, std::size_t limit);

}  // namespace quenby::portal
