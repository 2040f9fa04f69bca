#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace quenby {

// One running program per user and desktop. The first start holds a lock
// in the user's runtime folder and listens on a local socket beside it; a
// later start on the same display asks it to raise its window and ends.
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
    Role claim();
    // What the first start does when a later one asks.
    void onRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

    // The base for the platform and display this program runs on, in the
    // user's runtime folder; none on platforms without a desktop.
    static std::optional<std::string> basePath(const QString& platformName);

private:
    void acceptRequests();

    std::string base_;
    int lockFd_ = -1;
    QLocalServer server_;
    std::function<void()> raise_;
};

}  // namespace quenby
