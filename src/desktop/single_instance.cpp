#include "desktop/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "app/console.h"

namespace quenby {

namespace {
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr QByteArrayView kRaiseAnswer = "ok\n";
constexpr int kAnswerWaitMs = 3000;
// A start that holds the lock may still be on its way to listening.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 100;

// The address of a local socket at path; false when the path is too long.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits up to ms for fd to be ready for events; false on a timeout or error.
bool waitFor(int fd, short events, int ms) {
    pollfd watched{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

// Asks the start listening at path to raise its window: true when it
// answered so, none when nobody listens there (yet).
std::optional<bool> askToRaise(const std::string& path) {
    sockaddr_un address;
    if (!socketAddress(path, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    if (::send(fd, kRaiseRequest.data(), std::size_t(kRaiseRequest.size()), MSG_NOSIGNAL) !=
        kRaiseRequest.size()) {
        return false;
    }
    QByteArray answer;
    while (answer.size() < kRaiseAnswer.size()) {
        if (!waitFor(fd, POLLIN, kAnswerWaitMs)) return false;
        char buffer[16];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        answer.append(buffer, got);
    }
    return answer.startsWith(kRaiseAnswer);
}

// Opens (or makes) a lock file of this user's at path: a regular file,
// reached without following a link. -1, and what is wrong, otherwise.
int openOwnLock(const std::string& path, std::string& problem) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                    0600);
    if (fd < 0) {
        problem = errno == EISDIR  ? "is a folder, not a lock file"
                  : errno == ELOOP ? "is a link, not a lock file"
                                   : std::string("cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "is not a regular file";
    } else if (info.st_uid != ::geteuid()) {
        problem = "belongs to another user";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// Removes a socket that nobody listens on any more; what is no socket
// stays.
void removeStaleSocket(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
}

// Letters, digits, '.', '-' and '_' of a display name; the rest as '_'.
std::string fileNamePart(const QString& text) {
    std::string part;
    for (QChar c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        part += plain ? char(c.unicode()) : '_';
    }
    return part;
}
}  // namespace

SingleInstance::SingleInstance(std::string base) : base_(std::move(base)) {}

// A start that connected, with what it has sent so far.
struct SingleInstance::Client {
    int fd;
    std::unique_ptr<QSocketNotifier> readable;
    QByteArray received;
};

SingleInstance::~SingleInstance() {
    for (auto& client : clients_) {
        client->readable.reset();
        ::close(client->fd);
    }
    listening_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::optional<std::string> SingleInstance::basePath(const QString& platformName) {
    QString display;
    if (platformName.startsWith("wayland")) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0");
    } else if (platformName == "xcb") {
        display = qEnvironmentVariable("DISPLAY");
    }
    if (display.isEmpty()) return std::nullopt;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString() + "/quenby-cruise-" + fileNamePart(platformName) + "-" +
           fileNamePart(display);
}

SingleInstance::Role SingleInstance::claim() {
    const std::string socketPath = base_ + ".socket";
    // What stands at the lock's path and is no lock file of this user's (a
    // folder, a link, another user's file) must not switch the guard off:
    // a second name is tried, and then the socket alone.
    const std::string lockPaths[] = {base_ + ".lock", base_ + ".2.lock"};
    for (const std::string& lockPath : lockPaths) {
        std::string problem;
        lockFd_ = openOwnLock(lockPath, problem);
        if (lockFd_ >= 0) return claimWithLock(socketPath);
        const bool last = &lockPath == &lockPaths[std::size(lockPaths) - 1];
        printErrorLine("quenby: " + lockPath + " " + problem + "; " +
                       (last ? "a running copy is looked for by its socket alone"
                             : lockPaths[1] + " is used instead"));
    }
    if (std::optional<bool> raised = askToRaise(socketPath)) {
        return *raised ? Role::Second : Role::Unanswered;
    }
    removeStaleSocket(socketPath);
    listen(socketPath);
    return Role::First;
}

SingleInstance::Role SingleInstance::claimWithLock(const std::string& socketPath) {
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so a socket left behind by a start that crashed
        // can go.
        removeStaleSocket(socketPath);
        listen(socketPath);
        return Role::First;
    }
    bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(lockFd_);
    lockFd_ = -1;
    if (!heldElsewhere) return Role::Alone;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (std::optional<bool> raised = askToRaise(socketPath)) {
            return *raised ? Role::Second : Role::Unanswered;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return Role::Unanswered;
}

// Listens on a socket only the user may reach; false when it cannot.
bool SingleInstance::listen(const std::string& socketPath) {
    sockaddr_un address;
    if (!socketAddress(socketPath, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    if (::chmod(socketPath.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(socketPath.c_str());
        return false;
    }
    listenFd_ = fd;
    socketPath_ = socketPath;
    listening_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listening_.get(), &QSocketNotifier::activated, this, [this] { acceptRequests(); });
    return true;
}

void SingleInstance::acceptRequests() {
    int fd;
    while ((fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Client* added = client.get();
        connect(added->readable.get(), &QSocketNotifier::activated, this,
                [this, added] { readRequest(*added); });
        clients_.push_back(std::move(client));
    }
}

// Reads what a client sent; once the request is whole it is answered and
// the client let go, as it is when it hangs up or fails.
void SingleInstance::readRequest(Client& client) {
    char buffer[64];
    ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) client.received.append(buffer, got);
    if (got > 0 && client.received.size() < kRaiseRequest.size()) return;
    if (client.received.left(kRaiseRequest.size()) == kRaiseRequest) {
        if (raise_) raise_();
        ::send(client.fd, kRaiseAnswer.data(), std::size_t(kRaiseAnswer.size()), MSG_NOSIGNAL);
    }
    drop(client);
}

void SingleInstance::drop(Client& client) {
    ::close(client.fd);
    // The notifier that called goes later, once its signal has returned.
    client.readable->setEnabled(false);
    client.readable.release()->deleteLater();
    std::erase_if(clients_, [&](const auto& kept) { return kept.get() == &client; });
}

}  // namespace quenby
