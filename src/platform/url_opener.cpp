#include "platform/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace quenby {

namespace {

// Owns a posix_spawn file-action list that points the child's standard
// input at /dev/null, so a program never waits for the terminal.
class ChildActions {
public:
    ChildActions() {
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        if (ok_) {
            ok_ = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY,
                                                   0) == 0;
        }
    }
    ~ChildActions() { posix_spawn_file_actions_destroy(&actions_); }
    ChildActions(const ChildActions&) = delete;
    ChildActions& operator=(const ChildActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return ok_ ? &actions_ : nullptr; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

constexpr std::chrono::milliseconds kPollStep(5);

}  // namespace

SpawnUrlOpener::SpawnUrlOpener(std::string desktopOpener, std::chrono::milliseconds waitLimit)
    : desktopOpener_(std::move(desktopOpener)), waitLimit_(waitLimit) {}

SpawnUrlOpener::~SpawnUrlOpener() {
    reapFinished();
}

bool SpawnUrlOpener::openUrl(std::string_view url) {
    return runProgram(desktopOpener_, url);
}

bool SpawnUrlOpener::runProgram(std::string_view program, std::string_view argument) {
    reapFinished();
    if (program.empty()) return false;
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    ChildActions actions;
    pid_t pid = 0;
    if (posix_spawnp(&pid, name.c_str(), actions.get(), nullptr, argv, environ) != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            running_.push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

void SpawnUrlOpener::reapFinished() {
    std::erase_if(running_, [](pid_t pid) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

UrlOpener& systemUrlOpener() {
    static SpawnUrlOpener instance;
    return instance;
}

}  // namespace quenby
