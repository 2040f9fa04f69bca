/*
 * Starts an X server with openbox, or a headless Weston compositor, as child processes of a
 * session object whose destructor stops them. A constructor returns early when a step fails, and
 * sets ready_ from a poll that looks for a sign of life: a root window property for openbox, the
 * socket file for Weston. Starting X also sets DISPLAY for this process, so openbox and the tools
 * run later inherit it.
 */
#include "display_servers.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace quenby::testing {

namespace {

pid_t spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

void stop(pid_t pid) {
    // kill takes 0 as the caller's process group and -1 as every process it may signal, so the pid
    // of a child that failed to start must not reach it.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // 200 polls of 10 ms give the child about 2 s to end on SIGTERM before SIGKILL; waitpid also
    // reaps it, so no zombie stays behind.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

}  // namespace

XSession::XSession() {
    // Xvfb picks a free display and writes its number to the pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs the write end as descriptor 3, the number given to -displayfd. If the read
    // end is itself 3, the dup2 replaces it and no close is needed.
    if (pipeFds[0] != 3) posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    server_ = spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
        &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, the read meets end of file if Xvfb exits without a
    // number, instead of blocking. Display 99 arrives as "99" and a newline, and becomes ":99".
    std::string number;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (server_ <= 0 || number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    manager_ = spawn({"openbox", "--sm-disable"});
    if (manager_ <= 0) return;
    ready_ = waitUntil(
        [] {
            auto answer = runTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return answer && answer->find("window id") != std::string::npos;
        },
        [] { QThread::msleep(20); });
}

XSession::~XSession() {
    // openbox is a client of the X server, so it is stopped first.
    stop(manager_);
    stop(server_);
}

WaylandSession::WaylandSession(const std::string& runtimeDir) {
    socket_ = "wayland-quenby-" + std::to_string(::getpid());
    std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    compositor_ = spawn({"weston", "--backend=headless-backend.so", "--socket=" + socket_,
                         "--idle-time=0", "--log=" + runtimeDir + "/weston.log"});
    ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    if (compositor_ <= 0) return;
    std::filesystem::path socketPath = std::filesystem::path(runtimeDir) / socket_;
    ready_ =
        waitUntil([&] { return std::filesystem::exists(socketPath); }, [] { QThread::msleep(20); });
}

WaylandSession::~WaylandSession() {
    stop(compositor_);
}

std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::function<void()>& whileWaiting,
                                   std::chrono::milliseconds limit) {
    QProcess tool;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    tool.start(QString::fromStdString(argv[0]), arguments);
    if (!tool.waitForStarted(5000)) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!tool.waitForFinished(whileWaiting ? 5 : 100)) {
        if (tool.state() == QProcess::NotRunning) break;
        if (std::chrono::steady_clock::now() > deadline) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        if (whileWaiting) whileWaiting();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
    return tool.readAllStandardOutput().toStdString();
}

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The clock is read only between steps, so one long step can overrun limit.
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
    }
    return true;
}

}  // namespace quenby::testing
