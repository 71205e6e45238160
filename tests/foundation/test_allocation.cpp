// Tests of the large blocks: their room, their place and their pages.
#include "foundation/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr size_t KB = 1024;
constexpr size_t MB = 1024 * KB;

// Whether the system gives large pages to a block that asks for them.
bool largePagesOnRequest()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// The flags (VmFlags) of the mapping that holds the address.
std::string flagsOfMappingAt(const void* address)
{
    std::ifstream in("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

}  // namespace

// Every whole 2 MB is in large pages and so is a last part of at least 1 MB; a shorter last
// part takes small pages, so that a block never holds 1 MB or more that it does not use.
TEST(LargeBlocks, RoomIsRoundedToLargePagesOnlyWhereHalfOfOneIsUsed)
{
    const struct {
        size_t size;
        size_t room;
    } cases[] = {
        {1, 4 * KB},
        {600 * KB + 1, 604 * KB},
        {MB - 1, MB},
        {MB, 2 * MB},
        {MB + 48, 2 * MB},
        {2 * MB, 2 * MB},
        {2 * MB + 189, 2 * MB + 4 * KB},
        {3 * MB + 300 * KB, 4 * MB},
        {5 * MB - 1, 5 * MB},
        {5 * MB + 1, 6 * MB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(qor::memory::largeRoom(c.size), c.room);
        char* block = static_cast<char*>(qor::memory::allocateLarge(c.size));
        ASSERT_NE(block, nullptr);
        // The room is the block's to write, and a block with a large page starts on its
        // boundary, asking for large pages.
        std::memset(block, 'x', c.room);
        EXPECT_EQ(block[c.room - 1], 'x');
        if (c.room >= 2 * MB) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * MB), 0u);
            if (largePagesOnRequest()) {
                EXPECT_NE(flagsOfMappingAt(block).find(" hg"), std::string::npos);
            }
        } else {
            EXPECT_EQ(flagsOfMappingAt(block).find(" hg"), std::string::npos);
        }
        qor::memory::releaseLarge(block, c.size);
    }
}

TEST(LargeBlocks, AFailureIsCounted)
{
    const uint64_t before = qor::memory::failureCount();
    qor::memory::failAllocations(0, false);
    EXPECT_EQ(qor::memory::allocateLarge(3 * MB), nullptr);
    EXPECT_EQ(qor::memory::failureCount(), before + 1);
    void* block = qor::memory::allocateLarge(3 * MB);
    EXPECT_NE(block, nullptr);
    qor::memory::releaseLarge(block, 3 * MB);
}

// Aligned pages lie on their own size's boundary and are the caller's to the last byte; a
// planned failure is counted.
TEST(AlignedPages, LieOnTheirBoundaryAndFailCounted)
{
    for (size_t size : {4 * KB, 16 * KB, 64 * KB}) {
        void* blocks[4];
        for (void*& block : blocks) {
            block = qor::memory::allocateAlignedPages(size);
            ASSERT_NE(block, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % size, 0u) << size;
            std::memset(block, 0x5a, size);
        }
        for (void* block : blocks) {
            EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0x5a) << size;
            qor::memory::releaseAlignedPages(block, size);
        }
    }
    const uint64_t before = qor::memory::failureCount();
    qor::memory::failAllocations(0, false);
    EXPECT_EQ(qor::memory::allocateAlignedPages(16 * KB), nullptr);
    EXPECT_EQ(qor::memory::failureCount(), before + 1);
    void* block = qor::memory::allocateAlignedPages(16 * KB);
    EXPECT_NE(block, nullptr);
    qor::memory::releaseAlignedPages(block, 16 * KB);
}
