// The replay file: what is written reads back the same, and each kind of
// damage or out-of-bounds field is refused with its reason; the recorder
// keeps only the ticks whose keys changed and the playback answers them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/keyboard_controller.h"
#include "game/replay_file.h"
#include "game/replay_recorder.h"

namespace quenby {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A replay that the reader accepts, for the tests to spoil one field at a time. Its changes have
// rising ticks, each differs in keys from the one before, the first presses something, and the
// last falls on 999, the final tick of 1000. The tests address changes by index and header fields
// by offset, so an edit here can move what they hit.
Replay sampleReplay() {
    Replay r;
    r.gameVersion = "0.1.0";
    r.seed = 1234;
    r.finalScore = 560;
    r.ticks = 1000;
    r.gameOver = true;
    r.start = {12, 30, 7, 44, true, false, 2, 3, 9, {0, 1, 51}};
    r.changes = {{0, polled::kSpace},
                 {3, 0},
                 {200, polled::kRight},
                 {201, polled::kRight | polled::kUp},
                 {999, 0}};
    return r;
}

// Where fields of the sample's header lie.
constexpr std::size_t kFormatAt = 4;
// Flipping 0x40 in this byte leaves the score non-negative, so the header check passes and only
// the checksum can tell.
constexpr std::size_t kScoreAt = 16;
constexpr std::size_t kFlagsAt = 40;
// The count is stored low byte first.
constexpr std::size_t kCountAt = 47;
// The first two changes take two bytes each, and the third's step of 197 ticks takes two more
// before its keys. Left in place of right is a known key and differs from both neighbours, so the
// checks on changes pass and the checksum has to catch it.
constexpr std::size_t kThirdKeysAt = 61;

// The five changes take 2 + 2 + 3 + 2 + 3 = 12 of the 67 bytes: a step from the previous tick,
// then the keys. Only the steps 197 and 798 need two bytes.
TEST(ReplayFile, WhatIsWrittenReadsBackTheSameInSixtySevenBytes) {
    Bytes bytes = writeReplay(sampleReplay());
    EXPECT_EQ(bytes.size(), 67u);
    ReplayRead read = readReplay(bytes);
    ASSERT_TRUE(read.replay) << replayRefusalText(read.refusal);
    EXPECT_EQ(*read.replay, sampleReplay());
}

TEST(ReplayFile, KeysAtATickAreThoseOfTheLastChangeUpToIt) {
    Replay r = sampleReplay();
    // This leaves {3, 0} in front, a first change to no keys. The reader would refuse that, but
    // keysAt answers from the list as it is.
    r.changes.erase(r.changes.begin());  // no keys before tick 3
    EXPECT_EQ(r.keysAt(0), 0);
    EXPECT_EQ(r.keysAt(199), 0);
    // A change counts from its own tick on: 199 still has the keys of tick 3, 200 has the new
    // ones.
    EXPECT_EQ(r.keysAt(200), polled::kRight);
    EXPECT_EQ(r.keysAt(500), polled::kRight | polled::kUp);
    EXPECT_EQ(r.keysAt(999), 0);
}

struct RefusalCase {
    const char* name;
    // An edit here goes through writeReplay, which writes the bad field without refusing it, so
    // the reader is what gets tested.
    std::function<void(Replay&)> editReplay;  // before writing
    // An edit here happens behind the writer's back, so the checksum may be wrong as well. The
    // cases that expect another reason therefore also fix the order of the reader's checks: the
    // checksum comes last.
    std::function<void(Bytes&)> editBytes;    // after
    ReplayRefusal refusal;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplayRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReplayRefusals, AreNamedAndGiveNoReplay) {
    const RefusalCase& c = GetParam();
    Replay r = sampleReplay();
    // A case that leaves an edit as {} holds an empty function, and calling that would throw.
    if (c.editReplay) c.editReplay(r);
    Bytes bytes = writeReplay(r);
    if (c.editBytes) c.editBytes(bytes);
    ReplayRead read = readReplay(bytes);
    EXPECT_FALSE(read.replay);
    EXPECT_EQ(read.refusal, c.refusal) << replayRefusalText(read.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ReplayRefusals,
    ::testing::Values(
        RefusalCase{"Empty", {}, [](Bytes& b) { b.clear(); }, ReplayRefusal::TooShort},
        RefusalCase{"HeaderCut", {}, [](Bytes& b) { b.resize(30); }, ReplayRefusal::TooShort},
        RefusalCase{
            "LongerThanAnyReplay", {}, [](Bytes& b) { b.resize(1620083); }, ReplayRefusal::TooLong},
        RefusalCase{"OtherMagic", {}, [](Bytes& b) { b[0] = 'X'; }, ReplayRefusal::NotAReplay},
        RefusalCase{
            "NextFormat", {}, [](Bytes& b) { b[kFormatAt] = 2; }, ReplayRefusal::UnknownFormat},
        RefusalCase{"NoTicks", [](Replay& r) { r.ticks = 0; }, {}, ReplayRefusal::BadHeader},
        RefusalCase{"MoreThanThreeHours",
                    [](Replay& r) { r.ticks = 270001; },
                    {},
                    ReplayRefusal::BadHeader},
        RefusalCase{"MoreChangesThanTicks",
                    [](Replay& r) {
                        // Five changes cannot have five different ticks below 4, so two share tick
                        // 3. The expected reason shows that the count is compared with the ticks
                        // before the changes themselves are looked at.
                        r.ticks = 4;
                        r.changes = {{0, 1}, {1, 2}, {2, 1}, {3, 2}, {3, 1}};
                    },
                    {},
                    ReplayRefusal::BadHeader},
        RefusalCase{
            "NegativeScore", [](Replay& r) { r.finalScore = -1; }, {}, ReplayRefusal::BadHeader},
        RefusalCase{"VersionWithALineBreak",
                    [](Replay& r) { r.gameVersion = "0.1\n"; },
                    {},
                    ReplayRefusal::BadHeader},
        RefusalCase{"StartFlagsUnknown",
                    {},
                    [](Bytes& b) { b[kFlagsAt] |= 0x80; },
                    ReplayRefusal::BadHeader},
        RefusalCase{"AdIndexOutOfRange",
                    [](Replay& r) { r.start.adIndex = 3; },
                    {},
                    ReplayRefusal::BadHeader},
        RefusalCase{"BlinkOutOfRange",
                    [](Replay& r) { r.start.blinkCounter = 16; },
                    {},
                    ReplayRefusal::BadHeader},
        RefusalCase{"CountTheBytesCannotHold", [](Replay& r) { r.ticks = 200000; },
                    [](Bytes& b) {
                        // 0x2710 is 10000. The ticks were raised to 200000 first, because a count
                        // above the sample's 1000 ticks would already be refused as a bad header.
                        b[kCountAt] = 0x10;
                        b[kCountAt + 1] = 0x27;  // 10000 changes in 12 bytes
                    },
                    ReplayRefusal::LengthMismatch},
        RefusalCase{"ChangeAtTheLastTickPlusOne",
                    [](Replay& r) { r.changes.back().tick = 1000; },
                    {},
                    ReplayRefusal::BadChange},
        RefusalCase{"TwoChangesInOneTick",
                    [](Replay& r) { r.changes[2].tick = 3; },
                    {},
                    ReplayRefusal::BadChange},
        RefusalCase{"UnknownKeyBit",
                    [](Replay& r) { r.changes[2].keys = 0x80; },
                    {},
                    ReplayRefusal::BadChange},
        RefusalCase{"ChangeToTheSameKeys",
                    [](Replay& r) { r.changes[1].keys = polled::kSpace; },
                    {},
                    ReplayRefusal::BadChange},
        RefusalCase{"FirstChangeToNoKeys",
                    [](Replay& r) { r.changes[0].keys = 0; },
                    {},
                    ReplayRefusal::BadChange},
        RefusalCase{"StepInALongerFormThanItNeeds",
                    [](Replay& r) {
                        // With one change at tick 0 the file ends in its step and its keys, 00 01,
                        // which the byte edit relies on.
                        r.changes = {{0, 1}};
                    },
                    [](Bytes& b) {
                        // The end becomes 80 00 01: the high bit announces another byte, and that
                        // byte adds nothing, so the step is still 0. The reader must refuse the
                        // form itself, and not report the extra byte as a wrong length.
                        b[b.size() - 2] = 0x80;  // step 0 as two bytes
                        b.insert(b.end() - 1, 0x00);
                    },
                    ReplayRefusal::BadChange},
        RefusalCase{
            "AByteLeftOver", {}, [](Bytes& b) { b.push_back(0); }, ReplayRefusal::LengthMismatch},
        RefusalCase{
            "LastByteMissing", {}, [](Bytes& b) { b.pop_back(); }, ReplayRefusal::LengthMismatch},
        RefusalCase{"ScoreChanged",
                    {},
                    [](Bytes& b) { b[kScoreAt] ^= 0x40; },
                    ReplayRefusal::ChecksumMismatch},
        RefusalCase{"KeyChanged",
                    {},
                    [](Bytes& b) { b[kThirdKeysAt] = polled::kLeft; },
                    ReplayRefusal::ChecksumMismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayRecorder, KeepsOnlyTheTicksWhoseKeysChangedAndPassesThemOn) {
    ReplayRecorder recorder;
    recorder.begin(77, ReplayStart{});
    // The keys before the first poll count as none, so the two leading zeros record nothing, and
    // neither does space still held at tick 3. The tick of a change is the index of its poll,
    // counted from 0.
    const std::uint8_t polls[] = {0, 0, polled::kSpace, polled::kSpace, 0, polled::kBackground};
    for (std::uint8_t keys : polls) EXPECT_EQ(recorder.onPoll(keys), keys);
    std::optional<Replay> replay = recorder.finish(40);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->seed, 77u);
    EXPECT_EQ(replay->finalScore, 40);
    EXPECT_EQ(replay->ticks, 6u);
    EXPECT_EQ(replay->gameVersion, std::string(currentGameVersion()));
    std::vector<InputChange> expected = {{2, polled::kSpace}, {4, 0}, {5, polled::kBackground}};
    EXPECT_EQ(replay->changes, expected);
    // What the recorder makes must also satisfy the reader's rules on order and on repeated keys.
    EXPECT_TRUE(readReplay(writeReplay(*replay)).replay);
}

TEST(ReplayRecorder, AGameLongerThanAReplayMayGivesNone) {
    ReplayRecorder recorder;
    recorder.begin(1, ReplayStart{});
    // One poll more than 270000, with the keys changing at each poll after the first. The recorder
    // then gives no replay at all instead of a shortened one.
    for (std::uint32_t i = 0; i < 270001; ++i) recorder.onPoll(std::uint8_t(i & 1));
    EXPECT_FALSE(recorder.finish(0));
}

TEST(ReplayPlayback, AnswersNoKeysBeforeItsStartThenTheRecordedOnesWhateverIsHeld) {
    Replay r = sampleReplay();
    ReplayPlayback playback(r);
    // Polls before start() use up no tick, so the recording still begins at its tick 0 afterwards.
    EXPECT_EQ(playback.onPoll(polled::kLeft), 0);
    EXPECT_EQ(playback.tick(), 0u);
    playback.start();
    std::vector<std::uint8_t> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(playback.onPoll(polled::kLeft));
    EXPECT_EQ(answers,
              (std::vector<std::uint8_t>{polled::kSpace, polled::kSpace, polled::kSpace, 0, 0}));
    // Five polls are done and these are 196 more, which uses up ticks 0 to 200. The next poll is
    // answered for tick 201.
    for (int i = 5; i < 201; ++i) playback.onPoll(0);
    EXPECT_EQ(playback.onPoll(0), polled::kRight | polled::kUp);
    EXPECT_FALSE(playback.exhausted());
    // The last 798 polls bring the total to 1000, the replay's ticks; after 202 it was not yet
    // exhausted.
    for (int i = 202; i < 1000; ++i) playback.onPoll(0);
    EXPECT_TRUE(playback.exhausted());
}

}  // namespace
}  // namespace quenby
