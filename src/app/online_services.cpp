/*
 * Ties the network context, the score record and the web links into one instance for the process.
 * onlineServices() gives the system context its libcurl transport, then prepare() fills the record
 * at start-up with the best score's copies and the last login. The context and the record are held
 * by reference, so both must outlive the instance.
 */
#include "app/online_services.h"


#include "app/settings.h"
#include "engine/guarded_counter.h"
#include "platform/curl/curl_http_transport.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {

namespace {

NetContext& withCurlTransport(NetContext& net) {
    net.transport = &curlHttpTransport();
    return net;
}

}  // namespace

OnlineServices::OnlineServices(NetContext& net, ScoreReport& report)
    : net_(net), report_(report), links_(net) {
    links_.setBrowserFailureHandler([this] { showBrowserError(translator_); });
}

void OnlineServices::prepare(Settings& settings, GuardedCounter& bestScore) {
    net_.computerId.ensure(net_.registry, net_.guids);
    // Clearing the record must not clear a counter that already lives in
    // it (a second start-up in one process): its copies would then disagree
    // and every later read would raise tamperFlag.
    const std::int32_t plain = *bestScore.plainLocation();
    const std::int32_t masked = *bestScore.maskedLocation();
    report_.prepare();
    report_.bestScorePlain = plain;
    report_.bestScoreMasked = masked;
    // The record's two fields are filled before the counter is pointed at them, so it finds a
    // matching pair there.
    bestScore.relocate(&report_.bestScorePlain, &report_.bestScoreMasked);
    if (auto login = settings.readString("lastLogin")) {
        // A longer login is cut to kMaxUserName; with none stored, the name stays as
        // report_.prepare() left it.
        report_.userName = std::string(login->substr(0, ScoreReport::kMaxUserName));
    }
}

OnlineServices& onlineServices() {
    // Built on the first call; the argument is evaluated first, so the transport is set before the
    // constructor runs.
    static OnlineServices instance(withCurlTransport(systemNetContext()));
    return instance;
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
