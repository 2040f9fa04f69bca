#pragma once

#include <QString>
#include <functional>

#include "net/net_context.h"
#include "net/score_report.h"
#include "net/web_links.h"

namespace quenby {

class GuardedCounter;
class Settings;

// A yes/no (or OK/Cancel) question to the player: text, title; true for yes.
using DialogQuestion = std::function<bool(const QString& text, const QString& title)>;

// The program's online services: the score record, the web links and the
// network context they run on. A page that no browser can show brings up
// the box "Unable to open web browser window".
class OnlineServices {
public:
    explicit OnlineServices(NetContext& net, ScoreReport& report = scoreReport());
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    // Start-up: the identity, a cleared record that holds the best score's
    // two stored copies, the last login as the record's user name.
    void prepare(Settings& settings, GuardedCounter& bestScore);

    NetContext& net() { return net_; }
    ScoreReport& report() { return report_; }
    WebLinks& links() { return links_; }

private:
    NetContext& net_;
    ScoreReport& report_;
    WebLinks links_;
};

// The program's services, on the system context with the libcurl transport.
OnlineServices& onlineServices();

// The browser error: a box without owner, title "error", OK.
void showBrowserError();

}  // namespace quenby
