/*
 * Answers the requests for the portal's pages. addPageRoutes binds the paths to the handlers of
 * one Pages object, which the routes share. A GET goes straight to its handler, a POST first
 * through checkedForm. A handler that shows a page calls choose for the language and form token,
 * does its work through the services, builds the text with the functions of pages.h and sends it
 * through html, which adds the headers and the cookies that choose asked for. Counters in storage
 * limit the mails, and the session cookie tells which player is signed in.
 */
#include "portal/pages_routes.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "net/web_links.h"
#include "portal/accounts.h"
#include "portal/leaderboard.h"
#include "portal/mail_texts.h"
#include "portal/pages.h"
#include "portal/pages_html.h"
#include "portal/pages_leaderboard.h"
#include "portal/pages_session.h"
#include "portal/send_game.h"

namespace quenby::portal {

namespace {

constexpr std::size_t kLeaderboardLines = 100;
constexpr int kHistoryLines = 50;
constexpr std::int64_t kHourSeconds = 3600;
constexpr std::int64_t kDaySeconds = 86400;
// Mails a peer address may cause in an hour through the account, reminder
// and send-the-game forms, and reminders one address may get in an hour.
constexpr std::int64_t kMailsPerPeerHour = 20;
constexpr std::int64_t kRemindersPerAddressHour = 3;

// The language of a request and, when the request made a choice, the
// cookie that keeps it.
struct Chosen {
    Language language = Language::Swedish;
    std::optional<std::string> cookie;
    // The browser's form token, or a new one to set.
    std::string formToken;
    // When set, html must send the token as a cookie too; otherwise the page's forms would carry a
    // token the browser cannot match, and posting them would be refused.
    bool newFormToken = false;
};

// The page's own address for the language link: its path and query
// without "lang", encoded again.
std::string selfPath(const Request& request) {
    // Turns "/leaderboard?lang=en&period=current" into "/leaderboard?period=current". The
    // separator changes only after a parameter was written, so a query of nothing but "lang"
    // leaves no "?" behind. Dropping "lang" matters because otherLanguageHref adds its own.
    std::string path = request.path;
    char separator = '?';
    for (const auto& [name, value] : request.query) {
        if (name == "lang") continue;
        path += separator;
        path += percentEncode(name) + "=" + percentEncode(value);
        separator = '&';
    }
    return path;
}

// Status 303 makes the browser fetch the new address with GET, also after a POST, so reloading the
// page it lands on does not send the form again.
Response seeOther(std::string location) {
    Response response;
    response.status = 303;
    response.headers = {{"Location", std::move(location)},
                        {"Cache-Control", "no-store"},
                        {"Referrer-Policy", "no-referrer"}};
    return response;
}

// A missing field and an empty one both give "". The result is a copy, so it stays valid when the
// form is a temporary, as in Pages::reminder.
std::string formValue(const NameValues& form, std::string_view name) {
    return std::string(findValue(form, name).value_or(""));
}

std::string queryText(const Request& request, std::string_view name) {
    return std::string(request.queryValue(name).value_or(""));
}

// The pages print the limits from the constants of Accounts and not the defaults of
// PasswordLimits, which could drift apart from them.
PasswordLimits passwordLimits() {
    return {int(Accounts::kMinPassword), int(Accounts::kMaxPassword)};
}

// Ranked is tested first and wins. A report that is not ranked counts as rejected only once it is
// decided; until then it is shown as under review.
ScoreStatus statusOf(const StoredReport& report) {
    if (report.row.ranked) return ScoreStatus::Ranked;
    return report.decided ? ScoreStatus::Rejected : ScoreStatus::Review;
}

// The day counters of send-the-game, kept in storage.
class StoredDailyLimits : public DailyLimits {
public:
    explicit StoredDailyLimits(Storage& storage) : storage_(storage) {}
    // The day is a day number and is turned into the second it starts: day 2 gives 172800. With a
    // limit of 3, a count of 3 still passes and 4 does not. When storage gives no count, the
    // answer is no, so a failure never lifts the limit.
    bool tryTake(std::string_view key, std::int64_t day, int limit) override {
        auto count = storage_.hit(std::string(key), day * kDaySeconds);
        return count && *count <= limit;
    }

private:
    Storage& storage_;
};

// The handlers and what they share.
class Pages {
public:
    // Owns the mailer but only refers to the services, which must outlive this object and
    // therefore the routes that hold it.
    Pages(PortalServices& services, std::unique_ptr<Mailer> mailer)
        : services_(services), mailer_(std::move(mailer)) {}

    Response leaderboard(const Request& request);
    Response personalLogin(const Request& request);
    Response personalForm(const Request& request);
    Response personal(const Request& request);
    Response signOut(const Request& request);
    Response version(const Request& request);
    Response help(const Request& request);
    Response notFound(const Request& request);
    Response redirect(const Request& request);
    Response accountForm(const Request& request);
    Response newAccount(const Request& request);
    Response confirm(const Request& request);
    Response reminderForm(const Request& request);
    Response reminder(const Request& request);
    Response resetForm(const Request& request);
    Response reset(const Request& request);
    Response sendGameForm(const Request& request);
    Response sendGameNow(const Request& request);
    // A POST of the pages' forms is answered only with the form token of
    // the browser that showed the form; else a 403 page and nothing done.
    Response checkedForm(const Request& request, Response (Pages::*handler)(const Request&));

private:
    Chosen choose(const Request& request) const;
    PageContext context(const Chosen& chosen, std::string path) const {
        return {chosen.language, std::move(path), chosen.formToken};
    }

    Response html(int status, std::string body, const Chosen& chosen) const;
    Response signIn(const Request& request, std::string_view address, std::string_view password,
                    bool consent);
    std::optional<std::int64_t> sessionPlayer(const Request& request);
    bool withinHour(const std::string& key, std::int64_t limit);
    // Judged by the configured public address, not by the connection of the request. The answer
    // selects the name of the form cookie as well as how cookies are made, so setting and reading
    // must both go by it.
    bool secure() const { return services_.config.publicUrl.starts_with("https://"); }
    // Links for mails are built from the configured address and nothing of the request, so a
    // client cannot steer where they point. The token is appended without encoding, so it must
    // consist of characters that may stand in a query.
    std::string publicLink(std::string_view path, std::string_view token) const {
        return services_.config.publicUrl + std::string(path) + std::string(token);
    }
    std::string downloadUrl() const;
    MailSender sender() const { return {services_.config.mailFrom, "Quenby Cruise"}; }
    void mail(const MailMessage& message);

    PortalServices& services_;
    std::unique_ptr<Mailer> mailer_;
};

// Call this once for each response: without a usable form cookie every call makes a new random
// token, and the page and the cookie set with it must hold the same one.
Chosen Pages::choose(const Request& request) const {
    std::string choice(request.queryValue("lang").value_or(""));
    Chosen chosen;
    // Only a valid choice in the query is stored in a cookie. With any other value, such as "de",
    // or none, the choice kept in the cookie from an earlier request is used, and the
    // Accept-Language header is handed over along with it.
    if (choice == "sv" || choice == "en") {
        chosen.cookie = languageCookie(choice, secure());
    } else {
        choice = cookieValue(request.header("Cookie"), kLanguageCookie).value_or("");
    }
    chosen.language = chooseLanguage(request.header("Accept-Language"), choice);
    auto token = cookieValue(request.header("Cookie"), secure() ? kSecureFormCookie : kFormCookie);
    // A cookie whose value does not have the form of a token is treated as missing and replaced.
    if (token && isSessionToken(*token)) {
        chosen.formToken = *token;
    } else {
        chosen.formToken = Accounts::randomToken();
        chosen.newFormToken = true;
    }
    return chosen;
}

Response Pages::checkedForm(const Request& request, Response (Pages::*handler)(const Request&)) {
    // Parsed here for the token only; the handler gets the request and parses the form again for
    // its own fields.
    NameValues form = request.form();
    if (formTokenMatches(request.header("Cookie"), formValue(form, kFormTokenField), secure())) {
        return (this->*handler)(request);
    }
    Chosen chosen = choose(request);
    // The link leads back to the form (signing out's form is on the personal page).
    std::string formPage = request.path == "/user/signout" ? "/user/" : request.path;
    return html(403, forbiddenFormPage(context(chosen, formPage)), chosen);
}

Response Pages::html(int status, std::string body, const Chosen& chosen) const {
    Response response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = std::move(body);
    // The policy forbids everything but inline styles, which the frame's style sheet needs, and
    // lets forms post to the portal alone. With no-referrer, a token in an address such as
    // "/account/reset?token=..." is not passed on when a link is followed. The pages carry form
    // tokens and personal data, hence no-store.
    response.headers = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
         "frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    // Each cookie gets a header of its own, as one Set-Cookie header holds one cookie; a first
    // visit with "lang" in the query sends both.
    if (chosen.cookie) response.headers.emplace_back("Set-Cookie", *chosen.cookie);
    if (chosen.newFormToken) {
        response.headers.emplace_back("Set-Cookie", formCookie(chosen.formToken, secure()));
    }
    return response;
}

// Gives no player when the cookie is missing, when its value does not look like a token, or when
// Accounts finds none for it. The form is tested first, so arbitrary cookie text does not reach
// Accounts.
std::optional<std::int64_t> Pages::sessionPlayer(const Request& request) {
    auto token = cookieValue(request.header("Cookie"), kSessionCookie);
    if (!token || !isSessionToken(*token)) return std::nullopt;
    return services_.accounts.sessionPlayer(*token);
}

// Each call is itself counted, so a handler must ask once for each action and key. Without a count
// from storage the answer is no.
bool Pages::withinHour(const std::string& key, std::int64_t limit) {
    std::int64_t now = services_.now();
    // The window is the clock hour and not the last sixty minutes: at second 7300 the count
    // belongs to the hour that started at 7300 - 100 = 7200.
    auto count = services_.storage.hit(key, now - now % kHourSeconds);
    return count && *count <= limit;
}

// Without a configured address the link leads to the portal's front page.
std::string Pages::downloadUrl() const {
    if (!services_.config.downloadUrl.empty()) return services_.config.downloadUrl;
    return services_.config.publicUrl + "/";
}

void Pages::mail(const MailMessage& message) {
    // The page says the same whether the relay took the mail or not (it
    // must not tell whether an address has an account); the server's log
    // has the failure.
    std::string error;
    if (!mailer_->send(message, error)) {
        std::fprintf(stderr, "quenby_portal: mail not sent: %s\n", error.c_str());
    }
}

Response Pages::leaderboard(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, selfPath(request));
    LeaderboardView view;
    // Anything but "current" means the all-time list, also a missing parameter, which is how "/"
    // comes to show that list.
    view.allTime = request.queryValue("period").value_or("all") != "current";
    TimeRange range{0, kAllTimeEnd};
    if (!view.allTime) {
        const Period* period = services_.config.periodAt(services_.now());
        // That no period runs is not an error: the view goes out without a period name, and
        // leaderboardPage turns that into its notice.
        if (period == nullptr) return html(200, leaderboardPage(page, view), chosen);
        view.periodName = period->name;
        range = {period->start, period->end};
    }
    view.provedOnly = request.queryValue("proved").value_or("") == "1";
    auto entries = topEntries(services_, range, kLeaderboardLines, view.provedOnly);
    if (!entries) return html(503, errorPage(page), chosen);
    // Reading is open to everyone, so the session serves only to mark the reader's own line.
    // Without one, no line is marked.
    std::optional<std::int64_t> own = sessionPlayer(request);
    for (BoardEntry& entry : *entries) {
        // The name is moved out of the entry, which is not used again, and is taken over without
        // any masking here.
        view.lines.push_back({entry.rank, std::move(entry.name), entry.score, entry.proved,
                              entry.reachedAt, own && *own == entry.playerId});
    }
    return html(200, leaderboardPage(page, view), chosen);
}

// Shared by the login in an address and the one by form. Success ends in a redirect with the
// session cookie; all other ways out show a page.
Response Pages::signIn(const Request& request, std::string_view address, std::string_view password,
                       bool consent) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/user/");
    // With either part missing nobody has tried to sign in yet, so the form appears without a
    // problem and checkLogin is not called.
    if (address.empty() || password.empty()) {
        return html(200, signInPage(page, address, SignInProblem::None), chosen);
    }
    Login login = services_.accounts.checkLogin(address, password, request.peerAddress);
    switch (login.status) {
        case LoginStatus::Ok:
            break;
        // The three cases share one answer, so the page does not tell whether the address exists,
        // the password was wrong or the player is banned.
        case LoginStatus::NoSuchUser:
        case LoginStatus::WrongPassword:
        case LoginStatus::Banned:
            return html(403, signInPage(page, address, SignInProblem::LoginFailed), chosen);
        case LoginStatus::Limited:
            return html(429, errorPage(page), chosen);
        case LoginStatus::Failed:
            return html(503, errorPage(page), chosen);
    }
    // Comes after the password check, so only someone who knows the password learns that the
    // address is still unconfirmed.
    if (!login.player.confirmed) {
        return html(403, signInPage(page, address, SignInProblem::Unconfirmed), chosen);
    }
    // Consent can be given here but not withdrawn: without it the stored setting is left as it is.
    // The sign-in does not wait on the result.
    if (consent) services_.storage.setShowable(login.player.id, true);
    auto token = services_.accounts.startSession(login.player.id);
    if (!token) return html(503, errorPage(page), chosen);
    // The address the browser goes on to holds no password.
    Response response = seeOther("/user/");
    response.headers.emplace_back("Set-Cookie",
                                  sessionCookie(*token, Accounts::kSessionSeconds, secure()));
    // The redirect does not pass through html, so a language chosen in this request has to be
    // added here or it would be lost.
    if (chosen.cookie) response.headers.emplace_back("Set-Cookie", *chosen.cookie);
    return response;
}

// Only this way of signing in can carry the consent, as showable=1 in the query; the form always
// passes false, which changes nothing.
Response Pages::personalLogin(const Request& request) {
    return signIn(request, queryText(request, "loginname"), queryText(request, "loginpassword"),
                  request.queryValue("showable").value_or("") == "1");
}

Response Pages::personalForm(const Request& request) {
    NameValues form = request.form();
    return signIn(request, formValue(form, "loginname"), formValue(form, "loginpassword"), false);
}

Response Pages::personal(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/user/");
    auto playerId = sessionPlayer(request);
    // A reader who is not signed in gets the form at the same address with status 200, so after
    // signing in the same "/user/" shows the personal page.
    if (!playerId) return html(200, signInPage(page, "", SignInProblem::None), chosen);
    auto player = services_.storage.playerById(*playerId);
    auto reports = services_.storage.playerReports(*playerId, kHistoryLines);
    // Asks for the player's own line in the all-time list with no neighbours. No line at all means
    // that the player is not ranked, which differs from a missing answer.
    auto line = entriesAround(services_, {0, kAllTimeEnd}, *playerId, 0);
    // The player is tested twice because the answer and the player in it can each be missing. The
    // page is shown only when all three lookups succeeded, never with parts left out.
    if (!player || !*player || !reports || !line) return html(503, errorPage(page), chosen);
    PersonalView view;
    view.address = (*player)->email;
    // Best score and rank come from the same line, so the page has either both or neither.
    if (!line->empty()) {
        view.best = line->front().score;
        view.rank = line->front().rank;
    }
    for (const StoredReport& report : *reports) {
        view.history.push_back({report.row.receivedAt, report.row.score, statusOf(report)});
    }
    return html(200, personalPage(page, view), chosen);
}

// The cookie is cleared in any case, even when its token is missing or malformed; only a
// well-formed one is passed on to end the session. The empty value with a lifetime of 0 makes the
// browser drop the cookie.
Response Pages::signOut(const Request& request) {
    auto token = cookieValue(request.header("Cookie"), kSessionCookie);
    if (token && isSessionToken(*token)) services_.accounts.endSession(*token);
    Response response = seeOther("/leaderboard?period=all");
    response.headers.emplace_back("Set-Cookie", sessionCookie("", 0, secure()));
    return response;
}

Response Pages::version(const Request& request) {
    Chosen chosen = choose(request);
    std::int64_t code = services_.config.latestVersion;
    std::string asked = queryText(request, "gameid");
    // At most nine digits get through, so std::stoll can neither throw nor overflow; 999999999 is
    // the largest value. With "-1", "12a" or ten digits the page shows the configured latest
    // version instead.
    if (!asked.empty() && asked.size() < 10 &&
        asked.find_first_not_of("0123456789") == std::string::npos) {
        code = std::stoll(asked);
    }
    return html(200, versionPage(context(chosen, selfPath(request)), code, downloadUrl()), chosen);
}

Response Pages::help(const Request& request) {
    Chosen chosen = choose(request);
    // This handler also answers every address below "/dll/", so the language link is given a fixed
    // path instead of the requested one.
    return html(200, internetHelpPage(context(chosen, "/dll/")), chosen);
}

Response Pages::notFound(const Request& request) {
    Chosen chosen = choose(request);
    // The language link leads to the all-time list, since the requested address would only give
    // this page again in the other language.
    return html(404, notFoundPage(context(chosen, "/leaderboard?period=all")), chosen);
}

// The request names only a button; the target comes from the configuration or from the literal
// below, so an address in the query has no effect.
Response Pages::redirect(const Request& request) {
    std::string button = queryText(request, "button");
    const auto& targets = services_.config.redirects;
    auto found = targets.find(button);
    std::string target;
    // A configured target comes before the built-in one, also for "new_user". If it is configured
    // as empty, the built-in one is not used and the answer is the page of an unknown path.
    if (found != targets.end()) {
        target = found->second;
    } else if (button == "new_user") {
        target = "/account/new";
    }
    if (target.empty() || !isSafeHref(target)) return notFound(request);
    Response response = seeOther(target);
    // Replaces the 303 of seeOther but keeps its headers.
    response.status = 302;
    return response;
}

Response Pages::accountForm(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/account/new");
    return html(200,
                accountPage(page, queryText(request, "mail"), FormProblem::None, passwordLimits()),
                chosen);
}

// The checks run from cheap to costly: address, repeated password, length, and only then the
// hourly count. A mistyped form therefore does not use up any of the mails the peer may cause.
Response Pages::newAccount(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/account/new");
    NameValues form = request.form();
    std::string address = formValue(form, "mail");
    std::string password = formValue(form, "password");
    // Shows the form again with the address as typed, not in its normal form.
    auto problem = [&](FormProblem problem) {
        return html(400, accountPage(page, address, problem, passwordLimits()), chosen);
    };
    auto normal = Accounts::normalEmail(address);
    if (!normal || !isMailAddress(*normal)) return problem(FormProblem::BadAddress);
    if (password != formValue(form, "password2")) return problem(FormProblem::PasswordsDiffer);
    if (!Accounts::acceptablePassword(password)) return problem(FormProblem::PasswordLength);
    // The key is the same in reminder and sendGameNow, so the 20 mails an hour are shared: after
    // 12 reminders, 8 are left for the other forms.
    if (!withinHour("mail-peer:" + request.peerAddress, kMailsPerPeerHour)) {
        return html(429, errorPage(page), chosen);
    }
    NewAccount account = services_.accounts.createAccount(*normal, password, false);
    if (account.outcome == Outcome::Failed) return html(503, errorPage(page), chosen);
    // An address with an account already gets the same page and no mail, so
    // the form does not tell who plays.
    if (account.outcome == Outcome::Done && !account.confirmToken.empty()) {
        mail(confirmMail(chosen.language, sender(), *normal,
                         publicLink("/account/confirm?token=", account.confirmToken)));
    }
    return html(200, accountMailedPage(page, *normal), chosen);
}

// Opening the mailed link is enough to confirm. The token is left out of the page's own address,
// so the language link does not repeat it.
Response Pages::confirm(const Request& request) {
    Chosen chosen = choose(request);
    bool confirmed = services_.accounts.confirm(queryText(request, "token")).has_value();
    return html(confirmed ? 200 : 404,
                accountConfirmedPage(context(chosen, "/account/confirm"), confirmed), chosen);
}

Response Pages::reminderForm(const Request& request) {
    Chosen chosen = choose(request);
    return html(200, reminderPage(context(chosen, "/getpass.asp"), queryText(request, "mail")),
                chosen);
}

// Only an address that cannot be valid is answered differently, and that can be told without
// looking up any account.
Response Pages::reminder(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/getpass.asp");
    auto normal = Accounts::normalEmail(formValue(request.form(), "mail"));
    if (!normal || !isMailAddress(*normal)) {
        return html(400, reminderPage(page, formValue(request.form(), "mail")), chosen);
    }
    // Every answer is the same page, whether the address has an account,
    // was limited or not.
    bool allowed = withinHour("mail-peer:" + request.peerAddress, kMailsPerPeerHour) &&
                   withinHour("reminder:" + *normal, kRemindersPerAddressHour);
    // The peer is counted first, and once it is over its limit the count of the address is left
    // alone, so a limited client cannot go on using up the address's reminders. A fourth reminder
    // to one address within the hour sends nothing and shows the usual page.
    if (allowed) {
        if (auto token = services_.accounts.startReset(*normal)) {
            mail(resetMail(chosen.language, sender(), *normal,
                           publicLink("/account/reset?token=", *token)));
        }
    }
    return html(200, reminderMailedPage(page), chosen);
}

// The token is not checked yet but copied into the form, so a link that no longer works is noticed
// only when the new password is posted.
Response Pages::resetForm(const Request& request) {
    Chosen chosen = choose(request);
    return html(200,
                resetPage(context(chosen, "/account/reset"), queryText(request, "token"),
                          FormProblem::None, passwordLimits()),
                chosen);
}

Response Pages::reset(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/account/reset");
    NameValues form = request.form();
    std::string token = formValue(form, "token");
    std::string password = formValue(form, "password");
    auto problem = [&](FormProblem problem) {
        return html(400, resetPage(page, token, problem, passwordLimits()), chosen);
    };
    // Both checks on the password come before finishReset, so a typing mistake never reaches it
    // and the form returns with the same token.
    if (password != formValue(form, "password2")) return problem(FormProblem::PasswordsDiffer);
    if (!Accounts::acceptablePassword(password)) return problem(FormProblem::PasswordLength);
    bool changed = services_.accounts.finishReset(token, password);
    return html(changed ? 200 : 404, resetDonePage(page, changed), chosen);
}

// Reads the link's query on the GET and the hidden fields on the POST, so the names here and in
// sendGamePage must stay the same.
SendGameFields sendGameFields(const NameValues& values) {
    return {formValue(values, "computerid"), formValue(values, "gameid"), formValue(values, "from"),
            formValue(values, "to")};
}

Response Pages::sendGameForm(const Request& request) {
    Chosen chosen = choose(request);
    // Keeps the whole query, so changing the language does not lose the four fields of the
    // request.
    PageContext page = context(chosen, selfPath(request));
    SendGameFields fields = sendGameFields(request.query);
    if (!isValidSendGame(fields)) {
        return html(400, sendGameResultPage(page, SendGameOutcome::BadRequest, ""), chosen);
    }
    return html(200, sendGamePage(page, fields), chosen);
}

Response Pages::sendGameNow(const Request& request) {
    Chosen chosen = choose(request);
    PageContext page = context(chosen, "/sendgamefromgame.asp");
    SendGameFields fields = sendGameFields(request.form());
    auto banned = services_.storage.machineBanned(fields.computerId);
    // No answer from storage stops the request, since going on would let a banned machine through.
    if (!banned) return html(503, errorPage(page), chosen);
    // Stays as it is when sendGame is not called, so a banned machine gets the same answer as a
    // limited one.
    SendGameOutcome outcome = SendGameOutcome::Limited;
    // The machine and the sender are whatever the form says: the peer's own
    // hour bounds what one client can make the portal mail, however it
    // varies them.
    bool peerAllowed = !isValidSendGame(fields) ||
                       withinHour("mail-peer:" + request.peerAddress, kMailsPerPeerHour);
    // A request with invalid fields counts as allowed without touching the peer's count; sendGame
    // gets it and decides the outcome.
    if (!*banned && peerAllowed) {
        StoredDailyLimits limits(services_.storage);
        SendGameSettings settings{sender(), downloadUrl(), {}};
        outcome = sendGame(fields, chosen.language, settings, limits, *mailer_, services_.now());
    }
    // The last case, 503, stands for a mail that could not be sent.
    int status = outcome == SendGameOutcome::Sent         ? 200
                 : outcome == SendGameOutcome::BadRequest ? 400
                 : outcome == SendGameOutcome::Limited    ? 429
                                                          : 503;
    return html(status, sendGameResultPage(page, outcome, fields.recipient), chosen);
}

}  // namespace

// The services are kept by reference in the routes, so they must live as long as the router.
void addPageRoutes(Router& router, PortalServices& services) {
    // Every route holds a copy of this pointer, so the handlers and their mailer live until the
    // last route is gone.
    auto pages = std::make_shared<Pages>(services, makeMailer(services.config.smtpRelay));
    auto add = [&](const char* method, const char* path,
                   Response (Pages::*handler)(const Request&)) {
        // Compared as a string_view because == on two char pointers would compare addresses. Every
        // route added as "POST" gets the token check this way, so a new form cannot be added here
        // without it.
        if (std::string_view(method) == "POST") {
            // Captures by value: the route is called long after this function and its add helper
            // have ended.
            router.add(method, path, [pages, handler](const Request& r) {
                return pages->checkedForm(r, handler);
            });
        } else {
            router.add(method, path,
                       [pages, handler](const Request& r) { return (*pages.*handler)(r); });
        }
    };
    add("GET", "/", &Pages::leaderboard);
    add("GET", "/leaderboard", &Pages::leaderboard);
    add("GET", "/user/default.asp", &Pages::personalLogin);
    add("POST", "/user/default.asp", &Pages::personalForm);
    add("GET", "/user/", &Pages::personal);
    add("POST", "/user/signout", &Pages::signOut);
    add("GET", "/version.asp", &Pages::version);
    add("GET", "/dll/", &Pages::help);
    add("GET", "/redirect.asp", &Pages::redirect);
    add("GET", "/account/new", &Pages::accountForm);
    add("POST", "/account/new", &Pages::newAccount);
    add("GET", "/account/confirm", &Pages::confirm);
    add("GET", "/getpass.asp", &Pages::reminderForm);
    add("POST", "/getpass.asp", &Pages::reminder);
    add("GET", "/account/reset", &Pages::resetForm);
    add("POST", "/account/reset", &Pages::reset);
    add("GET", "/sendgamefromgame.asp", &Pages::sendGameForm);
    add("POST", "/sendgamefromgame.asp", &Pages::sendGameNow);
    // Covers the addresses below "/dll/", while the route above names "/dll/" itself; both show
    // the same help.
    router.addPrefix("GET", "/dll/", [pages](const Request& r) { return pages->help(r); });
    router.setNotFound([pages](const Request& r) { return pages->notFound(r); });
}

}  // namespace quenby::portal
