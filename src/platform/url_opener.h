#pragma once

#include <sys/types.h>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// Shows web pages in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Shows the URL with the desktop's default browser; true when that worked.
    virtual bool openUrl(std::string_view url) = 0;
    // Runs the program found by name on the search path with one argument;
    // true when it ran.
    virtual bool runProgram(std::string_view program, std::string_view argument) = 0;
};

// The real opener: openUrl runs the desktop's opener program (xdg-open) with
// the URL. Programs are started with posix_spawnp, their argument passed as
// it is: no shell ever sees it. Success is the child's exit status 0; a child
// still running after the wait limit (a browser that stays in the
// foreground) counts as started and is reaped later.
class SpawnUrlOpener : public UrlOpener {
public:
    explicit SpawnUrlOpener(std::string desktopOpener = "xdg-open",
                            std::chrono::milliseconds waitLimit = std::chrono::seconds(10));
    ~SpawnUrlOpener() override;
    SpawnUrlOpener(const SpawnUrlOpener&) = delete;
    SpawnUrlOpener& operator=(const SpawnUrlOpener&) = delete;

    bool openUrl(std::string_view url) override;
    bool runProgram(std::string_view program, std::string_view argument) override;

    // Children that outlived the wait limit and have not been reaped yet.
    std::size_t runningChildren() const { return running_.size(); }

private:
    void reapFinished();

    std::string desktopOpener_;
    std::chrono::milliseconds waitLimit_;
    std::vector<pid_t> running_;
};

// The program's opener.
UrlOpener& systemUrlOpener();

}  // namespace quenby
