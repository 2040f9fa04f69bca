/*
 * Builds the portal's pages as complete HTML documents. Each page function looks up the texts for
 * the context's language, fills a local Html body from its view data and hands that to frame,
 * which adds the head, style sheet, navigation and heading. Nothing is kept between calls, and
 * status, headers and cookies are left to the caller. Outside values enter through text, number or
 * link, while tag takes literals and the body that is already escaped. A form is opened with
 * formStart, which adds the form token, and must be closed with formEnd.
 */
#include "portal/pages.h"

#include <ctime>

#include "net/web_links.h"
#include "portal/pages_html.h"
#include "portal/utc_time.h"

namespace quenby::portal {

namespace {

// Sent inside every page, so showing one takes no second request. The response headers set in
// pages_routes.cpp allow inline styles but no style sheet files and no scripts. The classes are
// the ones the functions below write: n for number columns, own for the reader's line, and note,
// problem and big for paragraphs. The text goes out through tag, unescaped.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0;background:#f4f1ea;color:#1d2330}"
    "header{background:#1d3f72;color:#fff;padding:.8em 1.2em}"
    "header a{color:#fff;margin-right:1.2em}"
    "header .site{font-weight:bold;font-size:1.2em;margin-right:2em}"
    "main{max-width:46em;margin:1.5em auto;padding:0 1em}"
    "table{border-collapse:collapse;width:100%;background:#fff}"
    "th,td{padding:.4em .7em;border-bottom:1px solid #d8d2c4;text-align:left}"
    "td.n,th.n{text-align:right}"
    "tr.own{background:#ffe9a8;font-weight:bold}"
    ".note{color:#5a5f6b;font-size:.9em}"
    ".problem{color:#a01818;font-weight:bold}"
    "form p{margin:.6em 0}label{display:inline-block;min-width:9em}"
    "pre{background:#fff;padding:.5em;border:1px solid #d8d2c4}"
    ".big{font-size:1.6em;font-weight:bold}";

// Wraps a finished body into a document. The title arrives as plain text and is escaped here, once
// for the title element and once for the heading, so callers must not escape it first. The body is
// passed through tag because its values were escaped when they were added; text would show its
// markup as characters. The language link appears as a link only if the context's path makes an
// address that isSafeHref accepts, so a path should start with a single "/".
std::string frame(const PageContext& context, std::string_view title, const Html& body) {
    const PageTexts& t = pageTexts(context.language);
    Html page;
    page.tag("<!DOCTYPE html>\n<html lang=\"")
        .text(t.htmlLang)
        .tag("\">\n<head>\n<meta charset=\"utf-8\">\n")
        .tag("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
        .tag("<title>")
        .text(title)
        .tag(" - ")
        .text(t.siteName)
        .tag("</title>\n<style>")
        .tag(kStyle)
        .tag("</style>\n</head>\n<body>\n<header><span class=\"site\">")
        .text(t.siteName)
        .tag("</span>\n")
        .link("/leaderboard?period=all", t.navAllTime)
        .tag("\n")
        .link("/leaderboard?period=current", t.navPeriod)
        .tag("\n")
        .link("/user/", t.navPersonal)
        .tag("\n")
        .link(otherLanguageHref(context), t.otherLanguage)
        .tag("</header>\n<main>\n<h1>")
        .text(title)
        .tag("</h1>\n")
        .tag(body.str())
        .tag("</main>\n</body>\n</html>\n");
    return page.str();
}

// The whole text is escaped, so it cannot hold a link or other markup; pages that need a link
// inside a paragraph write the p element themselves.
void paragraph(Html& html, std::string_view text, std::string_view cssClass = {}) {
    if (cssClass.empty()) {
        html.tag("<p>");
    } else {
        html.tag("<p class=\"").text(cssClass).tag("\">");
    }
    html.text(text).tag("</p>\n");
}

// The name doubles as the id that ties the label to its input, so it may occur only once on a
// page. The value is what the field shows at first; the callers pass an empty one for passwords,
// so a typed password is never sent back in a page. "required" is checked by the browser alone,
// and the handlers have to cope with empty fields themselves.
void field(Html& html, std::string_view name, std::string_view label, std::string_view type,
           std::string_view value, std::string_view autocomplete) {
    html.tag("<p><label for=\"")
        .text(name)
        .tag("\">")
        .text(label)
        .tag("</label> <input id=\"")
        .text(name)
        .tag("\" name=\"")
        .text(name)
        .tag("\" type=\"")
        .text(type)
        .tag("\" value=\"")
        .text(value)
        .tag("\" autocomplete=\"")
        .text(autocomplete)
        .tag("\" required></p>\n");
}

// Escaping keeps a quote in the value from ending the attribute; the browser undoes the character
// references and posts the plain characters back.
void hidden(Html& html, std::string_view name, std::string_view value) {
    html.tag("<input type=\"hidden\" name=\"")
        .text(name)
        .tag("\" value=\"")
        .text(value)
        .tag("\">\n");
}

// Leaves the form element open for the caller's fields. The token has to be in every form, since
// Pages::checkedForm compares it with the browser's cookie before any POST handler runs and
// answers 403 if they do not match.
void formStart(Html& html, const PageContext& context, std::string_view action) {
    html.tag("<form method=\"post\" action=\"").text(action).tag("\">\n");
    hidden(html, kFormTokenField, context.formToken);
}

// Closes what formStart opened; fields added after this call would fall outside the form and not
// be sent.
void formEnd(Html& html, std::string_view button) {
    html.tag("<p><button type=\"submit\">").text(button).tag("</button></p>\n</form>\n");
}

// The three bytes are an en dash in UTF-8, so limits of 6 and 16 give "6–16".
std::string limitsText(const PasswordLimits& limits) {
    return std::to_string(limits.minLength) + "\xE2\x80\x93" + std::to_string(limits.maxLength);
}

// Writes nothing for None, which lets one page function serve both the first showing of a form and
// its return after a refused entry. The limits are used only for the message about the password's
// length.
void formProblem(Html& html, const PageTexts& t, FormProblem problem,
                 const PasswordLimits& limits) {
    switch (problem) {
        case FormProblem::None:
            return;
        case FormProblem::BadAddress:
            paragraph(html, t.badAddress, "problem");
            return;
        case FormProblem::PasswordsDiffer:
            paragraph(html, t.passwordsDiffer, "problem");
            return;
        case FormProblem::PasswordLength:
            paragraph(html, fill(t.passwordLength, limitsText(limits)), "problem");
            return;
    }
}

// Both fields start out empty, also after a problem, so the user types the password twice again.
// The names "password" and "password2" are the ones newAccount and reset read and compare.
// "new-password" tells the browser's password store not to fill in a saved one.
void passwordFields(Html& html, const PageTexts& t, const PasswordLimits& limits) {
    field(html, "password", t.passwordLabel, "password", "", "new-password");
    field(html, "password2", t.passwordAgainLabel, "password", "", "new-password");
    paragraph(html, fill(t.passwordRule, limitsText(limits)), "note");
}

// The return after the switch covers a value outside the enumeration, which is shown as a score
// under review rather than as ranked or rejected.
std::string_view statusText(const PageTexts& t, ScoreStatus status) {
    switch (status) {
        case ScoreStatus::Ranked:
            return t.statusRanked;
        case ScoreStatus::Review:
            return t.statusReview;
        case ScoreStatus::Rejected:
            return t.statusRejected;
    }
    return t.statusReview;
}

}  // namespace

// The context's path must not hold a "lang" of its own, or the address would carry two. The result
// is not escaped yet; Html::link does that when the page is built.
std::string otherLanguageHref(const PageContext& context) {
    std::string_view other = context.language == Language::English ? "sv" : "en";
    std::string href = context.path.empty() ? std::string("/") : context.path;
    // A path with a query is extended, one without gets its first parameter: from an English page
    // "/leaderboard?period=all" becomes "/leaderboard?period=all&lang=sv" and "/user/" becomes
    // "/user/?lang=sv".
    href += href.find('?') == std::string::npos ? "?lang=" : "&lang=";
    href += other;
    return href;
}

std::string formatTime(std::int64_t unixSeconds) {
    return utcText(unixSeconds, "%Y-%m-%d %H:%M UTC");
}

// There are three results: a notice when the current period is asked for and none runs, a notice
// when the list is empty, and otherwise the table.
std::string leaderboardPage(const PageContext& context, const LeaderboardView& view) {
    const PageTexts& t = pageTexts(context.language);
    std::string title = view.allTime ? std::string(t.allTimeTitle)
                                     : fill(t.periodTitle, view.periodName.value_or(""));
    Html body;
    // Returns before the link to the proved scores, which would have no list to act on. The title
    // made above has an empty period name in this case, so the navigation's text stands in for it.
    if (!view.allTime && !view.periodName) {
        paragraph(body, t.noPeriod);
        return frame(context, t.navPeriod, body);
    }
    // The link switches the filter over and keeps the list: from "/leaderboard?period=current" it
    // leads to "/leaderboard?period=current&proved=1", and from there back. The board address
    // already has a query, so "&" is the right separator. It is written before the test for an
    // empty list, so that a reader who finds no proved scores can still get back to all of them.
    const std::string board =
        view.allTime ? "/leaderboard?period=all" : "/leaderboard?period=current";
    body.tag("<p>")
        .link(view.provedOnly ? board : board + "&proved=1",
              view.provedOnly ? t.allScoresLink : t.provedOnlyLink)
        .tag("</p>\n");
    if (view.lines.empty()) {
        paragraph(body, t.noScores);
        return frame(context, title, body);
    }
    body.tag("<table>\n<tr><th class=\"n\">")
        .text(t.rankColumn)
        .tag("</th><th>")
        .text(t.nameColumn)
        .tag("</th><th class=\"n\">")
        .text(t.scoreColumn)
        .tag("</th><th>")
        .text(t.dateColumn)
        .tag("</th></tr>\n");
    // Rank and order are printed as the view gives them; nothing is sorted or counted here, so the
    // caller decides how equal scores are ranked. Names are escaped but not masked, which must
    // have happened before.
    for (const LeaderboardLine& line : view.lines) {
        body.tag(line.own ? "<tr class=\"own\">" : "<tr>")
            .tag("<td class=\"n\">")
            .number(line.rank)
            .tag("</td><td>")
            .text(line.name);
        if (line.proved) body.tag(" <small>(").text(t.provedMark).tag(")</small>");
        body.tag("</td><td class=\"n\">")
            .number(line.score)
            .tag("</td><td>")
            .text(formatTime(line.achievedAt))
            .tag("</td></tr>\n");
    }
    body.tag("</table>\n");
    paragraph(body, t.provedNote, "note");
    paragraph(body, t.maskedNote, "note");
    return frame(context, title, body);
}

// Best score and rank are tested separately: without a best score the figure is left out, without
// a rank the page says so in words. Both tests ask whether a value is present, so a best score of
// 0 is still shown.
std::string personalPage(const PageContext& context, const PersonalView& view) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, fill(t.signedInAs, view.address));
    body.tag("<h2>").text(t.bestScore).tag("</h2>\n");
    if (view.best) {
        body.tag("<p class=\"big\">").number(*view.best).tag("</p>\n");
    }
    paragraph(body, view.rank ? fill(t.rankLine, std::to_string(*view.rank)) : t.unranked);
    body.tag("<h2>").text(t.historyTitle).tag("</h2>\n");
    if (view.history.empty()) {
        paragraph(body, t.noHistory);
    } else {
        body.tag("<table>\n<tr><th>")
            .text(t.dateColumn)
            .tag("</th><th class=\"n\">")
            .text(t.scoreColumn)
            .tag("</th><th>")
            .text(t.statusColumn)
            .tag("</th></tr>\n");
        for (const HistoryLine& line : view.history) {
            body.tag("<tr><td>")
                .text(formatTime(line.registeredAt))
                .tag("</td><td class=\"n\">")
                .number(line.score)
                .tag("</td><td>")
                .text(statusText(t, line.status))
                .tag("</td></tr>\n");
        }
        body.tag("</table>\n");
    }
    // Signing out is a form and not a link, because it changes something and so has to pass the
    // token check like the other posts.
    formStart(body, context, "/user/signout");
    formEnd(body, t.signOut);
    return frame(context, t.personalTitle, body);
}

// The address is filled in again after a failed attempt, the password is not. The field names are
// those that Pages::personalForm reads.
std::string signInPage(const PageContext& context, std::string_view address,
                       SignInProblem problem) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    if (problem == SignInProblem::LoginFailed) paragraph(body, t.loginFailed, "problem");
    if (problem == SignInProblem::Unconfirmed) paragraph(body, t.unconfirmed, "problem");
    formStart(body, context, "/user/default.asp");
    field(body, "loginname", t.emailLabel, "email", address, "username");
    field(body, "loginpassword", t.passwordLabel, "password", "", "current-password");
    formEnd(body, t.signInButton);
    // Encoding the address keeps an "&" in it from starting another parameter. The link for a new
    // account goes through /redirect.asp, where the configuration may name another target than the
    // portal's own form.
    body.tag("<p>")
        .link("/getpass.asp?mail=" + percentEncode(address), t.forgotPassword)
        .tag(" &middot; ")
        .link("/redirect.asp?gameid=38&button=new_user", t.createAccount)
        .tag("</p>\n");
    return frame(context, t.signInTitle, body);
}

std::string versionPage(const PageContext& context, std::int64_t versionCode,
                        std::string_view downloadUrl) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, fill(t.versionBody, std::to_string(versionCode)));
    // An address that isSafeHref refuses leaves the label standing here as plain text.
    body.tag("<p>").link(downloadUrl, t.downloadLink).tag("</p>\n");
    return frame(context, t.versionTitle, body);
}

std::string internetHelpPage(const PageContext& context) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, t.helpIntro);
    // Only the systems' names come from the page's texts; the commands are the same in both
    // languages.
    const std::pair<std::string_view, std::string_view> systems[] = {
        {t.helpDebian, "sudo apt install libcurl4"},
        {t.helpFedora, "sudo dnf install libcurl"},
        {t.helpArch, "sudo pacman -S curl"},
        {t.helpSuse, "sudo zypper install libcurl4"},
    };
    for (const auto& [system, command] : systems) {
        body.tag("<p>").text(system).tag("</p>\n<pre>").text(command).tag("</pre>\n");
    }
    paragraph(body, t.helpAfter);
    return frame(context, t.helpTitle, body);
}

// The whole message is the link's label and leads to the all-time list.
std::string notFoundPage(const PageContext& context) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    body.tag("<p>").link("/leaderboard?period=all", t.notFoundBody).tag("</p>\n");
    return frame(context, t.notFoundTitle, body);
}

// Shown for the first time with FormProblem::None and again after a refused entry, then with the
// address as the user typed it.
std::string accountPage(const PageContext& context, std::string_view address, FormProblem problem,
                        const PasswordLimits& limits) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    formProblem(body, t, problem, limits);
    formStart(body, context, "/account/new");
    field(body, "mail", t.emailLabel, "email", address, "username");
    passwordFields(body, t, limits);
    formEnd(body, t.accountButton);
    return frame(context, t.accountTitle, body);
}

// The caller shows this page also when the address already had an account, so it must not contain
// anything that differs between the two cases.
std::string accountMailedPage(const PageContext& context, std::string_view address) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, fill(t.accountMailed, address));
    return frame(context, t.accountTitle, body);
}

// A link that was not accepted keeps the ordinary account title; only a confirmed one gets the
// title that says so.
std::string accountConfirmedPage(const PageContext& context, bool confirmed) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, confirmed ? t.confirmedBody : t.linkInvalid);
    return frame(context, confirmed ? t.confirmedTitle : t.accountTitle, body);
}

// Has no place for a problem: an address that is refused simply comes back in the field.
std::string reminderPage(const PageContext& context, std::string_view address) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, t.reminderIntro);
    formStart(body, context, "/getpass.asp");
    field(body, "mail", t.emailLabel, "email", address, "username");
    formEnd(body, t.reminderButton);
    return frame(context, t.reminderTitle, body);
}

// Takes neither the address nor the result, so the page cannot reveal whether a mail was sent.
std::string reminderMailedPage(const PageContext& context) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, t.reminderMailed);
    return frame(context, t.reminderTitle, body);
}

// The token travels from the mailed link into the hidden field and back with the post. It is
// written again after a problem with the password, so the user can correct it without opening the
// link once more.
std::string resetPage(const PageContext& context, std::string_view token, FormProblem problem,
                      const PasswordLimits& limits) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    formProblem(body, t, problem, limits);
    formStart(body, context, "/account/reset");
    hidden(body, "token", token);
    passwordFields(body, t, limits);
    formEnd(body, t.resetButton);
    return frame(context, t.resetTitle, body);
}

std::string resetDonePage(const PageContext& context, bool changed) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, changed ? t.resetDone : t.linkInvalid);
    // Without a change the user needs a new link, so the page offers the reminder form, with the
    // address left blank.
    if (!changed) body.tag("<p>").link("/getpass.asp?mail=", t.forgotPassword).tag("</p>\n");
    return frame(context, t.resetTitle, body);
}

// Only asks for confirmation; the mail goes out when the form is posted. The hidden fields repeat
// the request under the names that sendGameFields reads, and come back as ordinary input that the
// browser may have altered.
std::string sendGamePage(const PageContext& context, const SendGameFields& fields) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, fill(t.sendQuestion, fields.recipient));
    paragraph(body, fill(t.sendFrom, fields.sender), "note");
    formStart(body, context, "/sendgamefromgame.asp");
    hidden(body, "computerid", fields.computerId);
    hidden(body, "gameid", fields.gameId);
    hidden(body, "from", fields.sender);
    hidden(body, "to", fields.recipient);
    formEnd(body, t.sendButton);
    return frame(context, t.sendTitle, body);
}

// The recipient is used for Sent only, so a caller may pass an empty one with the other outcomes.
std::string sendGameResultPage(const PageContext& context, SendGameOutcome outcome,
                               std::string_view recipient) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    switch (outcome) {
        case SendGameOutcome::Sent:
            paragraph(body, fill(t.sendDone, recipient));
            break;
        case SendGameOutcome::BadRequest:
            paragraph(body, t.sendBadRequest, "problem");
            break;
        case SendGameOutcome::Limited:
            paragraph(body, t.sendLimited, "problem");
            break;
        case SendGameOutcome::MailFailed:
            paragraph(body, t.sendFailed, "problem");
            break;
    }
    return frame(context, t.sendTitle, body);
}

// Serves for failures of the service as well as for limits reached, so its text has to suit both a
// 503 and a 429.
std::string errorPage(const PageContext& context) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, t.tryLater);
    return frame(context, t.siteName, body);
}

std::string forbiddenFormPage(const PageContext& context) {
    const PageTexts& t = pageTexts(context.language);
    Html body;
    paragraph(body, t.formRefused, "problem");
    // The context's path is the link's target here, so it must be a page that answers a GET and
    // shows the form again.
    body.tag("<p>").link(context.path, t.formAgain).tag("</p>\n");
    return frame(context, t.formRefusedTitle, body);
}

}  // namespace quenby::portal
