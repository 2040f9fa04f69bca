#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/score_report.h"

namespace quenby::portal::test {

// What a genuine client of the tests sends: the build is a three-byte file
// "abc" (checksum 3395655888), the best score's copies carry the build's
// bias and mask.
struct ClientReport {
    std::string userName = "anna@example.org";
    std::string password = "secret12";
    std::int32_t score = 120;
    std::uint32_t bestGameMs = 90000;
    std::uint32_t totalPlayMs = 300000;
    bool tampered = false;
    std::uint32_t checksum = 3395655888u;
    std::uint32_t length = 3;
    std::string machine = "33221100-5544-7766-8899-AABBCCDDEEFF";
};

// The body the client's own code builds for it.
std::string clientBody(const ClientReport& report);

// The body with one field's value replaced by the scrambled text.
std::string withField(std::string body, std::string_view name, std::string_view plain);

}  // namespace quenby::portal::test
