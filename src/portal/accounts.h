#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

#include "portal/portal_config.h"
#include "portal/storage.h"

namespace quenby::portal {

enum class LoginStatus { Ok, NoSuchUser, WrongPassword, Limited, Banned, Failed };

struct Login {
    LoginStatus status = LoginStatus::Failed;
    Player player;
    // The machine given to the check is banned.
    bool machineBanned = false;
};

struct NewAccount {
    // Exists: the address has an account already.
    Outcome outcome = Outcome::Failed;
    std::int64_t playerId = 0;
    // The token of the confirmation link (empty for an account confirmed at
    // once).
    std::string confirmToken;
};

// Accounts and their secrets. A password is stored as an Argon2id string
// (libsodium's crypto_pwhash_str); every token is 32 random bytes handed out
// in hex and stored only as its hash. A correct password check leaves a
// short-lived keyed proof in memory, so the next check of the same password
// costs a MAC instead of another Argon2id run; the proof's key is the
// process's own, so losing it (or running on another process) only costs
// one more Argon2id run.
class Accounts {
public:
    static constexpr std::int64_t kProofSeconds = 15 * 60;
    static constexpr std::int64_t kConfirmSeconds = 7 * 24 * 3600;
    static constexpr std::int64_t kResetSeconds = 3600;
    static constexpr std::int64_t kSessionSeconds = 12 * 3600;
    // Wrong passwords allowed in a window (a setting), per account and per
    // address.
    static constexpr std::int64_t kWrongPerAccount = 10;
    static constexpr std::int64_t kWrongPerAddress = 30;
    // The client sends at most 16 characters of a password.
    static constexpr std::size_t kMinPassword = 6;
    static constexpr std::size_t kMaxPassword = 16;
    static constexpr std::size_t kMaxEmail = 128;

    Accounts(Storage& storage, const PortalConfig& config, std::function<std::int64_t()> now);

    // libsodium's start-up; false when it cannot run.
    static bool initialise();

    // The address in lower case, or none when it is not one (one "@" with
    // text on both sides, no spaces or control characters, at most
    // kMaxEmail bytes).
    static std::optional<std::string> normalEmail(std::string_view email);
    static bool acceptablePassword(std::string_view password);

    std::optional<std::string> hashPassword(std::string_view password) const;
    bool verifyPassword(const std::string& hash, std::string_view password) const;

    NewAccount createAccount(std::string_view email, std::string_view password, bool confirmed);
    // The confirmed player; none for an unknown, used or expired token.
    std::optional<std::int64_t> confirm(std::string_view token);

    // Checks a login; the wrong-password limits apply before the password is
    // looked at. The machine's ban is read with the player (one query).
    Login checkLogin(std::string_view email, std::string_view password,
                     const std::string& peerAddress, const std::string& machine = {});

    // The token of a reset link, replacing any earlier one; none when no
    // account has the address.
    std::optional<std::string> startReset(std::string_view email);
    // Sets the new password once; false for an unknown, used or expired
    // token or an unacceptable password.
    bool finishReset(std::string_view token, std::string_view newPassword);

    std::optional<std::string> startSession(std::int64_t playerId);
    std::optional<std::int64_t> sessionPlayer(std::string_view token);
    void endSession(std::string_view token);

    // The stored form of a token.
    static std::string tokenHash(std::string_view token);
    // 32 random bytes as 64 lower-case hex digits.
    static std::string randomToken();

private:
    using Mac = std::array<unsigned char, 32>;
    struct Proof {
        Mac mac{};
        std::int64_t expiresAt = 0;
    };
    std::optional<std::string> newToken(const std::string& kind, std::int64_t playerId,
                                        std::int64_t lifetime);
    Mac proofOf(const Player& player, std::string_view password) const;
    void rehashIfOutdated(Player& player, std::string_view password);
    bool provenRecently(const Player& player, std::string_view password);
    void rememberProof(const Player& player, std::string_view password);

    Storage& storage_;
    const PortalConfig& config_;
    std::function<std::int64_t()> now_;
    std::array<unsigned char, 32> proofKey_{};
    std::mutex proofsMutex_;
    std::map<std::int64_t, Proof> proofs_;
    // Argon2id runs at once: each takes the configured memory, so these
    // bound the process's memory however many requests wait.
    mutable std::counting_semaphore<> hashSlots_;
};

}  // namespace quenby::portal
