/*
 * Checks how ScoreRegistration takes a score from the dialog's input to its end: it sends the
 * report, reads a result code and an optional version code from the answer, then drives the dialog
 * and opens pages. submit() does this in one blocking call; start() returns Sending and poll()
 * carries the work on until it gives a final outcome. The fixture's report, host and urls collect
 * the effects, and they keep growing over several submissions in one test, so such tests clear
 * them or count along. An accepted report may be followed by a second request with the replay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "net/score_registration.h"
#include "support/net_harness.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

using testing::ServerReply;

// The dialog's side, recorded.
class RecordingHost : public RegistrationHost {
public:
    // Captions are appended rather than replaced, so a test can check their order, such as Sending
    // and then Again when a retry is offered.
    void setOkCaption(OkCaption caption) override { captions.push_back(caption); }
    void resetScores() override { ++resets; }
    // The answer decides about the personal page: true lets it open, false leaves it out while the
    // score stays accepted.
    bool confirmAccepted() override {
        ++confirmations;
        return answerOk;
    }
    // The assignment copies the characters into a string of its own, so the record does not depend
    // on how long the caller's view lives.
    void storeLastLogin(std::string_view userName) override { lastLogin = userName; }

    bool answerOk = true;
    std::vector<OkCaption> captions;
    int resets = 0;
    int confirmations = 0;
    // Stays nullopt until a login is stored, which tells "not stored" apart from an empty name.
    std::optional<std::string> lastLogin;
};

class ScoreRegistrationTest : public testing::NetHarness {
protected:
    ScoreRegistrationTest() {
        report.prepare();
        // The space, "&" and "@" all need escaping in an address, so a missing escape changes the
        // page the tests expect.
        input.userName = "a b&c@x.se";
        input.password = "hemligt1";
        input.bestScorePoints = 120;
        input.bestScorePlayTime = 65000;
        input.totalPlayTime = 3600000;
    }

    // The page an accepted score leads to. The login appears here in its escaped form and must be
    // changed together with input.userName; a bare "&" would cut the name short and start a new
    // parameter.
    std::string personalPage() const {
        return "http://portal.test/user/default.asp?computerid=" +
               std::string(testing::kFirstGuidText) +
               "&gameid=38&loginname=a%20b%26c%40x.se&loginpassword=hemligt1&showable=1";
    }

    ScoreReport report;
    WebLinks links{net};
    RecordingHost host;
    // Takes the four objects it works with, so they have to be constructed before it. Tests change
    // net after this point, for instance its transport, and expect the next submission to use the
    // new value.
    ScoreRegistration registration{report, net, links, host};
    RegistrationInput input;
};

struct ResultCase {
    const char* name;
    ServerReply reply;
    SubmitOutcome outcome;
    std::vector<OkCaption> captions;
    // The pages expected ahead of the personal page, in order. The tests add the personal page
    // themselves when the case is accepted.
    std::vector<std::string> pages;
    // Stands for several effects at once: one reset of the scores, one confirmation, the stored
    // login and the personal page.
    bool accepted;
};

const std::string kNewUser = "http://redirect.test/redirect.asp?gameid=38&button=new_user";
// Carries the same escaped login as personalPage(), so it also depends on input.userName.
const std::string kPassword = "http://portal.test/getpass.asp?mail=a%20b%26c%40x.se";

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ResultCase.
// Without it, a failure would print the parameter as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture is not a parameterised one, so the parameter interface is added here by a
// second base.
class ScoreRegistrationResultTest : public ScoreRegistrationTest,
                                    public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ScoreRegistrationResultTest, ActsOnTheAnswer) {
    const ResultCase& c = GetParam();
    server.setReply(c.reply);
    EXPECT_EQ(registration.submit(input), c.outcome);
    EXPECT_EQ(host.captions, c.captions);
    std::vector<std::string> pages = c.pages;
    if (c.accepted) pages.push_back(personalPage());
    // The order counts: an update page comes before the password page or the personal page.
    EXPECT_EQ(urls.shownPages(), pages);
    EXPECT_EQ(host.resets, c.accepted ? 1 : 0);
    EXPECT_EQ(host.confirmations, c.accepted ? 1 : 0);
    EXPECT_EQ(host.lastLogin, c.accepted ? std::optional<std::string>("a b&c@x.se") : std::nullopt);
    // The record's score is back at 0 after each answer, accepted or not. The points for another
    // try come from the input again.
    EXPECT_EQ(report.score, 0);
    // The input holds no replay, so even an accepted report makes a single request.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Started and polled (the page's way), the same report acts on the same
// answer: the request runs on while the caller goes on.
TEST_P(ScoreRegistrationResultTest, ActsOnTheAnswerWhenStartedAndPolled) {
    const ResultCase& c = GetParam();
    server.setReply(c.reply);
    // start() may already give a final outcome, in which case the loop is skipped. Otherwise it
    // polls at most 2000 times, 5 ms apart, about ten seconds.
    SubmitOutcome outcome = registration.start(input);
    for (int i = 0; i < 2000 && outcome == SubmitOutcome::Sending; ++i) {
        // sending() has to agree with the outcome: true as long as it is Sending, false once a
        // final one was returned.
        EXPECT_TRUE(registration.sending());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        outcome = registration.poll();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_FALSE(registration.sending());
    EXPECT_EQ(host.captions, c.captions);
    std::vector<std::string> pages = c.pages;
    if (c.accepted) pages.push_back(personalPage());
    EXPECT_EQ(urls.shownPages(), pages);
    EXPECT_EQ(host.resets, c.accepted ? 1 : 0);
    EXPECT_EQ(host.lastLogin, c.accepted ? std::optional<std::string>("a b&c@x.se") : std::nullopt);
    EXPECT_EQ(report.score, 0);
    EXPECT_EQ(report.password, "");
    EXPECT_EQ(server.requests().size(), 1u);
}

using C = OkCaption;
// The first number is the result: 0 and 1 accept, 2 leads to the new-user page, 3 to the password
// page, and 5 leaves the dialog open without offering Again. A second line above 1 opens the
// version page and closes the dialog even after a 3; a 1 there means no update. In "ServerError"
// the body alone would be accepted, so the status has to overrule it. The 2 on the second line of
// the error page must not pass for a version code.
INSTANTIATE_TEST_SUITE_P(
    Results, ScoreRegistrationResultTest,
    ::testing::Values(
        ResultCase{
            "Accepted", ServerReply::answer("0"), SubmitOutcome::Closes, {C::Sending}, {}, true},
        ResultCase{
            "AcceptedOne", ServerReply::answer("1"), SubmitOutcome::Closes, {C::Sending}, {}, true},
        ResultCase{"NoSuchUser",
                   ServerReply::answer("2"),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {kNewUser},
                   false},
        ResultCase{"WrongPassword",
                   ServerReply::answer("  3"),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {kPassword},
                   false},
        ResultCase{"OtherCode",
                   ServerReply::answer("5"),
                   SubmitOutcome::StaysOpen,
                   {C::Sending},
                   {},
                   false},
        ResultCase{"AcceptedWithUpdate",
                   ServerReply::answer("0\n2"),
                   SubmitOutcome::Closes,
                   {C::Sending},
                   {"http://portal.test/version.asp?gameid=2"},
                   true},
        ResultCase{"WrongPasswordWithUpdate",
                   ServerReply::answer("3\n4"),
                   SubmitOutcome::Closes,
                   {C::Sending, C::Again},
                   {"http://portal.test/version.asp?gameid=4", kPassword},
                   false},
        ResultCase{"VersionOneIsNoUpdate",
                   ServerReply::answer("0\n1"),
                   SubmitOutcome::Closes,
                   {C::Sending},
                   {},
                   true},
        ResultCase{"ServerError",
                   ServerReply::answer("0", 500),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {},
                   false},
        // A 2xx answer that does not start with a number is no answer of
        // the score server's: retry, the best score kept, no page.
        ResultCase{"TextIsNoAnswer",
                   ServerReply::answer("Thanks!"),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {},
                   false},
        ResultCase{"ErrorPageIsNoAnswer",
                   ServerReply::answer("<html><body>Server Error\n2</body></html>"),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {},
                   false},
        ResultCase{"EmptyIsNoAnswer",
                   ServerReply::answer(""),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {},
                   false},
        ResultCase{"NoContentIsNoAnswer",
                   ServerReply::answer("", 204),
                   SubmitOutcome::StaysOpen,
                   {C::Sending, C::Again},
                   {},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The replay follows an accepted report as a second request; a server that
// does not know it (404) or cannot be reached leaves the registration as
// it was; a refused or tampered report sends none.
TEST_F(ScoreRegistrationTest, TheReplayFollowsAnAcceptedReportAndItsAnswerChangesNothing) {
    // The zero byte and 0xFF show that the replay is handled as binary data: it must not stop at
    // the zero nor lose the high bit.
    input.replay = {0x51, 0x43, 0x52, 0x00, 0xFF};
    struct Case {
        const char* name;
        std::vector<ServerReply> replies;
        bool tampered;
        std::vector<std::string> targets;
        SubmitOutcome outcome;
        std::int32_t result;  // of the report, whatever the replay's answer
    };
    const Case cases[] = {
        {"not known",
         {ServerReply::answer("0"), ServerReply::answer("no such page", 404)},
         false,
         {"/r0005.asp", "/replay.asp"},
         SubmitOutcome::Closes,
         0},
        {"server error",
         {ServerReply::answer("1"), ServerReply::answer("9", 503)},
         false,
         {"/r0005.asp", "/replay.asp"},
         SubmitOutcome::Closes,
         1},
        {"refused report",
         {ServerReply::answer("4")},
         false,
         {"/r0005.asp"},
         SubmitOutcome::StaysOpen,
         4},
        {"tampered", {ServerReply::answer("0")}, true, {"/r0005.asp"}, SubmitOutcome::Closes, 0},
    };
    // The host is not cleared between the cases, so its resets add up: 1, 2, 2 and 3 after the
    // four turns.
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own gives each case an empty request list. The settings are pointed at
        // its port in each turn, because it goes away when the turn ends.
        testing::LocalHttpServer own;
        net.settings.scoreServer = {"127.0.0.1", own.port()};
        own.setReplies(c.replies);
        input.tamperFlag = c.tampered;
        EXPECT_EQ(registration.submit(input), c.outcome);
        auto requests = own.requests();
        std::vector<std::string> targets;
        for (const auto& request : requests) targets.push_back(request.target);
        EXPECT_EQ(targets, c.targets);
        // Closes can stand for "accepted" here because none of these answers carries a version
        // code, which could also close the dialog.
        if (c.outcome == SubmitOutcome::Closes) ++accepted;
        EXPECT_EQ(host.resets, accepted);
        // In the "server error" case the replay is answered with a 9, yet the result stays 1 from
        // the report.
        EXPECT_EQ(report.result, c.result);
        // The last two cases send no replay. Leaving here also keeps requests[1] below within the
        // list.
        if (requests.size() < 2) continue;
        auto fields = testing::formFields(requests[1].body);
        // The replay form repeats login, password and points in the scrambled form and adds the
        // replay as "fr". The count is asserted first because the fields are then read by index.
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[0].first, "f1");
        EXPECT_EQ(testing::unscramble(fields[0].second, kScrambleKey), "a b&c@x.se");
        EXPECT_EQ(fields[1].first, "f3");
        EXPECT_EQ(testing::unscramble(fields[1].second, kScrambleKey), "hemligt1");
        EXPECT_EQ(fields[2].first, "f4");
        EXPECT_EQ(testing::unscramble(fields[2].second, kScrambleKey), "120");
        EXPECT_EQ(fields[3].first, "fr");
        EXPECT_EQ(testing::unscramble(fields[3].second, kScrambleKey), std::string("QCR\0\xFF", 5));
        EXPECT_EQ(requests[1].header("content-type"), "application/x-www-form-urlencoded");
    }
    // Three of the four cases are accepted, the tampered one included, and each opens the personal
    // page once.
    EXPECT_EQ(urls.shownPages(),
              (std::vector<std::string>{personalPage(), personalPage(), personalPage()}));
}

// With an empty replay there is nothing to follow the report, so acceptance must not trigger a
// second request.
TEST_F(ScoreRegistrationTest, AnAcceptedScoreWithoutAReplaySendsTheReportAlone) {
    server.setReply(ServerReply::answer("0"));
    EXPECT_EQ(registration.submit(input), SubmitOutcome::Closes);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/r0005.asp");
}

// A transport whose started requests end only when the test says so.
class HeldTransport : public HttpTransport {
public:
    struct Held : PendingHttpRequest {
        State state() override { return *ended; }
        const HttpResponse& response() const override { return answer; }
        const TransportError& error() const override { return failure; }
        // Shared with the transport's list, so the test can still set the state after the
        // registration has let go of the request.
        std::shared_ptr<State> ended = std::make_shared<State>(State::Running);
        // An accepting answer with version 1, which means no update. It is filled in from the
        // start, so acting on it before the state says Answered would show up as a success.
        HttpResponse answer{200, "0\n1", false};
        TransportError failure;
    };

    bool available() override { return true; }
    // The blocking way fails on purpose, so a test with this transport gets its answer through
    // start() or not at all.
    bool request(const HttpRequest&, HttpResponse&, TransportError&) override { return false; }
    std::optional<std::string> canonicalize(std::string_view url, TransportError&) override {
        return std::string(url);
    }
    // Copies the body and keeps the state handle at the same index, so ends[i] always ends the
    // request that sent bodies[i].
    std::unique_ptr<PendingHttpRequest> start(const HttpRequest& request) override {
        bodies.emplace_back(request.body);
        auto held = std::make_unique<Held>();
        ends.push_back(held->ended);
        return held;
    }

    std::vector<std::string> bodies;
    std::vector<std::shared_ptr<PendingHttpRequest::State>> ends;
};

TEST_F(ScoreRegistrationTest, AReportOnItsWayIsCancelledWithoutActingOnAnyAnswer) {
    HeldTransport held;
    net.transport = &held;
    ASSERT_EQ(registration.start(input), SubmitOutcome::Sending);
    // The clock-call count is taken in slices first, then the request goes.
    for (int i = 0; i < 10000 && held.bodies.empty(); ++i) {
        // Until the count is complete no body has been sent, yet poll() already says Sending: the
        // caller sees one continuous wait.
        ASSERT_EQ(registration.poll(), SubmitOutcome::Sending);
    }
    ASSERT_EQ(held.bodies.size(), 1u);
    EXPECT_EQ(registration.poll(), SubmitOutcome::Sending);
    // OK again while it runs sends nothing more.
    EXPECT_EQ(registration.start(input), SubmitOutcome::Sending);
    EXPECT_EQ(held.bodies.size(), 1u);

    // Cancelling puts the caption back to Send rather than Again, since nothing has failed.
    registration.cancel();
    EXPECT_FALSE(registration.sending());
    // The server's yes coming after the cancel is nobody's answer.
    *held.ends[0] = PendingHttpRequest::State::Answered;
    // With nothing under way, poll() reports StaysOpen and does not look at the late answer.
    EXPECT_EQ(registration.poll(), SubmitOutcome::StaysOpen);
    // A single Sending entry although start() was called twice: the second call changes nothing in
    // the dialog either.
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Send}));
    EXPECT_EQ(host.resets, 0);
    EXPECT_EQ(host.confirmations, 0);
    EXPECT_EQ(host.lastLogin, std::nullopt);
    EXPECT_TRUE(urls.calls.empty());
    // A cancelled report clears the password and the score from the record just as an answered one
    // does.
    EXPECT_EQ(report.password, "");
    EXPECT_EQ(report.score, 0);

    // A new OK sends again, and its answer counts.
    host.captions.clear();
    ASSERT_EQ(registration.start(input), SubmitOutcome::Sending);
    // The cancelled body is still in the list, so the new request is the second one and is ended
    // through ends[1].
    for (int i = 0; i < 10000 && held.bodies.size() < 2; ++i) registration.poll();
    ASSERT_EQ(held.bodies.size(), 2u);
    *held.ends[1] = PendingHttpRequest::State::Answered;
    EXPECT_EQ(registration.poll(), SubmitOutcome::Closes);
    // One reset in total, which comes from the second report alone.
    EXPECT_EQ(host.resets, 1);
    EXPECT_EQ(host.lastLogin, "a b&c@x.se");
    EXPECT_EQ(urls.shownPages(), std::vector<std::string>{personalPage()});
}

TEST_F(ScoreRegistrationTest, AFailedStartedRequestOffersTheRetryAndNeverSuccess) {
    HeldTransport held;
    net.transport = &held;
    ASSERT_EQ(registration.start(input), SubmitOutcome::Sending);
    for (int i = 0; i < 10000 && held.bodies.empty(); ++i) registration.poll();
    ASSERT_EQ(held.bodies.size(), 1u);
    *held.ends[0] = PendingHttpRequest::State::Failed;
    // The held request still carries its accepting answer, so a success here would mean that
    // response() was used in spite of the Failed state.
    EXPECT_EQ(registration.poll(), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_EQ(report.result, kResultTransportBase);
    EXPECT_EQ(host.resets, 0);
    EXPECT_EQ(host.lastLogin, std::nullopt);
}

// Declining the confirmation does not undo the registration: the scores are reset and the login is
// stored, and just the page is left out.
TEST_F(ScoreRegistrationTest, CancelledConfirmationOpensNoPersonalPage) {
    host.answerOk = false;
    server.setReply(ServerReply::answer("0"));
    EXPECT_EQ(registration.submit(input), SubmitOutcome::Closes);
    EXPECT_EQ(host.resets, 1);
    EXPECT_EQ(host.lastLogin, "a b&c@x.se");
    EXPECT_TRUE(urls.calls.empty());
}

TEST_F(ScoreRegistrationTest, EmptyFieldIsIgnored) {
    // One field is empty in each turn. Such a submission ends before the caption changes or a
    // request is made.
    for (auto [user, password] : {std::pair{"", "pw"}, std::pair{"u@x.se", ""}}) {
        input.userName = user;
        input.password = password;
        EXPECT_EQ(registration.submit(input), SubmitOutcome::Ignored);
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(host.captions.empty());
    EXPECT_EQ(report.userName, "u@x.se");  // the fields still go into the record
}

// 70 characters are cut to 64 for the login and 20 to 16 for the password. The cut password is
// read from the request, because the record has already dropped it.
TEST_F(ScoreRegistrationTest, FieldsAreCutToTheDialogLimits) {
    std::string user(70, 'u');
    std::string password(20, 'p');
    input.userName = user;
    input.password = password;
    server.setReply(ServerReply::answer("5"));
    registration.submit(input);
    EXPECT_EQ(report.userName, user.substr(0, 64));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::optional<std::string> sentPassword;
    for (auto& [name, value] : testing::formFields(requests.back().body)) {
        if (name == "f3") sentPassword = testing::unscramble(value, kScrambleKey);
    }
    EXPECT_EQ(sentPassword, password.substr(0, 16));
}

TEST_F(ScoreRegistrationTest, RecordForgetsThePasswordOnceDone) {
    // Covers a wrong password, an unlisted code and an accepted score. The accepted one comes last
    // so that the page check after the loop sees its address.
    for (const char* answer : {"3", "5", "0"}) {
        server.setReply(ServerReply::answer(answer));
        registration.submit(input);
        EXPECT_EQ(report.password, "") << answer;
    }
    // The personal page's address still contains the password, so clearing the record must not
    // take it away from the address.
    ASSERT_EQ(urls.shownPages().back(), personalPage());
}

TEST_F(ScoreRegistrationTest, FailedRequestsOfferTheRetry) {
    aimAtUnusedPort();
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_EQ(host.resets, 0);
    EXPECT_TRUE(urls.calls.empty());

    // Restores the port that was pointed at nobody. The server now stays silent, so the 300 ms
    // limit ends the request instead of a refused connection.
    net.settings.scoreServer.port = server.port();
    net.settings.requestTimeoutMs = 300;
    server.setReply(ServerReply::silent());
    // Without this the captions of the first attempt would still be in the list compared below.
    host.captions.clear();
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_EQ(host.resets, 0);
}

// Having no transport also offers the retry, but unlike a failed request it opens a help page.
TEST_F(ScoreRegistrationTest, NoTransportOpensTheHelpPage) {
    net.transport = nullptr;
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{"http://portal.test/dll/"});
}

TEST_F(ScoreRegistrationTest, MissingHttpLibraryOpensTheHelpPageAtOnce) {
    // The transport object exists here, but its library cannot be loaded, so the failure has to be
    // found by asking it and not by a null check.
    CurlHttpTransport missing("libquenby-no-such-http-library.so.4");
    net.transport = &missing;
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_EQ(report.result, kResultNoTransport);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{"http://portal.test/dll/"});
    // The clock was not read, so availability is checked before the clock-call count, which would
    // otherwise keep the user waiting for nothing.
    EXPECT_EQ(calendar.reads(), 0u);
    EXPECT_EQ(host.resets, 0);
}

// Refused settings behave like a failed request: retry offered, no help page, since a missing
// library is not the cause.
TEST_F(ScoreRegistrationTest, InvalidServerSettingOffersTheRetryAndSendsNothing) {
    net.settings.scoreServerUsable = false;
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_EQ(host.captions, (std::vector<OkCaption>{C::Sending, C::Again}));
    EXPECT_TRUE(urls.calls.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(host.resets, 0);
}

TEST_F(ScoreRegistrationTest, NoAnswerNeverActsOnAnEarlierUpdateCode) {
    server.setReply(ServerReply::answer("5\n4"));
    registration.submit(input);
    // Makes sure that the first answer really left a version code of 4 in the record, as the rest
    // of the test depends on it.
    ASSERT_EQ(report.versionCode, 4);
    urls.calls.clear();
    // This answer brings no numbers at all. If the old 4 were still acted on, the version page
    // would open and the dialog would close.
    server.setReply(ServerReply::answer("<html>busy</html>"));
    EXPECT_EQ(registration.submit(input), SubmitOutcome::StaysOpen);
    EXPECT_TRUE(urls.calls.empty());
    EXPECT_EQ(host.resets, 0);
}

TEST_F(ScoreRegistrationTest, TamperSeenAtEitherMomentNegatesTheScore) {
    struct Case {
        bool atBest;
        bool now;
        std::string sent;
    };
    // Both flags together still give -120: either one makes the score negative, and the second
    // does not turn it back to 120.
    const Case cases[] = {
        {false, false, "120"}, {true, false, "-120"}, {false, true, "-120"}, {true, true, "-120"}};
    server.setReply(ServerReply::answer("5"));
    for (const Case& c : cases) {
        input.bestScoreTamperFlag = c.atBest;
        input.tamperFlag = c.now;
        registration.submit(input);
        // The server keeps the requests of all turns, so the latest one is at the back.
        auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        std::string f4;
        for (auto& [name, value] : testing::formFields(requests.back().body)) {
            if (name == "f4") f4 = value;
        }
        EXPECT_EQ(testing::unscramble(f4, kScrambleKey), c.sent);
        EXPECT_EQ(report.score, 0);
    }
}

TEST_F(ScoreRegistrationTest, PasswordStaysOutOfTheRegistry) {
    server.setReply(ServerReply::answer("0"));
    registration.submit(input);
    const MemoryRegistry::Values* values = registry.values(ComputerId::kKeyPath);
    // If nothing had been written under this key, the loop below would pass without checking
    // anything.
    ASSERT_NE(values, nullptr);
    for (const auto& [name, value] : *values) {
        // Turns the value's bytes into a string whatever its registry type, so the password would
        // also be found inside binary data.
        std::string data(value.data.begin(), value.data.end());
        EXPECT_EQ(data.find("hemligt1"), std::string::npos) << name;
    }
    EXPECT_EQ(report.message.find("hemligt1"), std::string::npos);
}

// The button leads to the same address that result code 2 opens.
TEST_F(ScoreRegistrationTest, NewUserButtonOpensTheAccountPage) {
    registration.openNewUserPage();
    EXPECT_EQ(urls.openedUrls(), std::vector<std::string>{kNewUser});
}

}  // namespace
}  // namespace quenby
