#pragma once

#include <filesystem>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby::testing {

// Another process holding an exclusive lock (flock) on a file, made when
// missing, until release or the end of the object: util-linux flock, which
// becomes the sleep that holds it.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& lock);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The lock is held (known once the holder has said so).
    bool held() const { return held_; }
    void release();

private:
    test::TempFolder output_;
    ChildProcess holder_;
    bool held_ = false;
};

}  // namespace quenby::testing
