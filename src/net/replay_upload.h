#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "net/net_context.h"
#include "net/score_report.h"

namespace quenby {

// Where the game sends the replay of a registered score, after the report.
inline constexpr std::string_view kReplayPath = "/replay.asp";

// The names of the replay body's fields, in the order they are sent: the
// user name, the password and the score as the report sends them, then the
// replay file's bytes. Every value is scrambled.
inline constexpr std::array<std::string_view, 4> kReplayFieldNames = {"f1", "f3", "f4", "fr"};

// The form body of the replay of score, sent with report's login.
std::string buildReplayBody(const ScoreReport& report, std::int32_t score,
                            std::span<const std::uint8_t> replay, const ScrambleKey& key);

// Sends the replay of the score just reported, with the record's login.
// The outcome goes into outcome only, never into the report's record: a
// server that does not take replays (404) leaves the registration as it
// was. 0 when the server answered 2xx, -1 without a transport, -2 otherwise.
int sendReplay(const ScoreReport& report, std::int32_t score, std::span<const std::uint8_t> replay,
               NetContext& net, ResultRecord& outcome);

}  // namespace quenby
