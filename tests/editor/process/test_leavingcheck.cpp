// The program `qor` closed while its update check waits for a server that never answers: the
// check goes out through the proxy the session names (http_proxy, here a loopback listener that
// takes the request and stays silent), the person closes the main window, and the program ends
// at once without a box, long before the check's own time limit.
//
// The window is closed through the X server; a preloaded test library answers the offer of the
// check with Yes and logs every box (drive_module.cpp).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

// A loopback port that takes connections and never says a word.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener()
    {
        for (int c : taken_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    // Waits for a connection and keeps it open; false when none came within the time.
    bool take(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return false;
        taken_.push_back(c);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};

TEST(LeavingDuringTheUpdateCheck, ClosingTheWindowEndsTheProgramWithoutABox)
{
    REQUIRE_DESKTOP(desktop);
    SilentListener proxy;
    ASSERT_NE(proxy.port(), 0);
    Person person;
    // The last check long ago: the offer comes once the window is up.
    person.setInteger(ControlKey, "LastUpdateCheck", UpdateCheckState::GetDayNumber() - 100);
    const std::string page = person.page("a.html");
    const std::string log = person.root + "/drive.log";

    std::vector<std::string> env;
    for (const std::string& e : person.environment()) {
        const std::string name = e.substr(0, e.find('='));
        bool proxyVariable = false;
        for (const char* p :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            proxyVariable = proxyVariable || name == p;
        if (!proxyVariable && !startsWith(e, "LD_PRELOAD=")) env.push_back(e);
    }
    env.push_back(std::string("LD_PRELOAD=") + QOR_DRIVE_MODULE);
    env.push_back("QOR_DRIVE_LOG=" + log);
    env.push_back("QOR_DRIVE_ANSWER=Yes");
    env.push_back("http_proxy=http://127.0.0.1:" + std::to_string(proxy.port()));

    Process run({page}, env);
    ASSERT_TRUE(run.started());
    const Window window = desktop.waitForWindow(run.pid, shown(page));
    ASSERT_NE(window, 0u) << desktop.describe();
    ASSERT_TRUE(proxy.take(StepMs)) << "the check never reached the proxy; boxes:\n"
                                    << ::testing::PrintToString(logLines(log, "box"));
    ASSERT_TRUE(desktop.waitFor([&] { return desktop.find(run.pid, "Checking for Updates") != 0; }))
        << desktop.describe();

    desktop.close(window);
    // The check's own limit is a minute: ending within the step's time means it did not wait.
    EXPECT_EQ(run.exitCode(StepMs), 0);
    const std::vector<std::string> boxes = logLines(log, "box");
    EXPECT_EQ(boxes, std::vector<std::string>{"ZEVE Rezevazev: Check For Updates?"});
}

}  // namespace
