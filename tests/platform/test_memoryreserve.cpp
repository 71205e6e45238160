#include "platform/memoryreserve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Under an address-space limit a little above what the process holds, the room asked for is
// told as the system would give it, and the reserve is refused once it does not fit.
TEST(MemoryReserve, RoomIsToldAsTheSystemWouldGiveIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds address space of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        using namespace qor::platform;
        releaseMemoryReserve();
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const size_t held = size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
        const size_t extra = size_t(2) << 20;
        rlimit limit{};
        if (pages == 0 || getrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        limit.rlim_cur = rlim_t(held + extra);
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        if (!memoryRoomFor(size_t(256) << 10)) std::_Exit(3);
        if (!memoryRoomFor(size_t(256) << 10)) std::_Exit(4);  // what was asked went back
        if (memoryRoomFor(size_t(8) << 20)) std::_Exit(5);
        if (holdMemoryReserve(size_t(8) << 20)) std::_Exit(6);
        if (memoryReserveHeld()) std::_Exit(7);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
