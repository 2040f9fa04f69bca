#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenby::testing {

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
    bool exited = false;
    int code = 0;
    int signal = 0;
};

// A program started with its standard output and error going to files, its
// environment that of the test with some variables replaced (an empty value
// removes the variable). The destructor kills a child still running.
class ChildProcess {
public:
    // The child's descriptor 3, for a program that reports on a descriptor
    // named on its command line.
    static constexpr int kPassedDescriptor = 3;

    // passOn, when given, becomes the child's kPassedDescriptor (the
    // caller keeps its own).
    ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& outputFolder, int passOn = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number);
    // Waits at most limit for the end; none when it is still running.
    std::optional<ChildEnd> waitFor(std::chrono::milliseconds limit);
    // Waits at most limit for a line of standard output that begins with
    // prefix; false when the child ended or the time ran out first.
    bool waitForOutput(std::string_view prefix, std::chrono::milliseconds limit);

    // Waits at most limit until the child catches the signal (it has
    // installed its handler); false when it ended or the time ran out.
    bool waitForHandler(int number, std::chrono::milliseconds limit);

    std::string standardOutput() const;
    std::string standardError() const;
    // The lines of standard error that begin with prefix.
    std::vector<std::string> errorLines(std::string_view prefix) const;

private:
    pid_t pid_ = -1;
    std::optional<ChildEnd> end_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

}  // namespace quenby::testing
