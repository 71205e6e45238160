#pragma once

// Special files put where a program expects a small text file: a named pipe nobody writes to,
// and a sparse file of a gigabyte that takes no room on disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A named pipe with no writer. A reader that blocks on it (an open or a read without
// O_NONBLOCK waits for a writer) is set free after a while, by a writer that comes and goes, so
// that a test of a fault ends with a failure instead of hanging; waitedOn() then tells it.
class IdlePipe {
public:
    // How long a reader may take before it counts as blocked: far beyond an open and an fstat.
    static constexpr std::chrono::seconds Patience{5};

    explicit IdlePipe(std::string path) : path_(std::move(path))
    {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { watch(); });
    }
    ~IdlePipe()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        ::unlink(path_.c_str());
    }
    IdlePipe(const IdlePipe&) = delete;
    IdlePipe& operator=(const IdlePipe&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    bool waitedOn() const { return waitedOn_; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        if (wake_.wait_for(hold, Patience, [this] { return done_; })) return;
        // Still running: every reader that waits on the pipe now gets an end of file.
        while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waitedOn_ = true;
                ::close(fd);
            }
            wake_.wait_for(hold, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> waitedOn_{false};
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;
};

// A file of `size` bytes (a gigabyte by default) that holds no data blocks, with `head` at its
// start; false when it cannot be made.
inline bool makeSparseFile(const std::string& path, const std::string& head = std::string(),
                           int64_t size = int64_t(1) << 30)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = head.empty() || ::write(fd, head.data(), head.size()) == ssize_t(head.size());
    ok = ::ftruncate(fd, size) == 0 && ok;
    return ::close(fd) == 0 && ok;
}
