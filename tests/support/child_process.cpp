/*
 * Starts a program with posix_spawnp and then follows it by polling: waitpid for its end, its two
 * output files for what it wrote, and /proc for its signal handlers. The result of a successful
 * waitpid in waitFor is kept in end_, which the other members consult. Once end_ is set the child
 * has been reaped and the system may reuse its pid, so no signal may be sent to that number any
 * more.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quenby::testing {

namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child ended by SIGKILL gives exited false, code 0 and signal 9, so code means something only
// when exited is true.
ChildEnd endOf(int status) {
    ChildEnd end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& env,
                           const std::filesystem::path& outputFolder, int passOn)
    : out_(outputFolder / "stdout.txt"), err_(outputFolder / "stderr.txt") {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        // The first equals sign divides name and value, so "A=b=c" becomes A with the value "b=c".
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            merged.erase(name);
        } else {
            merged[name] = value;
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // These pointers lead into the strings of envText and argv, so both vectors must be complete
    // before this point and unchanged until the spawn returns.
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    for (std::string& text : argv) args.push_back(text.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The duplicate does not inherit close-on-exec, so a descriptor opened with O_CLOEXEC still
    // reaches the program under the new number.
    if (passOn >= 0) posix_spawn_file_actions_adddup2(&actions, passOn, kPassedDescriptor);
    pid_t pid = -1;
    // On failure pid_ stays -1, which started() reports and the other members check.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !end_) {
        ::kill(pid_, SIGKILL);
        // The kill must be followed by a wait, or the child would remain as a zombie.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !end_) ::kill(pid_, number);
}

std::optional<ChildEnd> ChildProcess::waitFor(std::chrono::milliseconds limit) {
    // A reaped child cannot be waited for again, so later calls return the stored end.
    if (end_ || pid_ <= 0) return end_;
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            end_ = endOf(status);
            return end_;
        }
        // Tested after waitpid, so a limit of zero still looks once.
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::waitForOutput(std::string_view prefix, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The end is looked at before the file is read. In the other order a child could write its
        // line and end in between, and the line would be missed.
        bool ended = waitFor(std::chrono::milliseconds(0)).has_value();
        std::istringstream lines(standardOutput());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(prefix)) return true;
        }
        if (ended || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::waitForHandler(int number, std::chrono::milliseconds limit) {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    auto until = std::chrono::steady_clock::now() + limit;
    while (!waitFor(std::chrono::milliseconds(0))) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("SigCgt:")) continue;
            // The mask is hexadecimal with signal n at bit n - 1: SIGTERM, 15, is bit 14, or
            // 0x4000. stoull skips the tab before the digits.
            unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if (caught >> (number - 1) & 1) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string ChildProcess::standardOutput() const {
    return readWhole(out_);
}

std::string ChildProcess::standardError() const {
    return readWhole(err_);
}

std::vector<std::string> ChildProcess::errorLines(std::string_view prefix) const {
    std::vector<std::string> found;
    std::istringstream lines(standardError());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
}

}  // namespace quenby::testing
