// Measures the desktop program from outside, as a player runs it, and
// prints "name value" lines (and "#" comments) for bench/run-all.
//
//   quenby_bench_program startup --program P --peer Q [--runs N]
//     Time from exec to the first presented frame of P (run with
//     QUENBY_FIRST_FRAME_EXIT) and of the peer window Q, alternately, N
//     runs each after one warm-up run; medians and minimums in ms.
//   quenby_bench_program race [--runs N] --entry NAME PROGRAM [ARGS...]
//                             [--entry NAME PROGRAM [ARGS...]]...
//     Starts every entry in turn, N rounds after one warm-up round, and
//     times each from exec to its first top-level window being mapped on
//     the X display and to the first picture in it (more than one colour),
//     the same way for every program, which is then ended; medians and
//     minimums in ms, as NAME_window_ms, NAME_picture_ms and _min_ forms.
//   quenby_bench_program idle --name NAME [--seconds S] PROGRAM [ARGS...]
//     Starts the program, waits for its window and 2 s more, then reads
//     its CPU time over S seconds on the screen it opens with (title or
//     attract screen), and its peak resident set.
//   quenby_bench_program session --program P [--seconds S] [--music-off]
//                                [--full-game] [--full-screen]
//     Runs P in the X display of DISPLAY and reads the operating system's
//     accounting (user + system time) over S seconds on the title screen
//     and S seconds of driving after Space, per process and per thread;
//     --music-off picks "Musik Av" in the menu first; --full-game then waits
//     for the game to end (the score prompt appears, or a time limit) and
//     reports the peak resident set of the whole run; --full-screen
//     presses F11 first (the display needs a window manager).
//
// Peers run with HOME and XDG_CONFIG_HOME in a private folder, so none of
// them reads or writes the user's settings.
//
// Keys go through xdotool, which needs the window to have the focus.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

constexpr const char* kWindowName = "^Quenby Cruise";
constexpr const char* kScorePromptName = "^Registrera po";

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A child process; its standard output goes to a pipe when asked, else to
// /dev/null.
struct Child {
    pid_t pid = -1;
    int out = -1;

    static std::optional<Child> spawn(const std::vector<std::string>& argv, bool captureOutput) {
        int fds[2] = {-1, -1};
        if (captureOutput && ::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (captureOutput) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        Child child;
        int failed = posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput) ::close(fds[1]);
        if (failed != 0) {
            if (captureOutput) ::close(fds[0]);
            return std::nullopt;
        }
        child.out = captureOutput ? fds[0] : -1;
        return child;
    }

    // Reads the output until end of file or the time limit.
    std::string readAll(int timeoutMs) {
        std::string text;
        if (out < 0) return text;
        std::int64_t end = monotonicNs() + std::int64_t(timeoutMs) * 1000000;
        char buffer[4096];
        for (;;) {
            int left = int((end - monotonicNs()) / 1000000);
            if (left <= 0) break;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
        }
        return text;
    }

    // Waits for the end; SIGKILL after the time limit. The peak resident
    // set in kB comes from the operating system's accounting.
    int wait(int timeoutMs, long* maxRssKb = nullptr) {
        int status = 0;
        rusage usage{};
        std::int64_t end = monotonicNs() + std::int64_t(timeoutMs) * 1000000;
        pid_t done = 0;
        while ((done = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && monotonicNs() < end) {
            sleepSeconds(0.01);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
        }
        if (out >= 0) ::close(out);
        out = -1;
        if (maxRssKb) *maxRssKb = usage.ru_maxrss;
        return done == 0 ? -1 : status;
    }
};

// Runs a helper program to its end and returns its output.
std::string run(const std::vector<std::string>& argv, int timeoutMs = 20000) {
    auto child = Child::spawn(argv, true);
    if (!child) return {};
    std::string text = child->readAll(timeoutMs);
    child->wait(1000);
    return text;
}

std::vector<std::string> fields(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One timed start: exec to the "first-frame" line, in ms; -1 on failure.
double timeStart(const std::string& program) {
    std::int64_t before = monotonicNs();
    auto child = Child::spawn({program}, true);
    if (!child) return -1;
    std::string text = child->readAll(20000);
    child->wait(20000);
    std::size_t at = text.find("first-frame ");
    if (at == std::string::npos) return -1;
    std::int64_t shown = std::strtoll(text.c_str() + at + 12, nullptr, 10);
    return double(shown - before) / 1e6;
}

int startup(const std::string& program, const std::string& peer, int runs) {
    ::setenv("QUENBY_FIRST_FRAME_EXIT", "1", 1);
    timeStart(program);
    timeStart(peer);
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        double a = timeStart(program);
        double b = timeStart(peer);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "quenby_bench_program: a start did not report its first frame\n");
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    std::printf("# exec to first presented frame, %d alternating runs each\n", runs);
    std::printf("startup_ms %.1f\n", median(ours));
    std::printf("startup_min_ms %.1f\n", *std::min_element(ours.begin(), ours.end()));
    std::printf("peer_startup_ms %.1f\n", median(theirs));
    std::printf("peer_startup_min_ms %.1f\n", *std::min_element(theirs.begin(), theirs.end()));
    return 0;
}

// Watches the X display for top-level windows being mapped and for what
// is drawn in them: the moments a program's window becomes visible and
// shows its first picture, seen the same way for every program.
class WindowWatcher {
public:
    static std::optional<WindowWatcher> connect() {
        WindowWatcher watcher;
        watcher.connection_ = xcb_connect(nullptr, nullptr);
        xcb_connection_t* c = watcher.connection_;
        if (xcb_connection_has_error(c)) return std::nullopt;
        watcher.root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (!watcher.check(
                xcb_change_window_attributes_checked(c, watcher.root_, XCB_CW_EVENT_MASK, &mask))) {
            return std::nullopt;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (!damage || !damage->present) return std::nullopt;
        watcher.damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        return watcher;
    }
    WindowWatcher(WindowWatcher&& other) noexcept
        : connection_(std::exchange(other.connection_, nullptr)),
          root_(other.root_),
          damageEvent_(other.damageEvent_) {}
    WindowWatcher& operator=(WindowWatcher&&) = delete;
    ~WindowWatcher() {
        if (connection_) xcb_disconnect(connection_);
    }

    // Forgets the events so far (windows of a program that has ended).
    void drain() {
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // The monotonic time in ns at which the next top-level window was
    // mapped; -1 when none was within the time limit.
    std::int64_t waitForMap(int timeoutMs) {
        std::int64_t end = monotonicNs() + std::int64_t(timeoutMs) * 1000000;
        while (xcb_generic_event_t* event = nextEvent(end)) {
            std::int64_t at = monotonicNs();
            bool shown = false;
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                shown = map->event == root_ && !map->override_redirect;
                if (shown) mapped_ = map->window;
            }
            std::free(event);
            if (shown) return at;
        }
        return -1;
    }

    // After waitForMap: the time at which a top-level window first held a
    // picture (more than one colour; a window cleared to its background
    // colour shows nothing yet); -1 when none did within the time limit.
    // The X server's damage extension reports each drawing into the
    // window, whose pixels are then read. A program that replaces its
    // first window by another is followed to the new one.
    std::int64_t waitForPicture(int timeoutMs) {
        std::int64_t end = monotonicNs() + std::int64_t(timeoutMs) * 1000000;
        xcb_damage_damage_t damage = watchDamage(XCB_NONE);
        // What was drawn before the damage object existed.
        std::int64_t shown = holdsPicture() ? monotonicNs() : -1;
        while (shown < 0) {
            xcb_generic_event_t* event = nextEvent(end);
            if (!event) break;
            std::int64_t at = monotonicNs();
            int type = event->response_type & 0x7F;
            bool look = false;
            if (type == damageEvent_) {
                xcb_damage_subtract(connection_, damage, XCB_NONE, XCB_NONE);
                look = true;
            } else if (type == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->event == root_ && !map->override_redirect) {
                    mapped_ = map->window;
                    damage = watchDamage(damage);
                    look = true;
                }
            }
            std::free(event);
            if (look && holdsPicture()) shown = at;
        }
        if (damage != XCB_NONE) xcb_damage_destroy(connection_, damage);
        xcb_flush(connection_);
        return shown;
    }

private:
    WindowWatcher() = default;

    // A damage object on the mapped window, in place of the previous one
    // (none when the window has gone already).
    xcb_damage_damage_t watchDamage(xcb_damage_damage_t previous) {
        if (previous != XCB_NONE) xcb_damage_destroy(connection_, previous);
        xcb_damage_damage_t damage = xcb_generate_id(connection_);
        if (!check(xcb_damage_create_checked(connection_, damage, mapped_,
                                             XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY))) {
            return XCB_NONE;
        }
        return damage;
    }

    bool check(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }

    // The next event, waiting for it; null at the time limit or when the
    // connection broke.
    xcb_generic_event_t* nextEvent(std::int64_t endNs) {
        xcb_flush(connection_);
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
            if (xcb_connection_has_error(connection_)) return nullptr;
            int left = int((endNs - monotonicNs()) / 1000000);
            if (left <= 0) return nullptr;
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&p, 1, left);
        }
    }

    bool holdsPicture() {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, mapped_), nullptr);
        if (!geometry) return false;
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, mapped_, 0, 0,
                                              geometry->width, geometry->height, ~0u),
                                nullptr);
        std::free(geometry);
        if (!image) return false;
        bool picture = false;
        if (image->depth == 24 || image->depth == 32) {
            auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            std::size_t count = std::size_t(xcb_get_image_data_length(image)) / 4;
            for (std::size_t i = 1; i < count && !picture; ++i) {
                picture = ((pixels[i] ^ pixels[0]) & 0xFFFFFF) != 0;
            }
        }
        std::free(image);
        return picture;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t mapped_ = 0;
    std::uint8_t damageEvent_ = 0;
};

// A program of a start-up race and its times in ms.
struct RaceEntry {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> windowMs, pictureMs;
};

// One timed start of the entry, ended once its first picture is shown;
// false when its window or picture did not appear.
bool timeWindow(WindowWatcher& watcher, RaceEntry& entry) {
    watcher.drain();
    std::int64_t before = monotonicNs();
    auto child = Child::spawn(entry.argv, false);
    if (!child) return false;
    std::int64_t mapped = watcher.waitForMap(20000);
    std::int64_t shown = mapped < 0 ? -1 : watcher.waitForPicture(20000);
    ::kill(child->pid, SIGKILL);
    child->wait(20000);
    if (shown < 0) return false;
    entry.windowMs.push_back(double(mapped - before) / 1e6);
    entry.pictureMs.push_back(double(shown - before) / 1e6);
    return true;
}

void printTimes(const std::string& name, const char* what, const std::vector<double>& ms) {
    if (ms.empty()) return;
    std::printf("%s_%s_ms %.1f\n", name.c_str(), what, median(ms));
    std::printf("%s_%s_min_ms %.1f\n", name.c_str(), what, *std::min_element(ms.begin(), ms.end()));
}

int race(std::vector<RaceEntry>& entries, int runs) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "quenby_bench_program: race needs an X display (xvfb-run)\n");
        return 1;
    }
    auto watcher = WindowWatcher::connect();
    if (!watcher) {
        std::fprintf(stderr, "quenby_bench_program: cannot watch the X display's windows\n");
        return 1;
    }
    ::unsetenv("QUENBY_FIRST_FRAME_EXIT");
    for (RaceEntry& entry : entries) {
        if (!timeWindow(*watcher, entry)) {
            std::fprintf(stderr, "quenby_bench_program: %s showed no picture\n",
                         entry.name.c_str());
        }
        entry.windowMs.clear();
        entry.pictureMs.clear();
    }
    for (int round = 0; round < runs; ++round) {
        for (RaceEntry& entry : entries) {
            if (!timeWindow(*watcher, entry)) {
                std::fprintf(stderr, "quenby_bench_program: %s showed no picture in round %d\n",
                             entry.name.c_str(), round + 1);
            }
        }
    }
    std::printf(
        "# exec to the first mapped top-level window and to its first picture,"
        " %d rounds\n",
        runs);
    for (const RaceEntry& entry : entries) {
        printTimes(entry.name, "window", entry.windowMs);
        printTimes(entry.name, "picture", entry.pictureMs);
    }
    return 0;
}

// User + system time in clock ticks, of the process and of each thread.
struct CpuSample {
    std::int64_t atNs = 0;
    long process = 0;
    std::map<std::string, long> threads;  // by name; threads of one name add up
};

// utime + stime of a /proc stat line; the name in parentheses may hold spaces.
bool readStat(const std::filesystem::path& path, long& ticks, std::string* name) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    if (name) *name = line.substr(open + 1, close - open - 1);
    std::vector<std::string> rest = fields(line.substr(close + 1));
    // After the name: state is field 3, utime 14, stime 15.
    if (rest.size() < 13) return false;
    ticks = std::atol(rest[11].c_str()) + std::atol(rest[12].c_str());
    return true;
}

CpuSample sampleCpu(pid_t pid) {
    CpuSample sample;
    sample.atNs = monotonicNs();
    std::filesystem::path proc = "/proc/" + std::to_string(pid);
    readStat(proc / "stat", sample.process, nullptr);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
        long ticks = 0;
        std::string name;
        if (readStat(task.path() / "stat", ticks, &name)) sample.threads[name] += ticks;
    }
    return sample;
}

double percentOfCore(long ticks, std::int64_t ns) {
    return 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / (double(ns) / 1e9);
}

void reportCpu(const char* phase, const CpuSample& a, const CpuSample& b) {
    std::int64_t span = b.atNs - a.atNs;
    std::printf("%s_cpu_percent %.2f\n", phase, percentOfCore(b.process - a.process, span));
    for (const auto& [name, ticks] : b.threads) {
        auto before = a.threads.find(name);
        long used = ticks - (before == a.threads.end() ? 0 : before->second);
        if (used > 0)
            std::printf("# %s thread %-16s %.2f %%\n", phase, name.c_str(),
                        percentOfCore(used, span));
    }
}

long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

bool windowExists(const char* name) {
    return !fields(run({"xdotool", "search", "--name", name}, 5000)).empty();
}

// Each key is held for 0.1 s, as a finger would: the window sees the press
// and the release in different passes.
//
// The window gets the focus first and a moment to take it: a key sent
// within microseconds of the focus can arrive before the toolkit has
// made the window the focus window, and is then dropped.
void keys(const std::string& window, const std::vector<std::string>& names) {
    run({"xdotool", "windowfocus", "--sync", window}, 5000);
    sleepSeconds(0.3);
    for (const std::string& key : names) {
        run({"xdotool", "keydown", key}, 5000);
        sleepSeconds(0.1);
        run({"xdotool", "keyup", key}, 5000);
        sleepSeconds(0.25);
    }
}

// The program on the screen it opens with: CPU over the seconds after its
// window appeared and settled, and the peak resident set.
int idle(const std::string& name, const std::vector<std::string>& argv, double seconds) {
    auto watcher = WindowWatcher::connect();
    if (!watcher) {
        std::fprintf(stderr, "quenby_bench_program: idle needs an X display (xvfb-run)\n");
        return 1;
    }
    ::unsetenv("QUENBY_FIRST_FRAME_EXIT");
    watcher->drain();
    auto child = Child::spawn(argv, false);
    if (!child) return 1;
    if (watcher->waitForMap(20000) < 0) {
        std::fprintf(stderr, "quenby_bench_program: %s showed no window\n", name.c_str());
        ::kill(child->pid, SIGKILL);
        child->wait(5000);
        return 1;
    }
    sleepSeconds(2.0);
    CpuSample a = sampleCpu(child->pid);
    sleepSeconds(seconds);
    CpuSample b = sampleCpu(child->pid);
    reportCpu((name + "_title").c_str(), a, b);
    long highWaterKb = statusKb(child->pid, "VmHWM:");
    ::kill(child->pid, SIGKILL);
    child->wait(5000);
    std::printf("%s_peak_rss_mb %.1f\n", name.c_str(), double(highWaterKb) / 1024.0);
    return 0;
}

struct SessionOptions {
    bool musicOff = false;
    bool effectsOff = false;
    bool fullGame = false;
    bool fullScreen = false;
};

int session(const std::string& program, double seconds, const SessionOptions& options) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "quenby_bench_program: session needs an X display (xvfb-run)\n");
        return 1;
    }
    ::unsetenv("QUENBY_FIRST_FRAME_EXIT");
    auto child = Child::spawn({program}, false);
    if (!child) return 1;
    std::vector<std::string> found =
        fields(run({"xdotool", "search", "--sync", "--name", kWindowName}, 20000));
    if (found.empty()) {
        std::fprintf(stderr, "quenby_bench_program: the game window did not appear\n");
        ::kill(child->pid, SIGKILL);
        child->wait(5000);
        return 1;
    }
    const std::string window = found.front();
    if (options.fullScreen) keys(window, {"F11"});
    // Start-up settles (first frames, the title tune's first notes).
    sleepSeconds(2.0);
    CpuSample start = sampleCpu(child->pid);
    std::printf("startup_cpu_s %.2f\n", double(start.process) / double(sysconf(_SC_CLK_TCK)));
    // The items of the settings menu: music on, music off, the music
    // volume, effects on, effects off (separators are passed over).
    if (options.musicOff)
        keys(window, {"alt", "Right", "Right", "Right", "Down", "Down", "Return"});
    if (options.effectsOff) {
        keys(window,
             {"alt", "Right", "Right", "Right", "Down", "Down", "Down", "Down", "Down", "Return"});
    }

    CpuSample a = sampleCpu(child->pid);
    sleepSeconds(seconds);
    CpuSample b = sampleCpu(child->pid);
    reportCpu("title", a, b);

    keys(window, {"space"});
    sleepSeconds(1.0);
    CpuSample c = sampleCpu(child->pid);
    sleepSeconds(seconds);
    CpuSample d = sampleCpu(child->pid);
    reportCpu("drive", c, d);
    std::printf("rss_after_drive_mb %.1f\n", double(statusKb(child->pid, "VmRSS:")) / 1024.0);

    if (options.fullGame) {
        // Without steering the car crashes until the game ends; that takes
        // more than 90 s on this game's levels, so the wait is up to 5 min.
        bool over = false;
        for (int i = 0; i < 600 && !over; ++i) {
            sleepSeconds(0.5);
            over = windowExists(kScorePromptName);
        }
        std::printf("# game over %s\n", over ? "reached (score prompt shown)" : "not seen");
        std::printf("game_over_seen %d\n", over ? 1 : 0);
    }
    long highWaterKb = statusKb(child->pid, "VmHWM:");
    ::kill(child->pid, SIGTERM);
    long maxRssKb = 0;
    int status = child->wait(20000, &maxRssKb);
    std::printf("peak_rss_mb %.1f\n", double(std::max(highWaterKb, maxRssKb)) / 1024.0);
    std::printf("clean_exit %d\n", WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0);
    return 0;
}

void usage() {
    std::fprintf(stderr,
                 "usage: quenby_bench_program startup --program P --peer Q [--runs N]\n"
                 "       quenby_bench_program race [--runs N] --entry NAME PROGRAM"
                 " [ARGS...]...\n"
                 "       quenby_bench_program idle --name NAME [--seconds S] PROGRAM [ARGS...]\n"
                 "       quenby_bench_program session --program P [--seconds S] [--music-off]"
                 " [--effects-off] [--full-game] [--full-screen]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        usage();
        return 2;
    }
    std::string mode = argv[1], program, peer, name;
    int runs = 15;
    double seconds = 20;
    SessionOptions options;
    std::vector<RaceEntry> entries;
    std::vector<std::string> command;  // of idle
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--entry" && i + 2 < argc) {
            RaceEntry& entry = entries.emplace_back();
            entry.name = argv[++i];
            while (i + 1 < argc && std::strcmp(argv[i + 1], "--entry") != 0) {
                entry.argv.push_back(argv[++i]);
            }
            if (entry.argv.empty()) {
                usage();
                return 2;
            }
        } else if (mode == "idle" && !name.empty() && arg.rfind("--", 0) != 0) {
            command.assign(argv + i, argv + argc);
            break;
        } else if (arg == "--name" && hasValue) {
            name = argv[++i];
        } else if (arg == "--program" && hasValue) {
            program = argv[++i];
        } else if (arg == "--peer" && hasValue) {
            peer = argv[++i];
        } else if (arg == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (arg == "--music-off") {
            options.musicOff = true;
        } else if (arg == "--effects-off") {
            options.effectsOff = true;
        } else if (arg == "--full-game") {
            options.fullGame = true;
        } else if (arg == "--full-screen") {
            options.fullScreen = true;
        } else {
            usage();
            return 2;
        }
    }
    // A private home and configuration folder, so no measurement touches
    // the user's, and every program starts from the same empty one.
    std::string config = (std::filesystem::temp_directory_path() / "quenby-bench-XXXXXX").string();
    if (!::mkdtemp(config.data())) return 1;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("HOME", config.c_str(), 1);
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    int result = 2;
    if (mode == "startup" && !program.empty() && !peer.empty()) {
        result = startup(program, peer, runs);
    } else if (mode == "session" && !program.empty()) {
        result = session(program, seconds, options);
    } else if (mode == "race" && !entries.empty()) {
        result = race(entries, runs);
    } else if (mode == "idle" && !command.empty()) {
        result = idle(name, command, seconds);
    } else {
        usage();
    }
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
