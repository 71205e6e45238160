#pragma once

// Tests run as the superuser in CI and in the development container, where a file without
// permissions is read and written anyway. Lowering this thread's right to pass file permissions
// lets a test meet such a file as everyone else does.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

// Lowers (false) or raises again (true) the calling thread's right to read and write past file
// permissions. True when the change was made (also when the thread never had the right).
inline bool PassFilePermissions(bool On)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const uint32_t bit = 1u << (cap % 32);
        if (On)
            data[cap / 32].effective |= bit & data[cap / 32].permitted;
        else
            data[cap / 32].effective &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Lowers the right for the scope's life.
struct WithoutPassingFilePermissions {
    bool lowered = PassFilePermissions(false);
    ~WithoutPassingFilePermissions() { PassFilePermissions(true); }
};
