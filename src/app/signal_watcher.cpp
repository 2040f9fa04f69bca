/*
 * Carries SIGTERM and SIGINT out of the signal handler to a callback run by the Qt event loop. The
 * handler notes the quit request and writes a byte to a pipe; the notifier sees the pipe become
 * readable and drain makes the call. Pipe and previous handlers are process-wide, so one watcher
 * at a time is installed.
 */
#include "app/signal_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "platform/quit_request.h"

namespace quenby {

namespace {

std::array<int, 2> pipeEnds = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

// Only async-signal-safe calls here.
void onSignalArrived(int) {
    // The interrupted code may be about to read errno, which write can change.
    int saved = errno;
    // A transfer that blocks the main thread sees this and gives up.
    noteQuitRequest();
    char byte = 1;
    // The pipe does not block: when it is full the byte is dropped, but those already in it still
    // wake the notifier.
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    clearQuitRequest();
    // A second watcher returns here and leaves the first one's pipe and handlers alone.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignalArrived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    installed_ = true;
}

SignalWatcher::~SignalWatcher() {
    if (!installed_) return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // The old handlers are back by now, so nothing writes to the pipe, and the notifier goes
    // before the descriptor it watches is closed.
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds = {-1, -1};
    clearQuitRequest();
}

void SignalWatcher::drain() {
    // Signals that arrived together are emptied out in one go and give a single callback.
    std::array<char, 64> bytes;
    bool any = false;
    while (::read(pipeEnds[0], bytes.data(), bytes.size()) > 0) any = true;
    if (any && onSignal_) onSignal_();
}

}  // namespace quenby
