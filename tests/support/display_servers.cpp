#include "support/display_servers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace quenby::testing {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long each server may take to come up. A server that ends before is
// reported at once, with what it wrote.
constexpr auto kStartLimit = 20s;
// How long a server may take to end when asked before it is killed.
constexpr auto kStopLimit = 5s;

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

std::string endText(const ChildEnd& end) {
    return end.exited ? "exit code " + std::to_string(end.code)
                      : "signal " + std::to_string(end.signal);
}

void stop(std::unique_ptr<ChildProcess>& child) {
    if (!child) return;
    child->signal(SIGTERM);
    child->waitFor(kStopLimit);
    child.reset();
}

// The server's display number, as Xvfb writes it to the pipe once it
// accepts clients; an explanation when it ended or took too long first.
struct DisplayNumber {
    std::string number;
    std::string failure;
};

DisplayNumber readDisplayNumber(int pipe, ChildProcess& server) {
    auto deadline = Clock::now() + kStartLimit;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd wait{pipe, POLLIN, 0};
        int polled = ::poll(&wait, 1, millisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            return {"", "Xvfb did not name its display within " +
                            std::to_string(kStartLimit.count()) + " s"};
        }
        char buffer[32];
        ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Every writer is gone: the server ended without naming a display.
            auto end = server.waitFor(kStopLimit);
            return {"", "Xvfb ended before it named its display" +
                            (end ? " (" + endText(*end) + ")" : std::string())};
        }
        text.append(buffer, std::size_t(got));
    }
    return {text.substr(0, text.find('\n')), ""};
}

// One property of a window as 32-bit values; none when the window or the
// property is not there.
std::optional<std::vector<std::uint32_t>> property(xcb_connection_t* connection,
                                                   xcb_window_t window, xcb_atom_t name,
                                                   xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 16), nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::vector<std::uint32_t>> values;
    if (reply->type == type && reply->format == 32) {
        auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.emplace(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()),
        nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

// Watches the root window of a display for a window manager that has
// announced itself as the desktop standard asks: the root names a check
// window which names itself (a manager that has gone leaves a root naming a
// window that is gone or names nothing), and the manager has published its
// desktops, which openbox does once it has taken the screen and set up.
class ManagerWatch {
public:
    explicit ManagerWatch(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Property changes on the root wake the wait below.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        check_ = atom(connection_, "_NET_SUPPORTING_WM_CHECK");
        currentDesktop_ = atom(connection_, "_NET_CURRENT_DESKTOP");
    }
    ~ManagerWatch() { xcb_disconnect(connection_); }
    ManagerWatch(const ManagerWatch&) = delete;
    ManagerWatch& operator=(const ManagerWatch&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }

    // What is still missing; empty once the manager is there.
    std::string missing() {
        auto named = property(connection_, root_, check_, XCB_ATOM_WINDOW);
        if (!named || named->size() != 1) return "the root window names no check window";
        auto self = property(connection_, named->front(), check_, XCB_ATOM_WINDOW);
        if (!self || *self != *named) return "the check window does not name itself";
        if (!property(connection_, root_, currentDesktop_, XCB_ATOM_CARDINAL)) {
            return "no current desktop is published";
        }
        return "";
    }

    // Waits for a change on the root window (at most limit); false when
    // the connection broke.
    bool waitForChange(std::chrono::milliseconds limit) {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::free(event);
            changed = true;
        }
        if (!changed) {
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&wait, 1, int(limit.count()));
        }
        return connected();
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t check_ = XCB_ATOM_NONE, currentDesktop_ = XCB_ATOM_NONE;
};

// A client can connect to the socket: the compositor listens on it (its
// file appears a moment before that).
bool acceptsClients(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return false;
    bool connected =
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return connected;
}

// Asks missing what the server still lacks until nothing (it is ready),
// calling waitABit in between; an explanation when the server ended, the
// wait broke off or the limit ran out first.
std::string awaitReadiness(ChildProcess& server, const std::string& program,
                           const std::function<std::string()>& missing,
                           const std::function<bool()>& waitABit) {
    auto deadline = Clock::now() + kStartLimit;
    for (std::string lacking = missing(); !lacking.empty(); lacking = missing()) {
        if (auto end = server.waitFor(0ms)) {
            return program + " ended at start-up (" + endText(*end) + "): " + lacking;
        }
        if (Clock::now() >= deadline) {
            return program + " was not ready within " + std::to_string(kStartLimit.count()) +
                   " s: " + lacking;
        }
        if (!waitABit()) return "the wait for " + program + " broke off: " + lacking;
    }
    return "";
}

}  // namespace

XDisplay::XDisplay(int width, int height) {
    startServer(width, height);
    if (ready()) startManager();
}

XDisplay::~XDisplay() {
    stop(manager_);
    stop(server_);
}

void XDisplay::startServer(int width, int height) {
    // -displayfd: the server tries display numbers until it holds one, and
    // writes it once it accepts clients. -noreset: otherwise the server
    // resets whenever its last client leaves, and turns away a client that
    // is connecting just then (openbox at its start, which then ends).
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        failure_ = "no pipe for the display number";
        return;
    }
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd",
                                 std::to_string(ChildProcess::kPassedDescriptor), "-nolisten",
                                 "tcp", "-noreset", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24"},
        std::map<std::string, std::string>{}, serverOutput_.path(), pipe[1]);
    // Only the server holds the writing end now, so its end ends the read.
    ::close(pipe[1]);
    if (!server_->started()) {
        ::close(pipe[0]);
        failure_ = "Xvfb could not be started";
        return;
    }
    DisplayNumber display = readDisplayNumber(pipe[0], *server_);
    ::close(pipe[0]);
    failure_ = display.failure;
    if (ready()) name_ = ":" + display.number;
}

void XDisplay::startManager() {
    manager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::map<std::string, std::string>{{"DISPLAY", name_}}, managerOutput_.path());
    if (!manager_->started()) {
        failure_ = "openbox could not be started";
        return;
    }
    // A window mapped before the manager has taken the screen stays
    // unmanaged, so the display is ready only once the manager is there.
    // The manager's end is looked at between changes of the root window.
    ManagerWatch watch(name_);
    if (!watch.connected()) {
        failure_ = "no connection to " + name_ + " to watch for openbox";
        return;
    }
    failure_ = awaitReadiness(
        *manager_, "openbox", [&] { return watch.missing(); },
        [&] { return watch.waitForChange(100ms); });
}

std::string XDisplay::diagnostics() const {
    std::string text = "display '" + name_ + "'";
    if (!failure_.empty()) text += ": " + failure_;
    if (server_) text += "\nXvfb: " + server_->standardError();
    if (manager_) text += "\nopenbox: " + manager_->standardError();
    return text;
}

void XDisplay::killServer() {
    if (!server_) return;
    server_->signal(SIGKILL);
    server_->waitFor(kStopLimit);
}

WaylandDisplay::WaylandDisplay(const std::string& runtimeDir)
    : socket_("wayland-quenby-" + std::to_string(::getpid())) {
    compositor_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", "--socket=" + socket_,
                                 "--idle-time=0"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtimeDir}}, output_.path());
    if (!compositor_->started()) {
        failure_ = "weston could not be started";
        return;
    }
    std::filesystem::path socket = std::filesystem::path(runtimeDir) / socket_;
    failure_ = awaitReadiness(
        *compositor_, "weston",
        [&] { return acceptsClients(socket) ? "" : "its socket takes no clients"; },
        [] {
            std::this_thread::sleep_for(20ms);
            return true;
        });
}

WaylandDisplay::~WaylandDisplay() {
    stop(compositor_);
}

std::string WaylandDisplay::diagnostics() const {
    std::string text = "socket '" + socket_ + "'";
    if (!failure_.empty()) text += ": " + failure_;
    return text + "\nweston: " + compositor_->standardError();
}

}  // namespace quenby::testing
