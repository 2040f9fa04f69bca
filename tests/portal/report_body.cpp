/*
 * Makes the score report bodies that tests post to the portal. clientBody fills in the client's
 * report and measures and has buildScoreBody encode them; withField then swaps single fields in
 * the result.
 */
#include "report_body.h"

#include "engine/guarded_counter.h"
#include "net/score_fields.h"

namespace quenby::portal::test {

std::string clientBody(const ClientReport& client) {
    ScoreReport report;
    report.prepare();
    report.userName = client.userName;
    report.password = client.password;
    // A tampered report negates only this score; the guarded best score below keeps the original,
    // so the two disagree.
    report.score = client.tampered ? -client.score : client.score;
    report.bestGamePlayTime = client.bestGameMs;
    report.totalPlayTime = client.totalPlayMs;
    GuardedCounter best;
    best.relocate(&report.bestScorePlain, &report.bestScoreMasked);
    // Added as unsigned, because signed overflow would be undefined.
    best.set(std::int32_t(std::uint32_t(client.score) + std::uint32_t(kCounterBias)));
    ScoreMeasures measures;
    measures.clockCalls = 1998;
    measures.systemText = "CPU INTEL PENTIUM Ver 6.1 Build 0";
    measures.executableChecksum = client.checksum;
    measures.executableLength = client.length;
    return buildScoreBody(report, measures, client.machine, kScrambleKey);
}

std::string withField(std::string body, std::string_view name, std::string_view plain) {
    std::string key = std::string(name) + "=";
    std::size_t at = body.starts_with(key) ? 0 : body.find("&" + key);
    if (at == std::string::npos) return body;
    // In a=1&b=2 the match for b is at 3, so its value starts at 3 + 2 + 1 = 6.
    std::size_t start = at + key.size() + (at == 0 ? 0 : 1);
    std::size_t end = body.find('&', start);
    body.replace(start, (end == std::string::npos ? body.size() : end) - start,
                 scramble(plain, kScrambleKey));
    return body;
}

}  // namespace quenby::portal::test
