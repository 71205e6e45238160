// Tests of named locks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/folders.h"
#include "platform/namedlock.h"

using namespace qor::platform;

namespace {

// Checks named locks through their file paths, acquire results and releases. Two objects with the
// same name compete for one lock with a count of one, whichever object or thread took it. Later
// tests let a destructor and a killed child process end a hold, then acquire again to show that
// the lock is free.
TEST(NamedLock, ExcludesWithinTheProcessAndAcrossObjects)
{
    NamedLock a("QorTestLockA");
    NamedLock b("QorTestLockA");
    EXPECT_EQ(a.path(), runtimeDir() + "/QorTestLockA.lock");
    ASSERT_EQ(a.acquire(), LockResult::Acquired);
    EXPECT_EQ(b.acquire(0), LockResult::TimedOut);
    EXPECT_EQ(a.acquire(0), LockResult::TimedOut) << "count 1: not taken twice";
    // Released from another thread and another object of the same name.
    std::thread([&] { EXPECT_TRUE(b.release()); }).join();
    EXPECT_FALSE(a.release()) << "nothing left to release";
    EXPECT_EQ(b.acquire(0), LockResult::Acquired);

    // A waiter is let in when the holder releases.
    std::thread waiter([&] { EXPECT_EQ(a.acquire(NamedLock::kInfinite), LockResult::Acquired); });
    // The waiter may not have reached its acquire yet; the test passes in either order, since the
    // lock is then simply free when it gets there.
    b.release();
    waiter.join();
    EXPECT_TRUE(a.release());

    NamedLock other("QorTestLockB");
    ASSERT_EQ(a.acquire(0), LockResult::Acquired);
    EXPECT_EQ(other.acquire(0), LockResult::Acquired) << "names are separate";
}

TEST(NamedLock, DestructorGivesBackItsHolds)
{
    {
        NamedLock a("QorTestLockC");
        ASSERT_EQ(a.acquire(0), LockResult::Acquired);
    }
    NamedLock b("QorTestLockC");
    EXPECT_EQ(b.acquire(0), LockResult::Acquired);
}

TEST(NamedLock, NamesBecomeSafeFileNames)
{
    const std::string dir = runtimeDir();
    struct Case {
        const char* name;
        // In the first case the leading dot becomes %2E and each slash %2F, while later dots stay,
        // so the result is a single file name inside dir.
        const char* file;
    } cases[] = {
        {"../../etc/x", "%2E.%2F..%2Fetc%2Fx.lock"},
        {"Global\\Qor Lock", "Global%5CQor%20Lock.lock"},
        {"a.b-c_d", "a.b-c_d.lock"},
    };
    for (const Case& c : cases) {
        NamedLock l(c.name);
        EXPECT_EQ(l.path(), dir + "/" + c.file);
    }
    NamedLock local("");
    EXPECT_EQ(local.path(), "");
    EXPECT_EQ(local.acquire(0), LockResult::Acquired);
    EXPECT_EQ(local.acquire(0), LockResult::TimedOut);
    EXPECT_TRUE(local.release());
}

// Another process holds the lock; when it dies without releasing, the lock is free.
TEST(NamedLock, CrashedHolderDoesNotBlock)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedLock l("QorTestLockCrash");
        if (l.acquire() != LockResult::Acquired) _exit(1);
        // The byte is sent only after the acquire, so the parent's read returning 1 proves the
        // lock is held.
        if (write(ready[1], "x", 1) != 1) _exit(2);
        pause();  // killed while holding
        _exit(0);
    }
    // With the parent's write end closed, a child that exits early makes the read return 0 instead
    // of blocking forever.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);

    NamedLock l("QorTestLockCrash");
    EXPECT_EQ(l.acquire(0), LockResult::TimedOut) << "held by the other process";
    EXPECT_EQ(l.acquire(20), LockResult::TimedOut);
    kill(child, SIGKILL);
    int status;
    // Reaping the child first ensures the holder is dead before the unlimited acquire below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(l.acquire(NamedLock::kInfinite), LockResult::Acquired);
    EXPECT_TRUE(l.release());
}

}  // namespace
