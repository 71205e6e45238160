// A file written whole: each step that fails (open, write, flush, close, rename) answers false
// with the step and the reason, and leaves neither the new file nor a change to the target.
#include "platform/durablefile.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

using namespace qor::platform;

// The calls of durable writes as they were, back when the test ends.
struct CallsGuard {
    DurableCalls saved = durableCalls();
    ~CallsGuard() { durableCalls() = saved; }
};

int failingOpen(const char*, int, mode_t)
{
    errno = EACCES;
    return -1;
}
ssize_t failingWrite(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}
ssize_t writingNothing(int, const void*, size_t) { return 0; }
int failingFsync(int)
{
    errno = EIO;
    return -1;
}
// The descriptor goes, as the system's close lets it go whatever it answers.
int failingClose(int fd)
{
    ::close(fd);
    errno = EDQUOT;
    return -1;
}
int failingRename(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

}  // namespace

TEST(DurableFile, EachFailingStepSaysWhichAndWhyAndLeavesNothing)
{
    const struct {
        const char* step;
        int error;
        void (*inject)(DurableCalls&);
    } cases[] = {
        {"open", EACCES, [](DurableCalls& c) { c.open = failingOpen; }},
        {"write", ENOSPC, [](DurableCalls& c) { c.write = failingWrite; }},
        {"write", ENOSPC, [](DurableCalls& c) { c.write = writingNothing; }},
        {"fsync", EIO, [](DurableCalls& c) { c.fsync = failingFsync; }},
        {"close", EDQUOT, [](DurableCalls& c) { c.close = failingClose; }},
        {"rename", EXDEV, [](DurableCalls& c) { c.rename = failingRename; }},
    };
    const std::string dir = newTempFolder("durable");
    const std::string target = dir + "/page.html", temp = dir + "/page.html.new";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        writeFile(target, "old text\n");
        CallsGuard guard;
        c.inject(durableCalls());
        DurableFile file;
        const bool ok = file.create(temp, 0644) && file.write(std::string("new text\n")) && file.finish() &&
                        file.renameOver(target, dir);
        EXPECT_FALSE(ok);
        EXPECT_STREQ(file.step(), c.step);
        EXPECT_EQ(file.error(), c.error);
        EXPECT_EQ(readFile(target), "old text\n");
        EXPECT_EQ(folderNames(dir), std::vector<std::string>{"page.html"});

        // The same failure in the one-call form: false, the reason, nothing made.
        if (std::string(c.step) != "rename") {
            int error = 0;
            EXPECT_FALSE(writeNewFileDurably(dir + "/kept.txt", "text", 0600, &error));
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(fileExists(dir + "/kept.txt"));
        }
    }
}

TEST(DurableFile, AWholeFileStandsUnderItsNameAndATakenNameIsLeftAlone)
{
    const std::string dir = newTempFolder("durable");
    const std::string target = dir + "/page.html", temp = dir + "/page.html.new";
    writeFile(target, "old\n");
    {
        DurableFile file;
        ASSERT_TRUE(file.create(temp, 0640));
        ASSERT_TRUE(file.write(std::string("new\n")));
        ASSERT_TRUE(file.finish());
        ASSERT_TRUE(file.renameOver(target, dir));
    }
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"page.html"});

    // A name that is there is never written over, nor removed.
    DurableFile other;
    EXPECT_FALSE(other.create(target, 0600));
    EXPECT_EQ(other.error(), EEXIST);
    other.discard();
    EXPECT_EQ(readFile(target), "new\n");

    // Kept after finishing; without keep or rename, the file goes with its writer.
    int error = 0;
    ASSERT_TRUE(writeNewFileDurably(dir + "/kept.txt", "kept", 0600, &error));
    EXPECT_EQ(readFile(dir + "/kept.txt"), "kept");
    {
        DurableFile dropped;
        ASSERT_TRUE(dropped.create(dir + "/dropped.txt", 0600));
        ASSERT_TRUE(dropped.write(std::string("x")));
        ASSERT_TRUE(dropped.finish());
    }
    EXPECT_FALSE(fileExists(dir + "/dropped.txt"));
}
