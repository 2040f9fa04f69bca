#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "net/net_context.h"
#include "net/score_report.h"
#include "net/web_links.h"

namespace quenby {

class GuardedCounter;
class Settings;
class Translator;
class PagePoller;

// The program's online services: the score record, the web links and the
// network context (the caller's) they run on. A page that no browser can show brings up
// the browser error box, in the language of the translator it was given.
// While a page's opener runs, a timer of the event loop (which also runs in
// modal dialogs) learns how it ended, so the window never waits for it.
class OnlineServices {
public:
    explicit OnlineServices(NetContext& net);
    ~OnlineServices();
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    // Start-up: says on standard error which settings are invalid; the
    // identity, a cleared record that holds the best score's two stored
    // copies, the last login as the record's user name.
    void prepare(Settings& settings, GuardedCounter& bestScore);
    // The program ends: the forwarding pages go, the timer stops.
    void finish();

    NetContext& net() { return net_; }
    ScoreReport& report() { return report_; }
    WebLinks& links() { return links_; }
    // The texts of the browser error box; without one it is in English.
    void setTranslator(const Translator* translator) { translator_ = translator; }

private:
    NetContext& net_;
    ScoreReport report_;
    WebLinks links_;
    const Translator* translator_ = nullptr;
    std::unique_ptr<PagePoller> poller_;
};

// A context on the system's parts with the libcurl transport.
NetContext curlNetContext();

// The browser error: a box without owner with OK, titled "error" and
// saying "Unable to open web browser window", or the translator's texts of
// "[browser_error_head]" and "[browser_error_body]".
void showBrowserError(const Translator* translator);

}  // namespace quenby
