// Linked into every window test program: on an X server (QOR_TEST_PLATFORM=xcb) the process
// connects once before anything else and keeps that connection until it ends.
//
// The test command runs a server's share of the window tests one process after the other.
// When a test process ends, the server has no client left and resets itself; a process that
// connects while that reset runs is dropped ("could not connect to display"), and Qt ends the
// test before it starts. One test in some thousands met it. So the first connection is tried
// again until the server takes it, and it is held: while the process has it the server does
// not reset under the window system's own connection, nor under the programs and window
// managers the test starts. The reset between tests stays (each test still starts on a server
// with no focus, windows or pointer position left by the one before).
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

struct HeldConnection {
    xcb_connection_t* connection = nullptr;

    HeldConnection()
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::strncmp(platform, "xcb", 3) != 0 || !std::getenv("DISPLAY")) return;
        // Five seconds: a reset takes milliseconds; a server that is not there at all is left
        // for Qt to report.
        for (int attempt = 0; attempt < 50; ++attempt) {
            connection = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(connection)) return;
            xcb_disconnect(connection);
            connection = nullptr;
            usleep(100 * 1000);
        }
    }

    ~HeldConnection()
    {
        if (connection) xcb_disconnect(connection);
    }
};

const HeldConnection held;

}  // namespace
