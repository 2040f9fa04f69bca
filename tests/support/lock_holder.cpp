/*
 * Holds a file lock from a child process, whose shell prints "held" only after flock has the lock.
 */
#include "support/lock_holder.h"

#include <signal.h>

#include <chrono>

namespace quenby::testing {

LockHolder::LockHolder(const std::filesystem::path& lock)
    : holder_({"flock", "--no-fork", "--exclusive", lock.string(), "sh", "-c",
               "echo held; exec sleep 300"},
              {}, output_.path()) {
    held_ = holder_.waitForOutput("held", std::chrono::seconds(10));
}

LockHolder::~LockHolder() {
    release();
}

void LockHolder::release() {
    // Lets the destructor follow an explicit release without signalling again.
    if (!held_) return;
    holder_.signal(SIGKILL);
    holder_.waitFor(std::chrono::seconds(10));
    held_ = false;
}

}  // namespace quenby::testing
