// Score registration with the page's fetch transport, run in the browser
// against a score server the test names (QUENBY_SCORE_SERVER in the page's
// address). The test reads the outcome as JSON.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "engine/guarded_counter.h"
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

class RecordingHost : public RegistrationHost {
public:
    void setOkCaption(OkCaption caption) override {
        captions.push_back(caption == OkCaption::Sending ? "sending"
                           : caption == OkCaption::Again ? "again"
                                                         : "ok");
    }
    void resetScores() override { ++resets; }
    bool confirmAccepted() override { return true; }
    void storeLastLogin(std::string_view userName) override { lastLogin = userName; }

    std::vector<std::string> captions;
    int resets = 0;
    std::string lastLogin;
};

std::string list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + jsonText(texts[i]);
    return out + "]";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* check_registration(int points) {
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
    const SubmitOutcome outcome = registration.submit(input);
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
