/*
 * Handles player accounts: it normalises addresses, hashes and checks passwords, and issues the
 * tokens for confirmation, password reset and sessions. Storage gets only a token's hash, so a
 * token that comes back is hashed again before it is looked up. A login passes the wrong-password
 * limits first, then a short-lived proof kept in memory, and only then the slow Argon2id check,
 * whose success leaves the next proof. A mutex guards the proofs and a semaphore bounds the hash
 * runs. initialise() belongs before the rest, as libsodium needs its start-up first.
 */
#include "portal/accounts.h"

#include <sodium.h>

#include <algorithm>

namespace quenby::portal {

namespace {

constexpr std::size_t kTokenBytes = 32;

// sodium_bin2hex also writes a closing NUL, hence the extra byte that is popped off again: 32
// bytes need room for 65 characters and give 64 digits.
std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

}  // namespace

// At least one hash slot is made, because with none the first acquire() would wait forever. The
// proof key is drawn anew for each object, so a proof counts only in the object that made it.
Accounts::Accounts(Storage& storage, const PortalConfig& config, std::function<std::int64_t()> now)
    : storage_(storage),
      config_(config),
      now_(std::move(now)),
      hashSlots_(std::max<std::ptrdiff_t>(1, config.passwordHashesAtOnce)) {
    crypto_auth_keygen(proofKey_.data());
}

bool Accounts::initialise() {
    // sodium_init answers 0 the first time and 1 when it has already run, so a repeated call still
    // gives true.
    return sodium_init() >= 0;
}

std::optional<std::string> Accounts::normalEmail(std::string_view email) {
    if (email.empty() || email.size() > kMaxEmail) return std::nullopt;
    std::size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == email.size() ||
        email.find('@', at + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string lower;
    for (char c : email) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
        lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return lower;
}

// The limits count bytes, so a letter that takes two bytes in UTF-8 counts twice.
bool Accounts::acceptablePassword(std::string_view password) {
    if (password.size() < kMinPassword || password.size() > kMaxPassword) return false;
    for (char c : password) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::optional<std::string> Accounts::hashPassword(std::string_view password) const {
    std::string hash(crypto_pwhash_STRBYTES, '\0');
    // Waits here while all slots are taken. The slot is given back before the result is looked at,
    // so a failed run (libsodium could not get the memory) does not keep it.
    hashSlots_.acquire();
    int made = crypto_pwhash_str(hash.data(), password.data(), password.size(), config_.passwordOps,
                                 config_.passwordMemoryKiB * 1024);
    hashSlots_.release();
    if (made != 0) return std::nullopt;
    // The buffer has libsodium's fixed size and is filled up with NULs; the stored string ends at
    // the first one.
    hash.resize(hash.find('\0'));
    return hash;
}

// The salt and costs are read from the hash string itself, so hashes made under earlier settings
// still verify.
bool Accounts::verifyPassword(const std::string& hash, std::string_view password) const {
    hashSlots_.acquire();
    bool right = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    hashSlots_.release();
    return right;
}

std::string Accounts::tokenHash(std::string_view token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return hex(digest, sizeof digest);
}

std::string Accounts::randomToken() {
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::optional<std::string> Accounts::newToken(const std::string& kind, std::int64_t playerId,
                                              std::int64_t lifetime) {
    std::string token = randomToken();
    // Expiry is stored as an absolute time: a reset token made at 1000 lasts until 1000 + 3600 =
    // 4600.
    if (!storage_.addToken(tokenHash(token), kind, playerId, now_() + lifetime)) {
        return std::nullopt;
    }
    return token;
}

NewAccount Accounts::createAccount(std::string_view email, std::string_view password,
                                   bool confirmed) {
    NewAccount account;
    auto address = normalEmail(email);
    // The cheap checks come before the hash, so bad input never takes a hash slot. The outcome
    // stays Failed for them.
    if (!address || !acceptablePassword(password)) return account;
    auto hash = hashPassword(password);
    if (!hash) return account;
    account.outcome = storage_.createPlayer(*address, *hash, confirmed, now_(), &account.playerId);
    if (account.outcome != Outcome::Done || confirmed) return account;
    auto token = newToken("confirm", account.playerId, kConfirmSeconds);
    if (!token) {
        account.outcome = Outcome::Failed;
        return account;
    }
    account.confirmToken = *token;
    return account;
}

std::optional<std::int64_t> Accounts::confirm(std::string_view token) {
    auto player = storage_.useToken(tokenHash(token), "confirm", now_());
    if (!player || !storage_.setConfirmed(*player)) return std::nullopt;
    return player;
}

Accounts::Mac Accounts::proofOf(const Player& player, std::string_view password) const {
    // The stored hash is part of the message, so a changed password ends
    // every proof of the old one.
    std::string message(password);
    // The NUL marks where the password ends. A hash from hashPassword holds none, so two different
    // pairs cannot run together into the same message.
    message += '\0';
    message += player.passwordHash;
    Mac mac{};
    crypto_auth(mac.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                proofKey_.data());
    sodium_memzero(message.data(), message.size());
    return mac;
}

bool Accounts::provenRecently(const Player& player, std::string_view password) {
    // The MAC is worked out before the lock is taken, so other logins wait only for the map
    // lookup.
    Mac mac = proofOf(player, password);
    std::lock_guard lock(proofsMutex_);
    auto found = proofs_.find(player.id);
    if (found == proofs_.end()) return false;
    // Using a proof does not prolong it: one made at 1000 expires at 1900, and from then on a full
    // check is due.
    if (found->second.expiresAt <= now_()) {
        proofs_.erase(found);
        return false;
    }
    // The comparison takes the same time wherever the bytes differ. A mismatch keeps the entry and
    // merely sends the caller on to the Argon2id check.
    return sodium_memcmp(found->second.mac.data(), mac.data(), mac.size()) == 0;
}

void Accounts::rememberProof(const Player& player, std::string_view password) {
    Mac mac = proofOf(player, password);
    std::int64_t now = now_();
    std::lock_guard lock(proofsMutex_);
    // Expired proofs go as new ones come, so the map stays small.
    for (auto it = proofs_.begin(); it != proofs_.end();) {
        it = it->second.expiresAt <= now ? proofs_.erase(it) : std::next(it);
    }
    // One proof is kept per player; a newer one replaces it.
    proofs_[player.id] = {mac, now + kProofSeconds};
}

Login Accounts::checkLogin(std::string_view email, std::string_view password,
                           const std::string& peerAddress, const std::string& machine) {
    Login login;
    auto address = normalEmail(email);
    if (!address) {
        login.status = LoginStatus::NoSuchUser;
        return login;
    }
    static const std::string kAccountPrefix = "wrong-password:account:";
    std::int64_t now = now_();
    // Rounds down to the start of the window, so hits within it share one counter: with a window
    // of 300, the times 900 to 1199 all give 900.
    std::int64_t window = now - now % config_.wrongPasswordWindowSeconds;
    std::string addressKey = "wrong-password:address:" + peerAddress;
    auto found = storage_.loginFacts(*address, kAccountPrefix, addressKey, window, machine);
    // The outer optional is empty when the read failed, which leaves the status Failed; the inner
    // one is empty when no player has the address.
    if (!found) return login;
    if (!*found) {
        login.status = LoginStatus::NoSuchUser;
        return login;
    }
    login.player = (*found)->player;
    login.machineBanned = (*found)->machineBanned;
    std::string accountKey = kAccountPrefix + std::to_string(login.player.id);
    // Over the limit nothing is checked, not even against a kept proof: a
    // right guess must not get through where a wrong one is refused.
    if ((*found)->accountHits >= kWrongPerAccount || (*found)->addressHits >= kWrongPerAddress) {
        login.status = LoginStatus::Limited;
        return login;
    }
    if (provenRecently(login.player, password)) {
        // A ban is reported only once the password has proved right, here as well as after the
        // full check.
        login.status = login.player.banned ? LoginStatus::Banned : LoginStatus::Ok;
        return login;
    }
    if (!verifyPassword(login.player.passwordHash, password)) {
        storage_.hit(accountKey, window);
        storage_.hit(addressKey, window);
        login.status = LoginStatus::WrongPassword;
        return login;
    }
    // Must come before rememberProof: it may replace player.passwordHash, and the proof covers
    // that hash. In the other order the next login would load the new hash and find its proof
    // useless.
    rehashIfOutdated(login.player, password);
    rememberProof(login.player, password);
    login.status = login.player.banned ? LoginStatus::Banned : LoginStatus::Ok;
    return login;
}

void Accounts::rehashIfOutdated(Player& player, std::string_view password) {
    // A hash made with other costs than the settings' is made again, now
    // that the password is at hand.
    if (crypto_pwhash_str_needs_rehash(player.passwordHash.c_str(), config_.passwordOps,
                                       config_.passwordMemoryKiB * 1024) == 0) {
        return;
    }
    auto hash = hashPassword(password);
    // The player's copy changes only when storage took the new hash, so the two stay alike. A
    // failure here does not fail the login.
    if (hash && storage_.setPasswordHash(player.id, *hash)) player.passwordHash = *hash;
}

std::optional<std::string> Accounts::startReset(std::string_view email) {
    auto address = normalEmail(email);
    if (!address) return std::nullopt;
    auto found = storage_.playerByEmail(*address);
    if (!found || !*found) return std::nullopt;
    std::int64_t id = (*found)->id;
    // Earlier links are dropped first, and when that fails no new one is made, so an old link
    // cannot stay valid beside it.
    if (!storage_.dropTokens(id, "reset")) return std::nullopt;
    return newToken("reset", id, kResetSeconds);
}

bool Accounts::finishReset(std::string_view token, std::string_view newPassword) {
    if (!acceptablePassword(newPassword)) return false;
    // Hashing comes before the token is used up, so an unacceptable password or a failed hash
    // leaves the link good for another try.
    auto hash = hashPassword(newPassword);
    if (!hash) return false;
    auto player = storage_.useToken(tokenHash(token), "reset", now_());
    if (!player || !storage_.setPasswordHash(*player, *hash)) return false;
    // Opening the mailed link proves the address too.
    storage_.setConfirmed(*player);
    // The key must match the one checkLogin builds from its account prefix, or the player would
    // stay locked out after the reset.
    storage_.clearHits("wrong-password:account:" + std::to_string(*player));
    return true;
}

std::optional<std::string> Accounts::startSession(std::int64_t playerId) {
    return newToken("session", playerId, kSessionSeconds);
}

std::optional<std::int64_t> Accounts::sessionPlayer(std::string_view token) {
    return storage_.tokenPlayer(tokenHash(token), "session", now_());
}

void Accounts::endSession(std::string_view token) {
    storage_.dropToken(tokenHash(token));
}

}  // namespace quenby::portal
