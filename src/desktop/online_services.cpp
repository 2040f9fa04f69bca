/*
 * Ties the web links to the event loop and to the browser error box. When the links report a
 * pending page, a PagePoller is made on first use and its timer polls them until they are idle.
 * finish() removes the pages and drops the poller.
 */
#include "desktop/online_services.h"

#include <QTimer>
#include <cstdio>

#include "app/app_state.h"
#include "engine/guarded_counter.h"
#include "platform/curl/curl_http_transport.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

namespace {

constexpr int kPollIntervalMs = 50;

}  // namespace

// Polls the web links while they have a page pending.
class PagePoller {
public:
    explicit PagePoller(WebLinks& links) : links_(links) {
        // The timer is a member, so this connection ends with the poller and the captured pointer
        // cannot outlive it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            links_.poll();
            if (links_.idle()) timer_.stop();
        });
    }
    void start() {
        // A running timer is left alone, since starting it again would put off the next poll.
        if (!timer_.isActive()) timer_.start(kPollIntervalMs);
    }

private:
    WebLinks& links_;
    QTimer timer_;
};

OnlineServices::OnlineServices(NetContext& net) : net_(net), links_(net) {
    links_.setBrowserFailureHandler([this] { showBrowserError(translator_); });
    links_.setPendingHandler([this] {
        if (!poller_) poller_ = std::make_unique<PagePoller>(links_);
        poller_->start();
    });
}

// Defined here because the unique_ptr needs the complete PagePoller to delete it. poller_ is
// declared after links_, so it goes before the links it refers to.
OnlineServices::~OnlineServices() = default;

void OnlineServices::finish() {
    links_.removePages();
    poller_.reset();
}

void OnlineServices::prepare(Settings& settings, GuardedCounter& bestScore) {
    for (const std::string& problem : net_.settings.problems) {
        std::fprintf(stderr, "quenby: %s\n", problem.c_str());
    }
    prepareScoreRecord(net_, report_, settings, bestScore);
}

NetContext curlNetContext() {
    return systemNetContext(&curlHttpTransport());
}

void showBrowserError(const Translator* translator) {
    QString title = QStringLiteral("error");
    QString text = QStringLiteral("Unable to open web browser window");
    if (translator) {
        title = fromWindows1252(translator->translate("[browser_error_head]"));
        text = fromWindows1252(translator->translate("[browser_error_body]"));
    }
    runMessageBox(nullptr, title, text, QMessageBox::Ok, translator);
}

}  // namespace quenby
