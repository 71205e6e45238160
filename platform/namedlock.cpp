// A lock shared by name between the threads of this process and every process of this user.
#include "platform/namedlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/folders.h"

namespace qor::platform {

// One per name per process: the in-process gate and the lock file's descriptor.
struct NamedLock::Gate {
    std::mutex mutex;
    std::condition_variable freed;
    bool busy = false;
    int fd = -1;
    ~Gate()
    {
        if (fd >= 0) close(fd);
    }
};

namespace {

std::mutex gatesMutex;
std::map<std::string, std::weak_ptr<NamedLock::Gate>>& gates()
{
    static std::map<std::string, std::weak_ptr<NamedLock::Gate>> map;
    return map;
}

// A file name that stands for the lock name and only for it: safe characters stay, every
// other byte (and a leading dot) becomes %XX.
std::string fileNameFor(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || (c == '.' && i > 0);
        if (safe) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".lock";
}

// Whether the open lock file is still the file of its name.
bool stillNamed(int fd, const std::string& path)
{
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

NamedLock::NamedLock(const std::string& name) : name_(name)
{
    if (!name.empty()) {
        const std::string dir = runtimeDir();
        if (!dir.empty()) path_ = dir + "/" + fileNameFor(name);
    }
    std::lock_guard<std::mutex> lock(gatesMutex);
    if (!name.empty()) {
        std::weak_ptr<Gate>& slot = gates()[name];
        gate_ = slot.lock();
        if (!gate_) {
            gate_ = std::make_shared<Gate>();
            slot = gate_;
        }
    } else {
        gate_ = std::make_shared<Gate>();
    }
}

NamedLock::~NamedLock()
{
    while (holds_.load() > 0 && release()) {}
    std::lock_guard<std::mutex> lock(gatesMutex);
    if (!name_.empty()) {
        auto it = gates().find(name_);
        gate_.reset();
        if (it != gates().end() && it->second.expired()) gates().erase(it);
    }
}

LockResult NamedLock::acquire(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs < 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    {
        std::unique_lock<std::mutex> lock(gate_->mutex);
        if (infinite) {
            gate_->freed.wait(lock, [&] { return !gate_->busy; });
        } else if (!gate_->freed.wait_until(lock, deadline, [&] { return !gate_->busy; })) {
            return LockResult::TimedOut;
        }
        gate_->busy = true;
        if (!name_.empty() && gate_->fd < 0 && !path_.empty())
            gate_->fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    auto giveBack = [&](LockResult r) {
        {
            std::lock_guard<std::mutex> lock(gate_->mutex);
            gate_->busy = false;
        }
        gate_->freed.notify_one();
        return r;
    };
    if (name_.empty()) {
        ++holds_;
        return LockResult::Acquired;
    }
    int fd = gate_->fd;
    if (fd < 0) return giveBack(LockResult::Failed);

    for (;;) {
        int rc = flock(fd, LOCK_EX | LOCK_NB);
        if (rc != 0 && errno == EINTR) continue;
        if (rc != 0 && errno == EWOULDBLOCK && infinite)
            while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
        if (rc == 0) {
            // A lock file nobody held may go at another process's end (an unused runtime
            // folder is cleared): a lock of a file no longer there excludes no one, so the
            // file of the name is opened again.
            if (stillNamed(fd, path_)) break;
            flock(fd, LOCK_UN);
            // The folder may have gone with it: asked for again, it is made again.
            if (access(path_.c_str(), F_OK) != 0)
                if (const std::string dir = runtimeDir(); !dir.empty())
                    path_ = dir + "/" + fileNameFor(name_);
            {
                std::lock_guard<std::mutex> lock(gate_->mutex);
                close(gate_->fd);
                gate_->fd = fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            }
            if (fd < 0) return giveBack(LockResult::Failed);
            continue;
        }
        if (infinite || errno != EWOULDBLOCK) return giveBack(LockResult::Failed);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return giveBack(LockResult::TimedOut);
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(remaining, std::chrono::milliseconds(5)));
    }
    ++holds_;
    return LockResult::Acquired;
}

bool NamedLock::release()
{
    {
        std::lock_guard<std::mutex> lock(gate_->mutex);
        if (!gate_->busy) return false;
        if (gate_->fd >= 0) flock(gate_->fd, LOCK_UN);
        gate_->busy = false;
    }
    if (holds_.load() > 0) --holds_;
    gate_->freed.notify_one();
    return true;
}

}  // namespace qor::platform
