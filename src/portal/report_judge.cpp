/*
 * Judges a parsed score report by comparing its fields with one another and with the configured
 * releases, bias and mask. It also picks the version code for the answer and makes a digest that
 * identifies a report. The functions keep no state: each result depends only on the fields and,
 * but for the digest, the configuration.
 */
#include "portal/report_judge.h"

#include <sodium.h>

#include "game/score_bound.h"
#include "net/net_settings.h"

namespace quenby::portal {

namespace {

// Added as unsigned because signed overflow is undefined in C++; 2147483647 plus 1 wraps to
// -2147483648.
std::int32_t wrappingAdd(std::int32_t a, std::uint32_t b) {
    return std::int32_t(std::uint32_t(a) + b);
}

}  // namespace

bool Verdict::onlyUnknownBuild() const {
    return failed.size() == 1 && failed[0] == check::kUnknownBuild;
}

std::string Verdict::text() const {
    if (failed.empty()) return std::string(kGenuine);
    std::string joined;
    for (std::string_view name : failed) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

// A failed check does not end the judging, so the verdict lists all failures. The order of the
// tests is the order of the names in its text.
Verdict judgeReport(const ReportFields& f, const PortalConfig& config) {
    Verdict verdict;
    auto fail = [&verdict](std::string_view name) { verdict.failed.push_back(name); };
    if (f.score < 0) fail(check::kTamperFlag);
    if (f.gameId != kGameId) fail(check::kOtherGame);
    if (f.scoreAndName != std::to_string(f.score) + f.userName) fail(check::kScoreAndName);
    if (f.scorePlusLength != wrappingAdd(f.score, f.exeLength)) fail(check::kScoreAndLength);
    // The best score's two stored words: value + bias, and that XOR mask.
    const std::int32_t stored = wrappingAdd(f.score, std::uint32_t(config.counterBias));
    // With a bias of 5 and a mask of 3, a score of 10 needs a plain copy of 15 and a masked copy
    // of 15 ^ 3 = 12.
    if (f.plainCopy != stored || f.maskedCopy != (stored ^ config.counterMask)) {
        fail(check::kStoredCopies);
    }
    if (f.bestGameMs > f.totalPlayMs) fail(check::kPlayTimes);
    if (f.score > rules::maxPointsInPlayTime(f.bestGameMs)) fail(check::kPointsForTime);
    if (config.release(f.exeChecksum, f.exeLength) == nullptr) fail(check::kUnknownBuild);
    return verdict;
}

// An unknown build is answered like an outdated one, with the latest code.
std::int32_t answerVersionCode(const ReportFields& f, const PortalConfig& config) {
    const Release* release = config.release(f.exeChecksum, f.exeLength);
    if (release != nullptr && release->versionCode >= config.latestVersion) return 1;
    return config.latestVersion;
}

// Each value is preceded by its length so that neighbours cannot run together: "ab", "c" gives
// "2:ab1:c", but "a", "bc" gives "1:a2:bc". Changing the order or set of fields changes the
// fingerprint of the same report.
std::string reportFingerprint(const ReportFields& f) {
    std::string text;
    auto add = [&text](std::string_view value) {
        text += std::to_string(value.size());
        text += ':';
        text += value;
    };
    add(f.userName);
    for (std::int64_t number :
         {std::int64_t(f.gameId), std::int64_t(f.score), std::int64_t(f.bestGameMs),
          std::int64_t(f.totalPlayMs), std::int64_t(f.exeChecksum), std::int64_t(f.exeLength),
          std::int64_t(f.scorePlusLength), std::int64_t(f.reserved), std::int64_t(f.plainCopy),
          std::int64_t(f.maskedCopy)}) {
        add(std::to_string(number));
    }
    add(f.systemText);
    add(f.scoreAndName);
    add(f.machine);
    for (const std::string& reserved : f.reservedTexts) add(reserved);
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    // Two digits for each of the 32 bytes, plus the terminating zero.
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace quenby::portal
