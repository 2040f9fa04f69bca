#include "app/online_services.h"

#include <QMessageBox>

#include "app/settings.h"
#include "engine/guarded_counter.h"
#include "platform/curl/curl_http_transport.h"

namespace quenby {

namespace {

NetContext& withCurlTransport(NetContext& net) {
    net.transport = &curlHttpTransport();
    return net;
}

}  // namespace

OnlineServices::OnlineServices(NetContext& net, ScoreReport& report)
    : net_(net), report_(report), links_(net) {
    links_.setBrowserFailureHandler(showBrowserError);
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
    bestScore.relocate(&report_.bestScorePlain, &report_.bestScoreMasked);
    if (auto login = settings.readString("lastLogin")) {
        report_.userName = std::string(login->substr(0, ScoreReport::kMaxUserName));
    }
}

OnlineServices& onlineServices() {
    static OnlineServices instance(withCurlTransport(systemNetContext()));
    return instance;
}

void showBrowserError() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("error"),
                    QStringLiteral("Unable to open web browser window"), QMessageBox::Ok);
    box.exec();
}

}  // namespace quenby
