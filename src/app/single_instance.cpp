/*
 * Decides by a file lock which start is the first and lets later ones reach it over a local
 * socket. claim either takes the lock and listens, or connects to the holder, sends the raise
 * request and waits for the answer. On the first start's side acceptRequests runs from the event
 * loop, calls the raise callback and answers.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdlib>

namespace quenby {

namespace {
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr QByteArrayView kRaiseAnswer = "ok\n";
constexpr int kAnswerWaitMs = 3000;
// A start that holds the lock may still be on its way to listening.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 100;

// Letters, digits, '.', '-' and '_' of a display name; the rest as '_'.
std::string fileNamePart(const QString& text) {
    // The result is a single path component: the X display ":0" becomes "_0", and a '/' cannot
    // lead into another folder.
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

SingleInstance::~SingleInstance() {
    server_.close();
    // Closing the descriptor releases the lock. The lock file itself stays, and a later start
    // locks it again.
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::optional<std::string> SingleInstance::basePath(const QString& platformName) {
    QString display;
    if (platformName.startsWith("wayland")) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0");
    } else if (platformName == "xcb") {
        display = qEnvironmentVariable("DISPLAY");
    }
    // With xcb, display ":0" and the runtime folder "/run/user/1000", the base is
    // "/run/user/1000/quenby-cruise-xcb-_0".
    if (display.isEmpty()) return std::nullopt;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString() + "/quenby-cruise-" + fileNamePart(platformName) + "-" +
           fileNamePart(display);
}

SingleInstance::Role SingleInstance::claim() {
    std::string lockPath = base_ + ".lock";
    // Without O_CLOEXEC a program started from this one would inherit the descriptor and keep the
    // lock after this one ends.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return Role::Alone;
    QString socketPath = QString::fromStdString(base_ + ".socket");
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so a socket left behind by a start that crashed
        // can go.
        QLocalServer::removeServer(socketPath);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        // The lock alone makes this start the first; when listening fails, later starts find no
        // one to connect to and end up Unanswered.
        if (!server_.listen(socketPath)) return Role::First;
        connect(&server_, &QLocalServer::newConnection, this, [this] { acceptRequests(); });
        return Role::First;
    }
    // Read before close, which may overwrite errno. Errors other than a held lock mean that
    // locking does not work here, so the program runs unguarded.
    bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(lockFd_);
    lockFd_ = -1;
    if (!heldElsewhere) return Role::Alone;
    // The pauses add up to 20 * 100 ms = 2 s, besides the time the connection attempts take. Once
    // connected there is no second try: a failure from then on is Unanswered.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kAnswerWaitMs)) {
            socket.write(kRaiseRequest.data(), kRaiseRequest.size());
            if (!socket.waitForBytesWritten(kAnswerWaitMs)) return Role::Unanswered;
            // The answer may arrive in pieces, so this waits for all 3 bytes; the time limit
            // starts anew with each piece.
            while (socket.bytesAvailable() < kRaiseAnswer.size()) {
                if (!socket.waitForReadyRead(kAnswerWaitMs)) return Role::Unanswered;
            }
            return socket.readAll().startsWith(kRaiseAnswer) ? Role::Second : Role::Unanswered;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return Role::Unanswered;
}

void SingleInstance::acceptRequests() {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        // The socket may be emitting a signal when it disconnects, so it is deleted later, from
        // the event loop.
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // A partial request stays in the socket's buffer until a later readyRead completes its
            // 6 bytes.
            if (client->bytesAvailable() < kRaiseRequest.size()) return;
            QByteArray request = client->read(kRaiseRequest.size());
            if (request == kRaiseRequest) {
                if (raise_) raise_();
                client->write(kRaiseAnswer.data(), kRaiseAnswer.size());
                client->flush();
            }
            // An unknown request is hung up on without an answer, which the other side reports as
            // Unanswered.
            client->disconnectFromServer();
        });
    }
}

}  // namespace quenby
