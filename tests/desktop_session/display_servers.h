#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenby::testing {

// A real X server (Xvfb) of 1920 × 1080 on a display number of its own,
// with openbox managing its windows. The destructor ends both.
class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Both run and the window manager has announced itself.
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
    bool ready_ = false;
};

// Weston on its headless back end, on a socket of its own in runtimeDir.
class WaylandSession {
public:
    explicit WaylandSession(const std::string& runtimeDir);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool ready() const { return ready_; }
    const std::string& socketName() const { return socket_; }

private:
    pid_t compositor_ = -1;
    std::string socket_;
    bool ready_ = false;
};

// Runs a tool to its end (at most limit), calling whileWaiting meanwhile,
// and gives its standard output; none when it failed or took too long.
std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::function<void()>& whileWaiting = {},
                                   std::chrono::milliseconds limit = std::chrono::seconds(10));

// Calls step until done is true or limit ran out; true when done.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace quenby::testing
