#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenby {

// One running program per user and desktop. The first start holds a lock
// in the user's runtime folder and listens on a local socket beside it; a
// later start on the same display asks it to raise its window and ends.
// The socket is a plain Unix-domain stream socket watched by the event
// loop, so the program does not load the toolkit's network library (and
// the Kerberos and proxy libraries it needs) for it.
class SingleInstance : public QObject {
public:
    enum class Role {
        First,       // this start holds the lock and listens
        Second,      // another start holds it and was asked to raise its window
        Unanswered,  // another start holds it but did not take the request
        Alone,       // no desktop or no runtime folder: nothing to guard
    };

    // The lock is base + ".lock", the socket base + ".socket".
    explicit SingleInstance(std::string base);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock or, when another start holds it, asks that one to raise.
    // Where no lock file of this user's can be had at base + ".lock", it
    // says so on standard error and tries base + ".2.lock", then the socket
    // alone.
    Role claim();
    // What the first start does when a later one asks.
    void onRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

    // The base for the platform and display this program runs on, in the
    // user's runtime folder; none on platforms without a desktop.
    static std::optional<std::string> basePath(const QString& platformName);

private:
    struct Client;
    Role claimWithLock(const std::string& socketPath);
    bool listen(const std::string& socketPath);
    void acceptRequests();
    void readRequest(Client& client);
    void drop(Client& client);

    std::string base_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;  // while listening
    std::unique_ptr<QSocketNotifier> listening_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::function<void()> raise_;
};

}  // namespace quenby
