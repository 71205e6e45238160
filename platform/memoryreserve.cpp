#include "platform/memoryreserve.h"

#include <sys/mman.h>

#include <mutex>

namespace qor::platform {

namespace {

std::mutex reserveMutex;
void* reserve = nullptr;
size_t reserveBytes = 0;

// Address space of its own, not the allocator's: unmapping it gives it back to the system at
// once, whatever the allocator keeps. Never written, so it holds no pages. Null when refused.
void* mapUntouched(size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

bool holdMemoryReserve(size_t bytes)
{
    std::lock_guard<std::mutex> hold(reserveMutex);
    if (reserve) return true;
    void* p = mapUntouched(bytes);
    if (!p) return false;
    reserve = p;
    reserveBytes = bytes;
    return true;
}

bool releaseMemoryReserve()
{
    std::lock_guard<std::mutex> hold(reserveMutex);
    if (!reserve) return false;
    ::munmap(reserve, reserveBytes);
    reserve = nullptr;
    reserveBytes = 0;
    return true;
}

bool memoryReserveHeld()
{
    std::lock_guard<std::mutex> hold(reserveMutex);
    return reserve != nullptr;
}

bool memoryRoomFor(size_t bytes)
{
    void* p = mapUntouched(bytes);
    if (!p) return false;
    ::munmap(p, bytes);
    return true;
}

}  // namespace qor::platform
