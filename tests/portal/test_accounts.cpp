// Accounts, their passwords, tokens, sessions and wrong-password limits, on
// both back ends.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "portal/accounts.h"

namespace quenby::portal::test {
namespace {

// Checks the account rules on each back end: addresses, password hashes, confirm and reset tokens,
// sessions and the limits on wrong passwords. GoogleTest builds a new fixture for each test, so
// clock, config and Accounts start afresh. Accounts asks a lambda for the time, and tests move now
// by hand instead of sleeping. It also follows changes made to config after its construction,
// which the rehash and window tests need. Where an answer alone would not show what was written,
// the row is read straight from storage.
class AccountsTest : public BackendTest {
protected:
    // Members are initialised before this body runs, so accounts already exists when the costs are
    // lowered and has to pick them up from config later.
    AccountsTest() {
        // The cheapest Argon2id libsodium allows, so the tests stay quick.
        config.passwordOps = 1;
        config.passwordMemoryKiB = 64;
    }
    void SetUp() override {
        BackendTest::SetUp();
        // A fatal failure in SetUp skips the test body, so no test hashes a password before
        // initialise() has succeeded.
        ASSERT_TRUE(Accounts::initialise());
    }

    LoginStatus login(std::string_view email, std::string_view password,
                      const std::string& address = "10.0.0.1") {
        return accounts.checkLogin(email, password, address).status;
    }

    PortalConfig config = PortalConfig::defaults();
    std::int64_t now = 1000000;
    // Declared after config because members are built in this order; the clock reads now through
    // this, so a changed now counts at the next call.
    Accounts accounts{storage, config, [this] { return now; }};
};

TEST_P(AccountsTest, AddressesAreCheckedAndKeptInLowerCase) {
    EXPECT_EQ(Accounts::normalEmail("Anna@Example.ORG"), "anna@example.org");
    for (std::string_view bad : {"", "anna", "@example.org", "anna@", "a@b@c", "an na@example.org",
                                 "anna@exa\tmple.org"}) {
        EXPECT_EQ(Accounts::normalEmail(bad), std::nullopt) << bad;
    }
    // The domain with its @ is 12 characters: 117 + 12 = 129 is refused, 116 + 12 = 128 is still
    // accepted.
    EXPECT_EQ(Accounts::normalEmail(std::string(117, 'a') + "@example.org"), std::nullopt);
    EXPECT_TRUE(Accounts::normalEmail(std::string(116, 'a') + "@example.org"));
}

TEST_P(AccountsTest, APasswordIsStoredAsAnArgon2idStringOnly) {
    NewAccount made = accounts.createAccount("anna@example.org", "secret12", true);
    ASSERT_EQ(made.outcome, Outcome::Done);
    auto player = storage.playerById(made.playerId);
    ASSERT_TRUE(player && *player);
    EXPECT_TRUE((*player)->passwordHash.starts_with("$argon2id$")) << (*player)->passwordHash;
    EXPECT_EQ((*player)->passwordHash.find("secret12"), std::string::npos);
    // Created as already confirmed, so there is no token to hand out.
    EXPECT_TRUE(made.confirmToken.empty());
    // In lower case this is the same address, so the account exists whatever password comes with
    // it.
    EXPECT_EQ(accounts.createAccount("ANNA@example.org", "other123", true).outcome,
              Outcome::Exists);
}

TEST_P(AccountsTest, AHashOfOtherCostsIsMadeAgainAtTheNextLogin) {
    NewAccount made = accounts.createAccount("anna@example.org", "secret12", true);
    // Reads the row anew at each call, so a check sees the hash as stored at that moment.
    auto stored = [&] { return (*storage.playerById(made.playerId))->passwordHash; };
    // In an Argon2 string m is the memory in KiB and t the number of passes, here the fixture's 64
    // and 1.
    EXPECT_NE(stored().find("$m=64,t=1,"), std::string::npos) << stored();
    config.passwordOps = 2;
    config.passwordMemoryKiB = 128;
    // Hashing again needs the plain password, so a failed login must leave the old hash alone even
    // though the costs have changed.
    EXPECT_EQ(login("anna@example.org", "wrong123"), LoginStatus::WrongPassword);
    EXPECT_NE(stored().find("$m=64,t=1,"), std::string::npos) << "not on a wrong password";
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
    EXPECT_NE(stored().find("$m=128,t=2,"), std::string::npos) << stored();
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
    // A second Accounts has no proof of an earlier login, so its answer has to come from the
    // remade hash in storage.
    Accounts another(storage, config, [this] { return now; });
    EXPECT_EQ(another.checkLogin("anna@example.org", "secret12", "10.0.0.2").status,
              LoginStatus::Ok);
}

TEST_P(AccountsTest, PasswordsOfTheWrongLengthAreRefused) {
    EXPECT_EQ(accounts.createAccount("a@example.org", "short", true).outcome, Outcome::Failed);
    // 17 characters are refused and 16 accepted, which fixes the upper bound; the 5 of "short" are
    // too few.
    EXPECT_EQ(accounts.createAccount("a@example.org", "seventeen-chars!!", true).outcome,
              Outcome::Failed);
    EXPECT_EQ(accounts.createAccount("a@example.org", "sixteen-chars!!!", true).outcome,
              Outcome::Done);
}

TEST_P(AccountsTest, ANewAccountIsConfirmedOnceByItsToken) {
    NewAccount made = accounts.createAccount("anna@example.org", "secret12", false);
    ASSERT_EQ(made.outcome, Outcome::Done);
    ASSERT_EQ(made.confirmToken.size(), 64u);
    EXPECT_FALSE((*storage.playerById(made.playerId))->confirmed);
    // A wrong token changes nothing: the real one still works on the next line.
    EXPECT_EQ(accounts.confirm("0000"), std::nullopt);
    EXPECT_EQ(accounts.confirm(made.confirmToken), made.playerId);
    EXPECT_TRUE((*storage.playerById(made.playerId))->confirmed);
    EXPECT_EQ(accounts.confirm(made.confirmToken), std::nullopt);
}

TEST_P(AccountsTest, ALoginTellsAnUnknownUserAWrongPasswordAndTheRightOneApart) {
    accounts.createAccount("anna@example.org", "secret12", true);
    EXPECT_EQ(login("bert@example.org", "secret12"), LoginStatus::NoSuchUser);
    // A malformed address gets the same answer as an unknown one, not a status of its own.
    EXPECT_EQ(login("not an address", "secret12"), LoginStatus::NoSuchUser);
    EXPECT_EQ(login("anna@example.org", "secret13"), LoginStatus::WrongPassword);
    EXPECT_EQ(login("Anna@Example.org", "secret12"), LoginStatus::Ok);
    // The second time the proof answers.
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
    EXPECT_EQ(login("anna@example.org", "secret1"), LoginStatus::WrongPassword);
    ASSERT_TRUE(storage.setPlayerBanned("anna@example.org", true));
    // The password is right and was proved before, yet the ban decides the answer.
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Banned);
}

TEST_P(AccountsTest, WrongPasswordsAreLimitedPerAccountUntilTheWindowEnds) {
    accounts.createAccount("anna@example.org", "secret12", true);
    // The window is 900 seconds long and 9000 = 10 * 900, so the tries share one window that ends
    // at 9900.
    now = 9000;  // the start of a window
    for (int i = 0; i < 10; ++i) {
        // A different address for each try keeps the count per address at one; only the account's
        // count reaches ten.
        EXPECT_EQ(login("anna@example.org", "wrong123", "10.0.0." + std::to_string(i)),
                  LoginStatus::WrongPassword);
    }
    EXPECT_EQ(login("anna@example.org", "secret12", "10.0.1.1"), LoginStatus::Limited);
    now += 900;
    EXPECT_EQ(login("anna@example.org", "secret12", "10.0.1.1"), LoginStatus::Ok);
}

TEST_P(AccountsTest, OverTheLimitEvenTheRightPasswordKeptFromAnEarlierLoginIsRefused) {
    accounts.createAccount("anna@example.org", "secret12", true);
    now = 9000;
    // Leaves a proof of the right password behind, which must not get past the limit later.
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(login("anna@example.org", "wrong123", "10.0.2.1"), LoginStatus::WrongPassword);
    }
    EXPECT_EQ(login("anna@example.org", "secret12", "10.0.2.1"), LoginStatus::Limited);
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Limited);
    // With windows of 60 seconds, 9060 = 151 * 60 starts a new one, and the ten tries made at 9000
    // lie before it.
    config.wrongPasswordWindowSeconds = 60;
    now = 9060;
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
}

TEST_P(AccountsTest, WrongPasswordsAreLimitedPerAddressAcrossAccounts) {
    for (int i = 0; i < 4; ++i) {
        accounts.createAccount("p" + std::to_string(i) + "@example.org", "secret12", true);
    }
    now = 9000;
    // i % 3 gives p0, p1 and p2 ten tries each, so no account goes past its own limit while the
    // address reaches 30.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(login("p" + std::to_string(i % 3) + "@example.org", "wrong123", "10.9.9.9"),
                  LoginStatus::WrongPassword);
    }
    // p3 has no wrong tries of its own, so only the address can be the cause; from another address
    // the same login passes.
    EXPECT_EQ(login("p3@example.org", "secret12", "10.9.9.9"), LoginStatus::Limited);
    EXPECT_EQ(login("p3@example.org", "secret12", "10.9.9.8"), LoginStatus::Ok);
}

TEST_P(AccountsTest, AResetLinkSetsANewPasswordOnceBeforeItExpires) {
    accounts.createAccount("anna@example.org", "secret12", false);
    EXPECT_EQ(accounts.startReset("bert@example.org"), std::nullopt);
    auto first = accounts.startReset("anna@example.org");
    auto second = accounts.startReset("ANNA@example.org");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(accounts.finishReset(*first, "newpass1")) << "the newer link replaced it";
    // A refused password does not use up the token, which still works on the next line.
    EXPECT_FALSE(accounts.finishReset(*second, "short"));
    EXPECT_TRUE(accounts.finishReset(*second, "newpass1"));
    EXPECT_FALSE(accounts.finishReset(*second, "newpass2"));
    EXPECT_EQ(login("anna@example.org", "newpass1"), LoginStatus::Ok);
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::WrongPassword);
    // The account was made unconfirmed and its confirm token never used, so finishing the reset is
    // enough to confirm it.
    EXPECT_TRUE((*storage.playerByEmail("anna@example.org"))->confirmed);

    auto late = accounts.startReset("anna@example.org");
    ASSERT_TRUE(late);
    // Exactly kResetSeconds after the start the link is already dead: the last valid second is the
    // one before.
    now += Accounts::kResetSeconds;
    EXPECT_FALSE(accounts.finishReset(*late, "newpass3"));
}

TEST_P(AccountsTest, AProofOfTheOldPasswordEndsWithItsChange) {
    accounts.createAccount("anna@example.org", "secret12", true);
    // Without this login there would be no proof of the old password for the reset to end.
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::Ok);
    auto token = accounts.startReset("anna@example.org");
    ASSERT_TRUE(token && accounts.finishReset(*token, "newpass1"));
    EXPECT_EQ(login("anna@example.org", "secret12"), LoginStatus::WrongPassword);
}

TEST_P(AccountsTest, ASessionLastsItsTimeAndEndsWhenAsked) {
    NewAccount made = accounts.createAccount("anna@example.org", "secret12", true);
    auto session = accounts.startSession(made.playerId);
    // Two sessions of one player are separate: ending the first leaves the second to run out by
    // the clock.
    auto other = accounts.startSession(made.playerId);
    ASSERT_TRUE(session && other);
    EXPECT_NE(*session, *other);
    EXPECT_EQ(accounts.sessionPlayer(*session), made.playerId);
    accounts.endSession(*session);
    EXPECT_EQ(accounts.sessionPlayer(*session), std::nullopt);
    now += Accounts::kSessionSeconds;
    EXPECT_EQ(accounts.sessionPlayer(*other), std::nullopt);
}

// TEST_P bodies run only once instantiated; each one runs for both back ends, with backendName
// labelling the runs.
INSTANTIATE_TEST_SUITE_P(Backends, AccountsTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
