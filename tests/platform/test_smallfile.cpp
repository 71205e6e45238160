// Files that should be small text files are read without blocking, only when they are regular
// files, and never above the size the caller states; each refusal says why.
#include "platform/smallfile.h"

#include "../special_files.h"
#include "../test_files.h"

#include <gtest/gtest.h>

namespace {

using qor::platform::readSmallFile;
using qor::platform::SmallFile;

// A table pairs each path with the outcome expected of readSmallFile under one limit, so accepted
// and refused kinds of file pass through the same checks.
TEST(SmallFile, ReadsSmallRegularFilesAndRefusesEverythingElseWithItsReason)
{
    const std::string dir = newTempFolder("smallfile");
    ASSERT_FALSE(dir.empty());
    // The limit is 1,048,576 bytes. "full" holds exactly that many and is accepted; "over" holds
    // one more and is refused, so the limit itself is inclusive.
    const uint64_t limit = 1 << 20;
    writeFile(dir + "/entry.desktop", "[Desktop Entry]\nExec=true\n");
    writeFile(dir + "/empty", "");
    writeFile(dir + "/full", std::string(limit, 'x'));
    writeFile(dir + "/over", std::string(limit + 1, 'x'));
    ASSERT_TRUE(makeSparseFile(dir + "/huge", "[Desktop Entry]\n"));
    IdlePipe pipe(dir + "/pipe.desktop");
    ASSERT_TRUE(pipe.made());

    struct Case {
        std::string path;
        bool ok;
        size_t size;
        // Accepted files use "", which find() locates at position 0 in whatever text it searches,
        // so their reason is left unchecked.
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {dir + "/entry.desktop", true, 26, ""},
        {dir + "/empty", true, 0, ""},
        {dir + "/full", true, limit, ""},
        {dir + "/over", false, 0, "is 1 MB (1,048,577 bytes), more than the 1 MB such a file may hold"},
        {dir + "/huge", false, 0, "is 1 GB (1,073,741,824 bytes), more than the 1 MB"},
        {pipe.path(), false, 0, "is a named pipe, not a regular file"},
        {dir, false, 0, "is a folder, not a regular file"},
        {"/dev/zero", false, 0, "is a device, not a regular file"},
        {dir + "/missing", false, 0, "cannot be opened: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SmallFile file = readSmallFile(c.path, limit);
        EXPECT_EQ(file.ok, c.ok);
        // Refused files expect size 0: no part of an oversized file or of a device may come back
        // as text.
        EXPECT_EQ(file.text.size(), c.size);
        EXPECT_NE(file.reason.find(c.reason), std::string::npos) << file.reason;
        // Only a path that does not exist counts as missing; the other refusals must leave the
        // flag false.
        EXPECT_EQ(file.missing, c.path == dir + "/missing");
    }
    // Asked after the loop, because the pipe's path has by then been through readSmallFile.
    EXPECT_FALSE(pipe.waitedOn());
    EXPECT_EQ(readSmallFile(dir + "/entry.desktop", limit).text, "[Desktop Entry]\nExec=true\n");
    for (const char* name : {"/entry.desktop", "/empty", "/full", "/over", "/huge"})
        std::remove((dir + name).c_str());
    ::rmdir(dir.c_str());
}

TEST(SmallFile, SizesInWords)
{
    using qor::platform::sizeInWords;
    // One is the only count here that takes the singular.
    EXPECT_EQ(sizeInWords(1), "1 byte");
    EXPECT_EQ(sizeInWords(300), "300 bytes");
    EXPECT_EQ(sizeInWords(4 << 20), "4 MB");
    // Units are powers of 1024: 2,000,067 / 1,048,576 is about 1.907, shown with one decimal.
    EXPECT_EQ(sizeInWords(2000067), "1.9 MB");
    EXPECT_EQ(sizeInWords(1536), "1.5 KB");
    EXPECT_EQ(sizeInWords(uint64_t(1) << 30), "1 GB");
    // The 5 bytes beyond 3 TB are too few to show in one decimal, and a zero decimal is dropped.
    EXPECT_EQ(sizeInWords((uint64_t(3) << 40) + 5), "3 TB");
}

// Against a limit: just under, at and just over it, and a size that reads as another unit.
TEST(SmallFile, SizesAgainstALimitNeverReadAsTheLimit)
{
    using qor::platform::sizeInWords;
    // The limit is 67,108,864 bytes. Decimals are cut, not rounded, so one byte less reads "63.9
    // MB". A tenth of a MB is 104,857.6 bytes: 104,857 over would still be cut to "64 MB" and is
    // given in bytes, while 104,858 over reaches "64.1 MB".
    const uint64_t limit = uint64_t(64) << 20;
    const struct {
        uint64_t size;
        const char* words;
    } cases[] = {
        {limit - 1, "63.9 MB"},
        {limit, "64 MB"},
        {limit + 1, "67,108,865 bytes"},
        {limit + 104857, "67,213,721 bytes"},  // the last size that reads "64 MB"
        {limit + 104858, "64.1 MB"},
        {uint64_t(65) << 20, "65 MB"},
        {300, "300 bytes"},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeInWords(c.size, limit), c.words) << c.size;
}

}  // namespace
