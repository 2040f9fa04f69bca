// Score registration with the page's fetch transport, started and polled as
// the page does, run in the browser
// against a score server the test names (QUENBY_SCORE_SERVER in the page's
// address), and replays played by the game's WebAssembly build. The test
// reads the outcomes as JSON.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "engine/guarded_counter.h"
#include "game/replay_file.h"
#include "harness/replay_check.h"
#include "net/computer_id.h"
#include "net/net_context.h"
#include "net/score_registration.h"
#include "platform/guid.h"
#include "platform/system_info.h"
#include "testing/recording_url_opener.h"
#include "web/web_services.h"
#include "web/web_text.h"

namespace {

using namespace quenby;

// Takes the place of the dialog during registration and notes what it is told, so the calls can be
// reported in order afterwards.
class RecordingHost : public RegistrationHost {
public:
    // Any caption other than the two named ones is noted as "ok".
    void setOkCaption(OkCaption caption) override {
        captions.push_back(caption == OkCaption::Sending ? "sending"
                           : caption == OkCaption::Again ? "again"
                                                         : "ok");
    }
    void resetScores() override { ++resets; }
    // Answers at once, so the run does not wait for a person.
    bool confirmAccepted() override { return true; }
    void storeLastLogin(std::string_view userName) override { lastLogin = userName; }

    std::vector<std::string> captions;
    int resets = 0;
    std::string lastLogin;
};

// Builds a JSON array; the comma goes before each text but the first, and no texts give "[]".
std::string list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + jsonText(texts[i]);
    return out + "]";
}

// The bytes of two hex digits each; what is left over is dropped.
std::vector<std::uint8_t> hexBytes(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

// Registers points as the best score, with the replay given in hex as the
// game that reached it (none when empty).
extern "C" EMSCRIPTEN_KEEPALIVE const char* check_registration(int points, const char* replayHex) {
    static std::string result;
    LocalStorageRegistry registry;
    RecordingUrlOpener urls;
    FetchHttpTransport transport;
    NetContext net{NetSettings::fromEnvironment(),
                   registry,
                   systemGuidGenerator(),
                   computerId(),
                   webSystemInfo(),
                   systemCalendarClock(),
                   urls,
                   &transport};
    WebLinks links(net);
    // The record as the program keeps it: the best score's guarded counter
    // lives in it, so the report carries its two stored words.
    ScoreReport report;
    Settings settings(registry);
    GuardedCounter best;
    best.set(kCounterBias + points);
    prepareScoreRecord(net, report, settings, best);
    RecordingHost host;
    ScoreRegistration registration(report, net, links, host);
    RegistrationInput input;
    input.userName = "anna@example.se";
    input.password = "hemligt";
    input.bestScorePoints = points;
    input.bestScorePlayTime = 65000;
    input.totalPlayTime = 3600000;
    input.replay = hexBytes(replayHex ? replayHex : "");
    // As the page sends it: started, then carried on while the browser
    // goes on.
    SubmitOutcome outcome = registration.start(input);
    while (outcome == SubmitOutcome::Sending) {
        emscripten_sleep(5);
        outcome = registration.poll();
    }
    result =
        std::string("{\"outcome\":\"") +
        (outcome == SubmitOutcome::Closes      ? "closes"
         : outcome == SubmitOutcome::StaysOpen ? "staysOpen"
                                               : "ignored") +
        "\",\"captions\":" + list(host.captions) + ",\"resets\":" + std::to_string(host.resets) +
        ",\"lastLogin\":" + jsonText(host.lastLogin) + ",\"pages\":" + list(urls.openedUrls()) +
        ",\"result\":" + std::to_string(report.result) + "}";
    return result.c_str();
}

// Plays a replay headless as the native runner does; where it ended, as
// JSON: the score, the ticks, game over and the last picture's hash (as 16
// hexadecimal digits, since JavaScript's numbers hold 53 bits), or the
// reader's refusal.
extern "C" EMSCRIPTEN_KEEPALIVE const char* check_replay(const std::uint8_t* bytes, int size) {
    static std::string result;
    ReplayRead read = readReplay({bytes, std::size_t(size < 0 ? 0 : size)});
    if (!read.replay) {
        result = std::string("{\"refused\":") + jsonText(replayRefusalText(read.refusal)) + "}";
        return result.c_str();
    }
    ReplayOutcome outcome = playReplayHeadless(*read.replay);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(outcome.frameHash));
    result = "{\"score\":" + std::to_string(outcome.score) +
             ",\"ticks\":" + std::to_string(outcome.ticks) +
             ",\"gameOver\":" + (outcome.gameOver ? "true" : "false") + ",\"hash\":\"" + hash +
             "\",\"matches\":" + (outcome.matches(*read.replay) ? "true" : "false") + "}";
    return result.c_str();
}
