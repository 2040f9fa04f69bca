// A replay played again as the server proves it, in process: what proves a
// report, what flags it and what leaves it unproved.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "portal/replay_proofs.h"

namespace quenby::portal::test {
namespace {

Replay corpusGame(const std::string& file) {
    std::ifstream in(std::string(QUENBY_REPLAY_CORPUS) + "/" + file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    return readReplay(bytes).replay.value_or(Replay{});
}

TEST(ReplayProof, OnlyAGameThatEndsAtTheClaimedScoreInItsRecordedTickProvesIt) {
    const Replay hammered = corpusGame("fire_hammered.qcr");
    ASSERT_EQ(hammered.ticks, 2995u);
    PortalConfig config = PortalConfig::defaults();
    struct Case {
        const char* name;
        Replay replay;
        std::int64_t claimed;
        const char* state;
        std::int64_t reachedScore;
        std::int64_t reachedTicks;
    };
    Replay otherVersion = hammered;
    otherVersion.gameVersion = "0.0.9";
    Replay longer = hammered;
    longer.ticks = 3100;
    const Case cases[] = {
        {"genuine", hammered, 93, "proved", 93, 2995},
        {"another score claimed", hammered, 94, "flagged", 93, 2995},
        {"game over before its recorded end", longer, 93, "flagged", 93, 2995},
        // A game the runner stopped is no finished game.
        {"stopped", corpusGame("autopilot_five_levels.qcr"), 2238, "flagged", 2238, 8784},
        {"another version", otherVersion, 93, "other-version", 0, 0},
    };
    for (const Case& c : cases) {
        ProofResult result = proveReplay(c.replay, c.claimed, config);
        EXPECT_EQ(result.state, c.state) << c.name;
        EXPECT_EQ(result.reachedScore, c.reachedScore) << c.name;
        EXPECT_EQ(result.reachedTicks, c.reachedTicks) << c.name;
    }
}

TEST(ReplayProof, AProofThatRunsOutOfItsCpuBoundIsLeftUnprovedNotFlagged) {
    PortalConfig config = PortalConfig::defaults();
    config.proofCpuSeconds = 0;
    ProofResult result = proveReplay(corpusGame("fire_hammered.qcr"), 93, config);
    EXPECT_EQ(result.state, "timed-out");
    // The bound is asked every 256 ticks, the first time before the game's
    // first tick.
    EXPECT_EQ(result.reachedTicks, 0);
}

TEST(ReplayProof, TheStoredTextIsTheFilesBytesInHex) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(hexOf(bytes), "000FA5FF");
    EXPECT_EQ(hexOf({}), "");
}

}  // namespace
}  // namespace quenby::portal::test
