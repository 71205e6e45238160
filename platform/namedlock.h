// A lock shared by name between the threads of this process and every process of this
// user: an in-process gate plus an flock() on "<runtime folder>/<name>.lock". The kernel
// drops the flock when a process ends, so a crashed holder never blocks later runs.
// Like a semaphore of count 1 it is tied to no thread and no object: any thread may
// release it, through any NamedLock of the same name, and several threads may share one
// object.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace qor::platform {

enum class LockResult { Acquired, TimedOut, Failed };

class NamedLock {
public:
    static constexpr int kInfinite = -1;

    // An empty name makes a lock of this process only (no lock file).
    explicit NamedLock(const std::string& name);
    ~NamedLock();  // gives back the holds taken through this object and not released

    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits up to timeoutMs milliseconds (kInfinite: no limit; 0: just try).
    LockResult acquire(int timeoutMs = kInfinite);
    // False when the lock is not held (in this process).
    bool release();

    const std::string& name() const { return name_; }
    // The lock file ("" for a lock of this process only, or when no runtime folder exists).
    const std::string& path() const { return path_; }

    struct Gate;  // defined in the source; shared per name

private:
    std::string name_;
    std::string path_;
    std::shared_ptr<Gate> gate_;  // shared by every NamedLock of the same name
    int fd_ = -1;
    std::atomic<int> holds_{0};
};

}  // namespace qor::platform
