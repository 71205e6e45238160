// QOR_TEST_UNDER_ASAN is defined when the test is built with the address sanitizer, whose
// allocator keeps regions, address space and memory limits of its own: tests that measure the
// system's allocator or its limits leave those checks out there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QOR_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_TEST_UNDER_ASAN 1
#endif
#endif
