#include "portal/admin.h"

#include <istream>
#include <ostream>

#include "portal/accounts.h"

namespace quenby::portal {

namespace {

// The password is the first line of the input, without its line end.
int addPlayer(const std::string& email, PortalServices& services, std::istream& in,
              std::ostream& out, std::ostream& err) {
    std::string password;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!Accounts::normalEmail(email)) {
        err << "not an e-mail address: " << email << "\n";
        return 2;
    }
    if (!Accounts::acceptablePassword(password)) {
        err << "the password needs " << Accounts::kMinPassword << " to " << Accounts::kMaxPassword
            << " characters on the first line of the input\n";
        return 2;
    }
    NewAccount account = services.accounts.createAccount(email, password, true);
    switch (account.outcome) {
        case Outcome::Done:
            out << "player " << account.playerId << " added\n";
            return 0;
        case Outcome::Exists:
            err << "an account with that address exists\n";
            return 1;
        case Outcome::Failed:
            break;
    }
    err << "the account could not be stored\n";
    return 1;
}

}  // namespace

int runAdmin(const std::vector<std::string>& command, PortalServices& services, std::istream& in,
             std::ostream& out, std::ostream& err) {
    if (command.size() == 2 && command[0] == "add-player") {
        return addPlayer(command[1], services, in, out, err);
    }
    err << "unknown admin command; see quenby_portal --help\n";
    return 2;
}

}  // namespace quenby::portal
