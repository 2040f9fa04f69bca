#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace quenby {

// Turns SIGHUP, SIGTERM and SIGINT into a call on the main thread: the handler only
// writes a byte to a pipe, and the event loop reads it and calls back.
// One watcher at a time; the previous handlers come back when it goes.
class SignalWatcher {
public:
    explicit SignalWatcher(std::function<void()> onSignal);
    ~SignalWatcher();

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    bool installed() const { return installed_; }

private:
    void drain();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace quenby
