/*
 * Tests the sending of game links, mostly without a server: sendGame gets its limits, its mailer
 * and the time as arguments, so the tests pass in counters in memory, a mailer that records, and
 * fixed times. The request goes through validation, then the daily counters, then the mailer, and
 * the outcome names the step that stopped it. The last test swaps in the real SmtpMailer and an
 * SMTP sink.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "portal/send_game.h"
#include "support/smtp_sink.h"

namespace quenby::portal {
namespace {

using ::testing::HasSubstr;

// Counters in memory, as storage keeps them.
class MemoryLimits : public DailyLimits {
public:
    // Counts first and compares afterwards, so a refused try is counted too. With limit 2 the
    // calls return true, true, false. A new day is a new key whose count starts at 0, so nothing
    // has to be reset.
    bool tryTake(std::string_view key, std::int64_t day, int limit) override {
        int& count = counts[{std::string(key), day}];
        ++count;
        return count <= limit;
    }
    std::map<std::pair<std::string, std::int64_t>, int> counts;
};

// Records the mails instead of sending them.
class RecordingMailer : public Mailer {
public:
    // The message is recorded even when the mailer is set to fail, so sent holds the attempts and
    // not just the successes.
    bool send(const MailMessage& message, std::string& error) override {
        sent.push_back(message);
        if (fail) error = "relay down";
        return !fail;
    }
    std::vector<MailMessage> sent;
    bool fail = false;
};

// Noon leaves room for the seconds that the limit test adds without crossing midnight UTC.
constexpr std::int64_t kNoon = 1798977600;  // 2027-01-03 12:00 UTC
constexpr std::int64_t kNextDay = kNoon + 86400;

// The recipient comes first because it varies most between the tests, but the struct takes it
// last, so the order is turned around here.
SendGameFields request(std::string to = "friend@example.org",
                       std::string from = "player@example.org",
                       std::string id = "33221100-5544-7766-8899-AABBCCDDEEFF") {
    return {std::move(id), "38", std::move(from), std::move(to)};
}

// The limits are per machine, per sender and per recipient, in that order.
SendGameSettings settings(SendGameLimits limits = {10, 10, 2}) {
    return {
        {"noreply@portal.example", "Quenby Cruise"}, "https://portal.example/quenby.deb", limits};
}

// Each refused request differs from the valid one in a single field: an identity in lower case or
// of the wrong form, a line break in the recipient, which could start another mail header, a
// sender that is no address, or another game.
TEST(SendGameRequest, NeedsAnIdentityGame38AndTwoAddresses) {
    EXPECT_TRUE(isValidSendGame(request()));
    EXPECT_FALSE(isValidSendGame(request("friend@example.org", "player@example.org",
                                         "33221100-5544-7766-8899-aabbccddeeff")));
    EXPECT_FALSE(isValidSendGame(request("friend@example.org", "player@example.org", "x")));
    EXPECT_FALSE(isValidSendGame(request("friend@example.org\r\nBcc: x@example.org")));
    EXPECT_FALSE(isValidSendGame(request("friend@example.org", "not an address")));
    SendGameFields otherGame = request();
    otherGame.gameId = "39";
    EXPECT_FALSE(isValidSendGame(otherGame));
}

TEST(SendGame, MailsOnlyTheFriendThePortalsTextFromThePortal) {
    MemoryLimits limits;
    RecordingMailer mailer;
    EXPECT_EQ(sendGame(request(), Language::Swedish, settings(), limits, mailer, kNoon),
              SendGameOutcome::Sent);
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent[0].from, "noreply@portal.example");
    EXPECT_EQ(mailer.sent[0].to, "friend@example.org");
    EXPECT_THAT(mailer.sent[0].body, HasSubstr("https://portal.example/quenby.deb"));
    EXPECT_THAT(mailer.sent[0].body, HasSubstr("Tipset kommer från player@example.org."));
}

TEST(SendGame, RefusesABadRequestWithoutCountingOrMailing) {
    MemoryLimits limits;
    RecordingMailer mailer;
    EXPECT_EQ(sendGame(request("nobody"), Language::English, settings(), limits, mailer, kNoon),
              SendGameOutcome::BadRequest);
    EXPECT_TRUE(mailer.sent.empty());
    // No counter exists, so validation comes before the limits and a bad request uses up nobody's
    // share.
    EXPECT_TRUE(limits.counts.empty());
}

struct LimitCase {
    const char* name;
    SendGameLimits limits;
    // Three requests: what varies between them.
    bool sameRecipient;
    bool sameSender;
    bool sameMachine;
    int expectedSent;
};

class SendGameLimit : public ::testing::TestWithParam<LimitCase> {};

// Sends three requests within three seconds and counts those that pass; the flags say which values
// they share. A limit on a shared value stops the later ones, and the final request shows that the
// same values pass the next day.
TEST_P(SendGameLimit, StopsAtTheDaysLimitAndStartsAgainNextDay) {
    const LimitCase& c = GetParam();
    MemoryLimits limits;
    RecordingMailer mailer;
    const char* ids[] = {"00000000-0000-0000-0000-000000000001",
                         "00000000-0000-0000-0000-000000000002",
                         "00000000-0000-0000-0000-000000000003"};
    int sent = 0;
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        SendGameFields fields =
            request(c.sameRecipient ? "friend@example.org" : "friend" + n + "@example.org",
                    c.sameSender ? "Player@Example.org" : "player" + n + "@example.org",
                    c.sameMachine ? ids[0] : ids[i]);
        // The second request writes the shared sender in lower case. With a limit of 1, a counter
        // that told the spellings apart would let two mails through instead of one.
        if (c.sameSender && i == 1) fields.sender = "player@example.org";
        auto outcome =
            sendGame(fields, Language::English, settings(c.limits), limits, mailer, kNoon + i);
        if (outcome == SendGameOutcome::Sent) {
            ++sent;
        } else {
            EXPECT_EQ(outcome, SendGameOutcome::Limited);
        }
    }
    EXPECT_EQ(sent, c.expectedSent);
    // Both counts must agree, or a limited request would have reached the mailer.
    EXPECT_EQ(int(mailer.sent.size()), c.expectedSent);
    SendGameFields tomorrow = request("friend@example.org", "player@example.org", ids[0]);
    EXPECT_EQ(sendGame(tomorrow, Language::English, settings(c.limits), limits, mailer, kNextDay),
              SendGameOutcome::Sent);
}

// In the first three cases one limit is tight and the other two are 10, so just that one can stop
// a request. In the last all limits are 1 and all three mails go out, because no value is used
// twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendGameLimit,
    ::testing::Values(LimitCase{"per_recipient", {10, 10, 2}, true, false, false, 2},
                      LimitCase{"per_sender_any_case", {10, 1, 10}, false, true, false, 1},
                      LimitCase{"per_machine", {2, 10, 10}, false, false, true, 2},
                      LimitCase{"all_different", {1, 1, 1}, false, false, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendGame, SaysSoWhenTheRelayFails) {
    MemoryLimits limits;
    RecordingMailer mailer;
    mailer.fail = true;
    EXPECT_EQ(sendGame(request(), Language::English, settings(), limits, mailer, kNoon),
              SendGameOutcome::MailFailed);
}

TEST(SendGame, ReachesTheFriendThroughTheRelay) {
    testing::SmtpSink sink;
    MemoryLimits limits;
    SmtpMailer mailer({sink.url(), "", "", false, 5000});
    ASSERT_EQ(sendGame(request(), Language::English, settings(), limits, mailer, kNoon),
              SendGameOutcome::Sent);
    ASSERT_TRUE(sink.waitForMails(1, std::chrono::seconds(5)));
    testing::ReceivedMail mail = sink.mails().at(0);
    EXPECT_EQ(mail.from, "noreply@portal.example");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"friend@example.org"});
    // The line breaks on both sides show that the link stands on a line of its own in the mail
    // that arrives.
    EXPECT_THAT(mail.body(), HasSubstr("\nhttps://portal.example/quenby.deb\n"));
}

}  // namespace
}  // namespace quenby::portal
