/*
 * Runs a private X server and a window manager as child processes and works the windows on them
 * through short xdotool runs. The start needs a strict order: the server, then its display number,
 * then the manager, which gets that number as DISPLAY. An empty name_ marks a failed start, and a
 * failed or timed-out xdotool run comes back as an empty optional.
 */
#include "virtual_display.h"

#include <signal.h>

#include <thread>

namespace quenby::testing {

using namespace std::chrono_literals;

VirtualDisplay::VirtualDisplay() {
    // -displayfd writes the number of the display it took to standard output.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                 "800x600x24"},
        std::map<std::string, std::string>{}, serverOutput_.path());
    if (!server_->waitForOutput("", 20s)) return;
    std::string number = server_->standardOutput();
    // Only the first line counts: "7\n" becomes "7" and the name ":7".
    number = number.substr(0, number.find('\n'));
    if (number.empty()) return;
    name_ = ":" + number;
    manager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox"}, std::map<std::string, std::string>{{"DISPLAY", name_}},
        managerOutput_.path());
    // A window mapped while the manager is still starting may stay
    // unmanaged and unmapped: the display is ready once the manager
    // publishes its desktops.
    auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!xdotool({"get_desktop"}, 5s)) {
        // The time is checked only after a failed try, which may itself take 5 seconds, so the
        // wait can run past 20. Both children are kept on giving up, so that diagnostics() can
        // still quote them.
        if (std::chrono::steady_clock::now() > giveUp) {
            name_.clear();
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
}

VirtualDisplay::~VirtualDisplay() {
    // The manager is a client of the server, so it goes first.
    manager_.reset();
    if (server_) server_->signal(SIGTERM);
    if (server_) server_->waitFor(5s);
}

std::string VirtualDisplay::diagnostics() const {
    std::string text = "display '" + name_ + "'";
    if (server_) text += "\nXvfb: " + server_->standardError();
    if (manager_) text += "\nopenbox: " + manager_->standardError();
    return text;
}

void VirtualDisplay::breakConnection() {
    if (server_) server_->signal(SIGKILL);
    if (server_) server_->waitFor(5s);
}

std::optional<std::string> VirtualDisplay::xdotool(const std::vector<std::string>& arguments,
                                                   std::chrono::milliseconds limit) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess tool(argv, {{"DISPLAY", name_}}, toolOutput_.path());
    auto end = tool.waitFor(limit);
    // A timeout, death by a signal and a non-zero exit code all count as failure; success without
    // output gives an empty string, not nullopt.
    if (!end || !end->exited || end->code != 0) return std::nullopt;
    return tool.standardOutput();
}

std::optional<std::string> VirtualDisplay::waitForWindow(pid_t pid,
                                                         std::chrono::milliseconds limit) {
    // --sync blocks until a window matches, so limit bounds the wait; --all demands that both the
    // process id and the name match.
    auto found = xdotool({"search", "--sync", "--onlyvisible", "--all", "--pid",
                          std::to_string(pid), "--name", "Quenby"},
                         limit);
    if (!found) return std::nullopt;
    std::string window = found->substr(0, found->find('\n'));
    if (window.empty()) return std::nullopt;
    return window;
}

bool VirtualDisplay::tapKey(const std::string& window, const std::string& key) {
    // The window manager may still be starting: activation is tried again
    // for a while.
    auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!xdotool({"windowactivate", "--sync", window}, 5s)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(100ms);
    }
    // No window is named here, so the key goes to whichever has the focus; hence the activation
    // before it.
    return xdotool({"key", key}, 5s).has_value();
}

}  // namespace quenby::testing
