#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby::testing {

// A private X server (Xvfb) with openbox managing its windows. The server
// takes a free display number itself and names it, so the displays of
// tests running side by side never meet. Ready once openbox has announced
// itself on the display; the destructor ends both.
class XDisplay {
public:
    XDisplay(int width, int height);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ready() const { return failure_.empty(); }
    // ":N"; empty when the server never named its display.
    const std::string& name() const { return name_; }
    // What failed, if anything, and what the server and the window manager
    // wrote, for the message of a failed test.
    std::string diagnostics() const;
    // Ends the server at once, as a crash of the display server would.
    void killServer();

private:
    void startServer(int width, int height);
    void startManager();

    test::TempFolder serverOutput_, managerOutput_;
    std::unique_ptr<ChildProcess> server_, manager_;
    std::string name_;
    std::string failure_;
};

// Weston on its headless back end, on a socket of its own in runtimeDir.
class WaylandDisplay {
public:
    explicit WaylandDisplay(const std::string& runtimeDir);
    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    bool ready() const { return failure_.empty(); }
    const std::string& socketName() const { return socket_; }
    // What failed, if anything, and what weston wrote (its log).
    std::string diagnostics() const;

private:
    test::TempFolder output_;
    std::unique_ptr<ChildProcess> compositor_;
    std::string socket_;
    std::string failure_;
};

}  // namespace quenby::testing
