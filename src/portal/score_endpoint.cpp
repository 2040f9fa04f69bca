/*
 * Answers a game's score report: reads the body, checks the login, judges the fields, stores one
 * row and turns the outcome into a code. Unreadable reports and failed logins return before
 * anything is stored, while reports from banned players or machines are stored unranked. The final
 * code is chosen after storage, so a failed write outranks the ban and the verdict.
 */
#include "portal/score_endpoint.h"

#include "portal/accounts.h"
#include "portal/report_fields.h"
#include "portal/report_judge.h"

namespace quenby::portal {

namespace {

constexpr std::string_view kBanned = "banned";

// Copies what the report and the request supply; the password is left out. playerId, versionCode,
// verdict and ranked are for the caller to fill in. The fingerprint is computed from the report
// fields alone, not from time or address.
ReportRow rowOf(const ReportFields& f, const Request& request, std::int64_t now) {
    ReportRow row;
    row.receivedAt = now;
    row.userName = f.userName;
    row.machine = f.machine;
    row.peerAddress = request.peerAddress;
    row.score = f.score;
    row.bestGameMs = f.bestGameMs;
    row.totalPlayMs = f.totalPlayMs;
    row.clockCalls = f.clockCalls;
    row.systemText = f.systemText;
    row.exeChecksum = f.exeChecksum;
    row.exeLength = f.exeLength;
    row.fingerprint = reportFingerprint(f);
    return row;
}

}  // namespace

int loginAnswer(LoginStatus status) {
    switch (status) {
        case LoginStatus::NoSuchUser:
            return answer::kNoSuchUser;
        case LoginStatus::WrongPassword:
            return answer::kWrongPassword;
        case LoginStatus::Limited:
            return answer::kTooManyAttempts;
        case LoginStatus::Banned:
            return answer::kBanned;
        case LoginStatus::Ok:
            return answer::kAccepted;
        // Shares the ending with any value outside the enum, so an unexpected status reads as
        // server trouble, not as accepted.
        case LoginStatus::Failed:
            break;
    }
    return answer::kServerTrouble;
}

std::string ScoreAnswerText::text() const {
    return std::to_string(result) + "\n" + std::to_string(versionCode);
}

ScoreAnswerText handleScoreReport(const Request& request, PortalServices& services) {
    const PortalConfig& config = services.config;
    ScoreAnswerText reply;
    reply.versionCode = config.latestVersion;
    ReadReport read = readReportBody(request.body, config.scrambleKey);
    if (!read.fields) {
        reply.result = answer::kUnreadable;
        return reply;
    }
    const ReportFields& f = *read.fields;
    reply.versionCode = answerVersionCode(f, config);

    Login login =
        services.accounts.checkLogin(f.userName, f.password, request.peerAddress, f.machine);
    if (login.status != LoginStatus::Ok && login.status != LoginStatus::Banned) {
        reply.result = loginAnswer(login.status);
        return reply;
    }

    ReportRow row = rowOf(f, request, services.now());
    row.playerId = login.player.id;
    row.versionCode = reply.versionCode;
    Verdict verdict = judgeReport(f, config);
    // A banned machine counts even when the account's login is Ok. The ban then replaces the
    // verdict's text in the row.
    bool banned = login.status == LoginStatus::Banned || login.machineBanned;
    row.verdict = banned ? std::string(kBanned) : verdict.text();
    row.ranked = !banned && verdict.genuine();

    // A repeat is answered as the first one was, and stores nothing.
    Outcome stored = services.storage.storeReport(row);
    if (stored == Outcome::Failed) {
        reply.result = answer::kServerTrouble;
    } else if (banned) {
        reply.result = answer::kBanned;
    } else if (verdict.genuine()) {
        reply.result = answer::kAccepted;
    } else if (verdict.onlyUnknownBuild()) {
        reply.result = answer::kUnknownBuild;
    } else {
        reply.result = answer::kRejected;
    }
    return reply;
}

void addScoreRoutes(Router& router, PortalServices& services) {
    // The lambda keeps a reference, so services must outlive the router.
    router.add("POST", "/r0005.asp", [&services](const Request& request) {
        Response response;
        // This variable has the name of the namespace answer. Before :: only namespaces and types
        // are looked up, so answer::kServerTrouble below still finds the constant.
        ScoreAnswerText answer = handleScoreReport(request, services);
        // The game takes any status but 2xx as a failed request and offers
        // its retry; a load balancer sees the trouble too.
        if (answer.result == answer::kServerTrouble) response.status = 503;
        response.body = answer.text();
        return response;
    });
}

}  // namespace quenby::portal
