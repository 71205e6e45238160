// An X server (Xvfb) of a test's own, for tests that need a screen of a given size or a window
// manager that the other window tests must not meet.
//
// The server picks a free display itself and names it (-displayfd): no number is guessed, so
// tests started side by side never race for one, and locks and sockets that servers killed
// long ago left in /tmp do not use up the numbers. Where Xvfb cannot name its display, numbers
// are tried from the lowest whose lock names no live process. Either way the server that
// answers on the display is checked to be the one started (its process, from the socket), not
// another that holds the number. It is ended with SIGTERM, so that it removes its lock and
// socket itself (SIGKILL only when it does not end in time), and with the test process when
// that dies.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class OwnXServer {
public:
    // Starts Xvfb with one screen of the size at depth 24, no TCP, and waits until it takes
    // connections. Environment: the server's (the test process's own when empty).
    OwnXServer(int Width, int Height, const std::vector<std::string>& Environment = {});
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Running() const { return failure_.empty(); }
    // What kept it from running; empty when it runs.
    const std::string& Failure() const { return failure_; }
    // Its display name (":7"), for DISPLAY.
    const std::string& Display() const { return display_; }
    // Whether the connection on the descriptor (the socket of an X connection: ConnectionNumber,
    // xcb_get_file_descriptor) leads to this server.
    bool Serves(int ConnectionDescriptor) const;

private:
    pid_t spawn(const std::vector<std::string>& Words, int KeptDescriptor);
    bool startNamed();
    void startNumbered();
    // Waits until the server answers on display_ and is this one; false when it ended first or
    // another answers there until the time is up.
    bool confirmed();
    void end();

    std::vector<std::string> environment_, screen_;
    pid_t pid_ = -1;
    std::string display_, failure_;
};
