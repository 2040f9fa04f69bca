/*
 * Builds and posts the form that carries a game's replay together with the player's login.
 * sendReplay opens a client of its own, has buildReplayBody scramble the values, posts them and
 * reduces the result to 0, -1 or -2.
 */
#include "net/replay_upload.h"

#include "net/score_fields.h"
#include "platform/wipe.h"

namespace quenby {

std::string buildReplayBody(const ScoreReport& report, std::int32_t score,
                            std::span<const std::uint8_t> replay, const ScrambleKey& key) {
    const std::string_view bytes(reinterpret_cast<const char*>(replay.data()), replay.size());
    // Keep the order of kReplayFieldNames; a name added there without a value here would leave an
    // empty string.
    const std::array<std::string, kReplayFieldNames.size()> values = {
        scramble(std::string_view(report.userName).substr(0, ScoreReport::kMaxUserName), key),
        scramble(std::string_view(report.password).substr(0, ScoreReport::kMaxPassword), key),
        scramble(std::to_string(score), key),
        scramble(bytes, key),
    };
    return formBody(kReplayFieldNames, values);
}

int sendReplay(const ScoreReport& report, std::int32_t score, std::span<const std::uint8_t> replay,
               NetContext& net, ResultRecord& outcome) {
    HttpClient client(net.transport, net.settings);
    // open also refuses an invalid server setting, so -1 covers that case too.
    if (!client.open(outcome)) return -1;
    std::string body = buildReplayBody(report, score, replay, kScrambleKey);
    // post writes to outcome only on failure, so an older result has to be cleared here.
    outcome.store(0, "");
    bool answered = client.post(kReplayPath, kFormHeader, body, outcome).has_value();
    client.close();
    // The body carries the password, scrambled.
    wipe(body);
    return answered ? 0 : -2;
}

}  // namespace quenby
