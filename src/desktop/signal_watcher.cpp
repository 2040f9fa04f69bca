#include "desktop/signal_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <iterator>

#include "platform/quit_request.h"

namespace quenby {

namespace {

std::array<int, 2> pipeEnds = {-1, -1};
// Closing the terminal (SIGHUP), SIGTERM and Ctrl+C end the program as a
// quit does.
constexpr int kQuitSignals[] = {SIGHUP, SIGTERM, SIGINT};
struct sigaction previous[std::size(kQuitSignals)]{};

// Only async-signal-safe calls here.
void onSignalArrived(int) {
    int saved = errno;
    // A transfer that blocks the main thread sees this and gives up.
    noteQuitRequest();
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    clearQuitRequest();
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignalArrived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &previous[i]);
        // A program started with nohup keeps ignoring the hangup.
        if (kQuitSignals[i] == SIGHUP && previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kQuitSignals[i], &action, nullptr);
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    installed_ = true;
}

SignalWatcher::~SignalWatcher() {
    if (!installed_) return;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
        ::sigaction(kQuitSignals[i], &previous[i], nullptr);
    }
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds = {-1, -1};
    clearQuitRequest();
}

void SignalWatcher::drain() {
    std::array<char, 64> bytes;
    bool any = false;
    while (::read(pipeEnds[0], bytes.data(), bytes.size()) > 0) any = true;
    if (any && onSignal_) onSignal_();
}

}  // namespace quenby
