#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// Shows web pages in the user's browser. Starting a program never waits
// for it: its outcome is asked for later, so that the window stays live
// while an opener, or a browser that it runs in the foreground, is busy.
class UrlOpener {
public:
    enum class Outcome { Running, Succeeded, Failed };
    using Launch = std::uint64_t;

    virtual ~UrlOpener() = default;

    // Starts the desktop's default opener on the target (a URL or a local
    // file).
    virtual Launch openUrl(std::string_view target) = 0;
    // Starts the program found by name on the search path with one
    // argument.
    virtual Launch runProgram(std::string_view program, std::string_view argument) = 0;
    // Where a launch stands, without waiting. Succeeded and Failed are
    // answered once; the launch is forgotten then, and an unknown launch
    // counts as failed.
    virtual Outcome outcome(Launch launch) = 0;
};

// The real opener: openUrl runs the desktop's opener program (xdg-open) with
// the target. Programs are started with posix_spawnp, their argument passed
// as it is: no shell ever sees it. A program that cannot be started fails at
// once; one that ends has succeeded when its exit status is 0; one still
// running after the start limit (a browser that stays in the foreground)
// counts as started and is reaped later.
class SpawnUrlOpener : public UrlOpener {
public:
    explicit SpawnUrlOpener(std::string desktopOpener = "xdg-open",
                            std::chrono::milliseconds startLimit = std::chrono::seconds(10));
    ~SpawnUrlOpener() override;
    SpawnUrlOpener(const SpawnUrlOpener&) = delete;
    SpawnUrlOpener& operator=(const SpawnUrlOpener&) = delete;

    Launch openUrl(std::string_view target) override;
    Launch runProgram(std::string_view program, std::string_view argument) override;
    Outcome outcome(Launch launch) override;

    // Children that outlived the start limit and have not been reaped yet.
    std::size_t runningChildren() const { return background_.size(); }

private:
    struct Child {
        // -1: the program could not be started.
        pid_t pid = -1;
        std::chrono::steady_clock::time_point started;
    };

    void reapBackground();

    std::string desktopOpener_;
    std::chrono::milliseconds startLimit_;
    std::map<Launch, Child> children_;
    std::vector<pid_t> background_;
    Launch next_ = 1;
};

// The program's opener.
UrlOpener& systemUrlOpener();

}  // namespace quenby
