// The holder of a lock file as the wait notice names it, from the kernel's lock list.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>

#include "engine_api/lockholder.h"

namespace {

std::string commandOf(int pid)
{
    if (pid == 4321) return std::string("qorvalidate\0-q\0page.html\0", 26);
    if (pid == 99) return std::string(300, 'x');
    return std::string();
}

TEST(LockHolder, FindsTheHolderOfThatFileOnly)
{
    const unsigned long long device = makedev(0x08, 0x11);
    struct Case {
        const char* list;
        const char* holder;
    };
    const Case cases[] = {
        {"1: FLOCK  ADVISORY  WRITE 4321 08:11:777 0 EOF\n", "process 4321 (qorvalidate -q page.html)"},
        // A waiter, a POSIX lock, another inode and another device come before the holder.
        {"1: -> FLOCK  ADVISORY  WRITE 555 08:11:777 0 EOF\n"
         "2: POSIX  ADVISORY  WRITE 556 08:11:777 0 EOF\n"
         "3: FLOCK  ADVISORY  WRITE 557 08:11:778 0 EOF\n"
         "4: FLOCK  ADVISORY  WRITE 558 08:12:777 0 EOF\n"
         "5: FLOCK  ADVISORY  WRITE 4321 08:11:777 0 EOF\n",
         "process 4321 (qorvalidate -q page.html)"},
        // A command line that cannot be read is left out; a long one is cut.
        {"1: FLOCK  ADVISORY  WRITE 12 08:11:777 0 EOF\n", "process 12"},
        {"1: FLOCK  ADVISORY  WRITE 99 08:11:777 0 EOF\n", nullptr},
        {"", ""},
        {"1: FLOCK  ADVISORY  WRITE 4321 08:11:776 0 EOF\n", ""},
    };
    for (const Case& c : cases) {
        const std::string found = qorapi::lockHolderText(c.list, device, 777, commandOf);
        if (c.holder)
            EXPECT_EQ(found, c.holder) << c.list;
        else
            EXPECT_EQ(found, "process 99 (" + std::string(200, 'x') + "...)") << c.list;
    }
}

}  // namespace
