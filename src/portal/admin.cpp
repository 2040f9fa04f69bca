/*
 * Carries out the operator's commands: adding players, reviewing flagged reports, banning, and
 * printing a period's winners. runAdmin picks a handler by the first word and the number of words,
 * and hands it the shared services and streams. Each handler checks its input before it touches
 * storage, writes results to out and complaints to err, and returns the exit status. Lists come
 * out as CSV, so a script can read out without meeting error text.
 */
#include "portal/admin.h"

#include <charconv>
#include <istream>
#include <ostream>

#include "portal/accounts.h"
#include "portal/leaderboard.h"
#include "portal/utc_time.h"

namespace quenby::portal {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kNotUnderstood = 2;

std::string isoTime(std::int64_t seconds) {
    return utcText(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

// A CSV cell: quoted when it holds a comma, quote or line end; one that a
// spreadsheet would take for a formula gets a leading apostrophe.
std::string csvCell(std::string_view text) {
    // The apostrophe goes in before the quoting, so it lands inside the quotes: =1,2 becomes '=1,2
    // and then "'=1,2". A quote within the text is doubled, so a"b becomes "a""b".
    std::string cell;
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        cell += '\'';
    }
    cell += text;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The password is the first line of the input, without its line end.
int addPlayer(const std::string& email, PortalServices& services, std::istream& in,
              std::ostream& out, std::ostream& err) {
    // With no input the password stays empty and is refused below for its length. The carriage
    // return is cut off because getline removes only the newline, and a control character would
    // make the password unacceptable.
    std::string password;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!Accounts::normalEmail(email)) {
        err << "not an e-mail address: " << email << "\n";
        return kNotUnderstood;
    }
    if (!Accounts::acceptablePassword(password)) {
        err << "the password needs " << Accounts::kMinPassword << " to " << Accounts::kMaxPassword
            << " characters on the first line of the input\n";
        return kNotUnderstood;
    }
    // The account is created as confirmed, so no confirmation token is made and none has to be
    // sent.
    NewAccount account = services.accounts.createAccount(email, password, true);
    // The cases return or break without a default, so the compiler can warn when Outcome gains a
    // value; a failure goes on to the message below.
    switch (account.outcome) {
        case Outcome::Done:
            out << "player " << account.playerId << " added\n";
            return kDone;
        case Outcome::Exists:
            err << "an account with that address exists\n";
            return kFailed;
        case Outcome::Failed:
            break;
    }
    err << "the account could not be stored\n";
    return kFailed;
}

int listFlagged(PortalServices& services, std::ostream& out, std::ostream& err) {
    auto reports = services.storage.flaggedReports();
    if (!reports) {
        err << "the database did not answer\n";
        return kFailed;
    }
    // The column names must keep the order in which the loop writes the fields. Only the text
    // fields go through csvCell; numbers and times hold nothing that needs quoting.
    out << "id,received,user,machine,score,best_game_ms,total_play_ms,verdict\n";
    for (const StoredReport& r : *reports) {
        out << r.id << ',' << isoTime(r.row.receivedAt) << ',' << csvCell(r.row.userName) << ','
            << csvCell(r.row.machine) << ',' << r.row.score << ',' << r.row.bestGameMs << ','
            << r.row.totalPlayMs << ',' << csvCell(r.row.verdict) << '\n';
    }
    return kDone;
}

int decide(const std::string& idText, const std::string& choice, PortalServices& services,
           std::ostream& out, std::ostream& err) {
    std::int64_t id = 0;
    // The whole word must be a number: for "12x" from_chars stops at the x, so end falls short of
    // the text's end and the usage line is shown. An empty word gives an error code.
    auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (error != std::errc() || end != idText.data() + idText.size() ||
        (choice != "accept" && choice != "reject")) {
        err << "usage: admin decide ID accept|reject\n";
        return kNotUnderstood;
    }
    if (!services.storage.decideReport(id, choice == "accept")) {
        err << "report " << id << " is not waiting for a decision\n";
        return kFailed;
    }
    out << "report " << id << (choice == "accept" ? " ranked\n" : " left out\n");
    return kDone;
}

int ban(const std::string& kind, const std::string& who, bool banned, PortalServices& services,
        std::ostream& out, std::ostream& err) {
    bool done = false;
    if (kind == "player") {
        // The address is normalised as it was when the account was stored, so capitals do not
        // matter. An invalid one skips storage and is reported like an unknown player.
        auto email = Accounts::normalEmail(who);
        done = email && services.storage.setPlayerBanned(*email, banned);
    } else if (kind == "machine") {
        done = !who.empty() && services.storage.setMachineBanned(who, banned, services.now());
    } else {
        err << "usage: admin ban|unban player EMAIL | machine IDENTITY\n";
        return kNotUnderstood;
    }
    if (!done) {
        err << "no such " << kind << ": " << who << "\n";
        return kFailed;
    }
    out << kind << ' ' << who << (banned ? " banned\n" : " no longer banned\n");
    return kDone;
}

int winners(const std::string& period, PortalServices& services, std::ostream& out,
            std::ostream& err) {
    // An unknown period is a mistake in the command and gives status 2, while a failed read
    // further down gives 1.
    auto range = periodRange(services.config, period, services.now());
    if (!range) {
        err << "no period named " << period << "\n";
        return kNotUnderstood;
    }
    auto lines = services.storage.leaderboard(range->from, range->to);
    if (!lines) {
        err << "the database did not answer\n";
        return kFailed;
    }
    out << "rank,email,score,reached\n";
    for (const BoardLine& line : *lines) {
        out << line.rank << ',' << csvCell(line.email) << ',' << line.score << ','
            << isoTime(line.reachedAt) << '\n';
    }
    return kDone;
}

}  // namespace

int runAdmin(const std::vector<std::string>& command, PortalServices& services, std::istream& in,
             std::ostream& out, std::ostream& err) {
    // Without any words the verb is empty, matches no command and ends at the last message. The
    // reference keeps the temporary string alive until the function returns.
    const std::string& verb = command.empty() ? std::string() : command[0];
    if (verb == "add-player" && command.size() == 2) {
        return addPlayer(command[1], services, in, out, err);
    }
    if (verb == "flagged" && command.size() == 1) return listFlagged(services, out, err);
    if (verb == "decide" && command.size() == 3) {
        return decide(command[1], command[2], services, out, err);
    }
    // Both verbs share one handler; the comparison passed along is true for ban and false for
    // unban.
    if ((verb == "ban" || verb == "unban") && command.size() == 3) {
        return ban(command[1], command[2], verb == "ban", services, out, err);
    }
    if (verb == "winners" && command.size() <= 2) {
        // Without a period name the word "current" is looked up, in the same way as a typed one.
        return winners(command.size() == 2 ? command[1] : "current", services, out, err);
    }
    err << "unknown admin command; see quenby_portal --help\n";
    return kNotUnderstood;
}

}  // namespace quenby::portal
