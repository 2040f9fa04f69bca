#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "support/temp_folder.h"

namespace quenby::testing {

// An X server of the test's own (Xvfb on the first free display) with the
// openbox window manager, which gives the program's window the keyboard.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"; empty when the server or the window manager did not start.
    const std::string& name() const { return name_; }
    // The display's name and what the server and the window manager said,
    // for the message of a failed test.
    std::string diagnostics() const;
    // Ends the server at once, as a crash of the display server would.
    void breakConnection();

    // The visible window of the process, once it is there (at most limit).
    std::optional<std::string> waitForWindow(pid_t pid, std::chrono::milliseconds limit);
    // Activates the window and taps the key (an xdotool key name) through
    // the server, as a player's key press arrives; false when it failed.
    bool tapKey(const std::string& window, const std::string& key);

private:
    // Runs xdotool on this display; its standard output when it succeeded.
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments,
                                       std::chrono::milliseconds limit);

    test::TempFolder serverOutput_, managerOutput_, toolOutput_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    std::string name_;
};

}  // namespace quenby::testing
