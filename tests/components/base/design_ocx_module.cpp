// A shared library with a registration entry that answers OCX_RESULT, for the registration
// tests of the design utilities.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() { return OCX_RESULT; }
