/*
 * Starts a program such as the desktop's opener without waiting for it, and reports later how it
 * went. Each launch gets a number and a table entry with its pid and start time; outcome polls
 * that entry and drops it once the answer is final. Programs that outlive the start limit move to
 * a background list, swept at each launch, poll and at destruction, so finished ones don't linger
 * as zombies.
 */
#include "platform/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

    // Null after a failed setup, which posix_spawnp takes as no file actions: the child still
    // starts, with the inherited standard input.
    const posix_spawn_file_actions_t* get() const { return ok_ ? &actions_ : nullptr; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// Spawn attributes that give the child the default action of SIGPIPE,
// which the program itself ignores.
class ChildAttributes {
public:
    ChildAttributes() {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // The signal set takes effect only with the POSIX_SPAWN_SETSIGDEF flag. Ignored signals
        // stay ignored across exec, so the child would otherwise inherit that.
        ok_ = posix_spawnattr_init(&attributes_) == 0 &&
              posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
              posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~ChildAttributes() { posix_spawnattr_destroy(&attributes_); }
    ChildAttributes(const ChildAttributes&) = delete;
    ChildAttributes& operator=(const ChildAttributes&) = delete;

    const posix_spawnattr_t* get() const { return ok_ ? &attributes_ : nullptr; }

private:
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

// The child's pid, or -1 when it could not be started.
pid_t spawn(std::string_view program, std::string_view argument) {
    if (program.empty()) return -1;
    // Copies, because argv needs writable, null-terminated strings and a string_view promises
    // neither.
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    ChildActions actions;
    ChildAttributes attributes;
    pid_t pid = -1;
    if (posix_spawnp(&pid, name.c_str(), actions.get(), attributes.get(), argv, environ) != 0) {
        return -1;
    }
    return pid;
}

}  // namespace

SpawnUrlOpener::SpawnUrlOpener(std::string desktopOpener, std::chrono::milliseconds startLimit)
    : desktopOpener_(std::move(desktopOpener)), startLimit_(startLimit) {}

SpawnUrlOpener::~SpawnUrlOpener() {
    reapBackground();
}

UrlOpener::Launch SpawnUrlOpener::openUrl(std::string_view target) {
    return runProgram(desktopOpener_, target);
}

UrlOpener::Launch SpawnUrlOpener::runProgram(std::string_view program, std::string_view argument) {
    reapBackground();
    Launch launch = next_++;
    // A failed start is stored too, with pid -1, so the caller learns of it from outcome.
    children_[launch] = {spawn(program, argument), std::chrono::steady_clock::now()};
    return launch;
}

// A final answer is given once: asking again finds no entry and returns Failed, as for an unknown
// launch.
UrlOpener::Outcome SpawnUrlOpener::outcome(Launch launch) {
    reapBackground();
    auto found = children_.find(launch);
    if (found == children_.end()) return Outcome::Failed;
    const Child child = found->second;
    if (child.pid < 0) {
        children_.erase(found);
        return Outcome::Failed;
    }
    int status = 0;
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    // waitpid returns 0 while the child runs. Death by a signal, a nonzero exit code or a wait
    // error other than EINTR means Failed.
    if (done == child.pid || (done < 0 && errno != EINTR)) {
        children_.erase(found);
        bool succeeded = done == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return succeeded ? Outcome::Succeeded : Outcome::Failed;
    }
    // With a limit of 5 seconds, a child still running is Running at 4.9 and Succeeded at 5.0; its
    // later exit code is ignored.
    if (std::chrono::steady_clock::now() - child.started >= startLimit_) {
        background_.push_back(child.pid);
        children_.erase(found);
        return Outcome::Succeeded;
    }
    return Outcome::Running;
}

void SpawnUrlOpener::reapBackground() {
    // ECHILD means there is no such child left to wait for, so the pid is dropped; running ones
    // stay for the next sweep.
    std::erase_if(background_, [](pid_t pid) {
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
