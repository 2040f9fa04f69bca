// Reading the score report the client builds, and each check of its
// genuineness.
#include <gtest/gtest.h>

#include <cctype>

#include "game/score_bound.h"
#include "net/score_fields.h"
#include "portal/report_fields.h"
#include "portal/report_judge.h"
#include "report_body.h"

namespace quenby::portal::test {
namespace {

// Takes a well-formed report body, changes one thing in it and follows it through two stages: the
// reader, which turns the body into fields or names a problem, and the judge, which compares the
// fields with each other and with a release table. The table made here lists checksum, length and
// version code; the default client matches the row with code 3, the newest. The judge tests need
// bodies that still read well, so that a failure comes from the judge and not from the reader. The
// last test checks the points bound the judge relies on.
PortalConfig releasedAbc() {
    PortalConfig config = PortalConfig::defaults();
    config.latestVersion = 3;
    config.releases = {{3395655888u, 3, 3}, {1234, 5678, 2}};
    return config;
}

TEST(ReportBody, TheClientsBodyReadsBackFieldByField) {
    ClientReport client;
    // Above 2147483647, so it reads back right only when the field is taken as unsigned.
    client.bestGameMs = 3000000000u;  // beyond the signed range the client writes it in
    ReadReport read = readReportBody(clientBody(client), kScrambleKey);
    ASSERT_TRUE(read.fields) << read.problem;
    const ReportFields& f = *read.fields;
    EXPECT_EQ(f.userName, "anna@example.org");
    EXPECT_EQ(f.password, "secret12");
    EXPECT_EQ(f.gameId, 38);
    EXPECT_EQ(f.score, 120);
    EXPECT_EQ(f.bestGameMs, 3000000000u);
    EXPECT_EQ(f.totalPlayMs, 300000u);
    EXPECT_EQ(f.clockCalls, 1998u);
    EXPECT_EQ(f.systemText, "CPU INTEL PENTIUM Ver 6.1 Build 0");
    EXPECT_EQ(f.exeChecksum, 3395655888u);
    EXPECT_EQ(f.exeLength, 3u);
    EXPECT_EQ(f.scoreAndName, "120anna@example.org");
    EXPECT_EQ(f.scorePlusLength, 123);
    EXPECT_EQ(f.machine, "33221100-5544-7766-8899-AABBCCDDEEFF");
    EXPECT_EQ(f.reserved, 0);
    // The score travels twice more beside f4: plain as 120 + 7919 = 8039, and the same number
    // XORed with a mask. A change to f4 alone therefore disagrees with both.
    EXPECT_EQ(f.plainCopy, 120 + 7919);
    EXPECT_EQ(f.maskedCopy, (120 + 7919) ^ 0x5A5A3C3C);
    EXPECT_EQ(f.reservedTexts[0], "");
}

TEST(ReportBody, WhatIsNotAReportIsRefused) {
    const std::string body = clientBody({});
    const std::string scrambledScore = scramble("120", kScrambleKey);
    struct Case {
        const char* name;
        std::string body;
    };
    // Each row breaks one rule of the form: field order, an even count of upper-case hex digits,
    // plain decimal numbers, or text length. 2147483648 is one more than a signed 32-bit score can
    // hold, and 37 characters is one more than the machine text read back in the test above.
    const Case cases[] = {
        {"empty", ""},
        {"fields swapped",
         [&] {
             // Renaming f4 is enough to break the order, since the reader wants the fields in
             // their fixed sequence.
             std::string b = body;
             b.replace(b.find("&f4="), 4, "&f9=");
             return b;
         }()},
        {"last field missing", body.substr(0, body.rfind("&fi="))},
        {"text after the last field", body + "&fj="},
        {"odd hex", withField(body, "f4", "120").replace(body.find("&f4=") + 4, 0, "0")},
        {"lower-case hex",
         [&] {
             std::string b = withField(body, "f7", "\xFF\xFF");
             // Stops at the '&' of the next field, so this way of editing suits only a field that
             // is not the last.
             for (std::size_t i = b.find("&f7=") + 4; b[i] != '&'; ++i)
                 b[i] = char(std::tolower(b[i]));
             return b;
         }()},
        {"a score that is not a number", withField(body, "f4", "12a")},
        {"a score beyond 32 bits", withField(body, "f4", "2147483648")},
        {"a plus sign", withField(body, "f4", "+120")},
        {"an empty user name", withField(body, "f1", "")},
        {"a control character", withField(body, "f1", "anna\n@example.org")},
        {"a user name too long", withField(body, "f1", std::string(129, 'a'))},
        {"a machine text too long", withField(body, "fc", std::string(37, 'A'))},
    };
    for (const Case& c : cases) {
        ReadReport read = readReportBody(c.body, kScrambleKey);
        EXPECT_FALSE(read.fields) << c.name;
        EXPECT_FALSE(read.problem.empty()) << c.name;
    }
    // The unchanged body reads well, so each refusal above is due to its edit.
    EXPECT_TRUE(readReportBody(body, kScrambleKey).fields);
    // Scrambled text takes two hex digits a character: "120" becomes six.
    EXPECT_EQ(scrambledScore.size(), 6u);
}

TEST(ReportJudge, AGenuineReportOfAReleasePassesEveryCheck) {
    auto fields = readReportBody(clientBody({}), kScrambleKey).fields;
    ASSERT_TRUE(fields);
    Verdict verdict = judgeReport(*fields, releasedAbc());
    EXPECT_TRUE(verdict.genuine()) << verdict.text();
    EXPECT_EQ(verdict.text(), "genuine");
}

TEST(ReportJudge, EachTamperingFailsItsOwnCheck) {
    const std::string body = clientBody({});
    ClientReport negative;
    negative.tampered = true;
    ClientReport slow;
    // The default client's total play time is 300000 ms, and one game cannot have lasted longer
    // than all of them.
    slow.bestGameMs = 400000;  // longer than all play
    ClientReport greedy;
    greedy.score = 40206;  // one point beyond the bound of a 60-second game
    greedy.bestGameMs = 60000;
    ClientReport unknown;
    unknown.checksum = 99;
    struct Case {
        std::string body;
        std::string verdict;
    };
    // The verdict joins the names of the failed checks with commas. Either stored copy alone gives
    // the same name, and the tamper flag comes together with wrong copies, hence two names in the
    // first row.
    const Case cases[] = {
        {clientBody(negative), "tamper-flag,stored-copies"},
        {std::string(body).replace(body.find("&f2=") + 4, 2, "39"), "other-game"},
        {withField(body, "fa", "121anna@example.org"), "score-name"},
        {withField(body, "fa", "120bert@example.org"), "score-name"},
        {withField(body, "fb", "124"), "score-length"},
        {withField(body, "fe", std::to_string(121 + 7919)), "stored-copies"},
        {withField(body, "ff", std::to_string(120 + 7919)), "stored-copies"},
        {clientBody(slow), "play-times"},
        {clientBody(greedy), "points-for-time"},
        {clientBody(unknown), "unknown-build"},
    };
    for (const Case& c : cases) {
        auto fields = readReportBody(c.body, kScrambleKey).fields;
        // A tampered report must still be readable, or the judge would have nothing to judge.
        ASSERT_TRUE(fields) << c.verdict;
        EXPECT_EQ(judgeReport(*fields, releasedAbc()).text(), c.verdict);
    }
    // One point less in the same 60 seconds passes: the bound itself is still allowed.
    greedy.score = 40205;
    auto fields = readReportBody(clientBody(greedy), kScrambleKey).fields;
    ASSERT_TRUE(fields);
    EXPECT_TRUE(judgeReport(*fields, releasedAbc()).genuine());
}

TEST(ReportJudge, TheNewestReleaseHearsOneAndEveryOtherBuildTheNewestCode) {
    PortalConfig config = releasedAbc();
    ClientReport client;
    // Code 1 tells the client it is up to date. The older release and the unknown build both hear
    // latestVersion, 3, instead.
    EXPECT_EQ(answerVersionCode(*readReportBody(clientBody(client), kScrambleKey).fields, config),
              1);
    client.checksum = 1234;
    client.length = 5678;
    EXPECT_EQ(answerVersionCode(*readReportBody(clientBody(client), kScrambleKey).fields, config),
              3);
    client.checksum = 1;
    EXPECT_EQ(answerVersionCode(*readReportBody(clientBody(client), kScrambleKey).fields, config),
              3);
}

TEST(ReportJudge, AFingerprintIgnoresThePasswordAndTheClockCallsOnly) {
    const std::string body = clientBody({});
    // Dereferences the fields unchecked, so the edits passed in must leave the body readable.
    auto print = [](const std::string& b) {
        return reportFingerprint(*readReportBody(b, kScrambleKey).fields);
    };
    EXPECT_EQ(print(body), print(withField(body, "f3", "another1")));
    // The clock calls can differ when the same report is sent again; leaving them out lets the
    // server recognise the repeat.
    EXPECT_EQ(print(body), print(withField(body, "f6", "2500")));
    EXPECT_NE(print(body), print(withField(body, "f5b", "300001")));
    EXPECT_NE(print(body), print(withField(body, "fc", "OTHER")));
    ClientReport more;
    more.score = 121;
    EXPECT_NE(print(body), print(clientBody(more)));
}

TEST(ScoreBound, TheRulesGiveAtMostThisManyPointsInAPlayTime) {
    // 25 points a tick of shots and teachers, 1340 a level begun; the first
    // level takes at least 933 ticks, the second 800.
    EXPECT_EQ(rules::maxPointsInPlayTime(0), 1365);
    // A tick is 40 ms and the one under way counts: 60000 / 40 + 1 = 1501 ticks, 1501 * 25 + 2 *
    // 1340 = 40205, with two levels begun.
    EXPECT_EQ(rules::maxPointsInPlayTime(60000), 40205);
    EXPECT_EQ(rules::maxPointsInPlayTime(37280), 24665);
    // One tick more than the line above begins the second level: 933 * 25 + 1340 = 24665, then 934
    // * 25 + 2 * 1340 = 26030.
    EXPECT_EQ(rules::maxPointsInPlayTime(37320), 26030);
    // 40 ms more is one tick more, and the bound still grows after ten minutes.
    EXPECT_LT(rules::maxPointsInPlayTime(600000), rules::maxPointsInPlayTime(600040));
}

}  // namespace
}  // namespace quenby::portal::test
