// Helpers of the network tests: the application object, waits and scripted loopback peers.
#include "net_test_support.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {

// Steady time, so a change of the wall clock cannot stretch or cut a wait; the values only mean
// something compared with each other.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The deadline is a point in nowMs() time, not a length, so a caller that loops over several reads
// spends one shared allowance. A hang-up or socket error also counts as readable: the caller's
// recv then returns 0 or less and ends its loop.
bool waitReadable(int fd, int64_t deadline)
{
    while (true) {
        int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 200 ms; a slice that ends with nothing goes round to the
        // deadline check. With 450 ms left the slices are about 200, 200 and 50.
        int r = ::poll(&p, 1, int(std::min<int64_t>(left, 200)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

}  // namespace

void EnsureApp()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they must outlive
    // this call.
    static int argc = 1;
    static char name[] = "net_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

bool WaitFor(const std::function<bool()>& Cond, int Ms)
{
    int64_t end = nowMs() + Ms;
    while (!Cond()) {
        // One last look, since the condition may have come true during the final pump.
        if (nowMs() > end) return Cond();
        NetWaitForEvents(20);
    }
    return true;
}

void PumpFor(int Ms)
{
    int64_t end = nowMs() + Ms;
    while (nowMs() < end) NetWaitForEvents(int(std::max<int64_t>(1, std::min<int64_t>(20, end - nowMs()))));
}

// send may take only part of the data, so `done` marks where the next call goes on. MSG_NOSIGNAL
// turns a closed connection into a false result; ScriptedPeer sets SIGPIPE to its default action,
// which ends the process.
bool SendAll(int Fd, const std::string& Data)
{
    size_t done = 0;
    while (done < Data.size()) {
        ssize_t n = ::send(Fd, Data.data() + done, Data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string ReadUntil(int Fd, const std::string& Marker, int Ms)
{
    std::string got;
    int64_t end = nowMs() + Ms;
    char buf[4096];
    // The whole text is searched each time, so a marker split over two reads is still found. Bytes
    // that came after the marker in the same read are returned too.
    while (got.find(Marker) == std::string::npos) {
        if (!waitReadable(Fd, end)) break;
        ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

std::string ReadN(int Fd, size_t N, int Ms)
{
    std::string got;
    int64_t end = nowMs() + Ms;
    char buf[65536];
    while (got.size() < N) {
        if (!waitReadable(Fd, end)) break;
        // Never asks for more than is still missing, so whatever follows the N bytes stays in the
        // socket for the next read.
        ssize_t n = ::recv(Fd, buf, std::min(sizeof buf, N - got.size()), 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

std::string ReadAll(int Fd, int Ms)
{
    std::string got;
    int64_t end = nowMs() + Ms;
    char buf[65536];
    while (true) {
        if (!waitReadable(Fd, end)) break;
        ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

std::string ReadRequest(int Fd, int Ms)
{
    std::string got = ReadUntil(Fd, "\r\n\r\n", Ms);
    size_t headerEnd = got.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return got;
    size_t p = got.find("Content-Length: ");
    // A match beyond the header's end is body text and is ignored. The name must be spelt exactly
    // so, with one space; 16 is its length with that space.
    if (p != std::string::npos && p < headerEnd) {
        size_t len = std::stoul(got.substr(p + 16));
        size_t have = got.size() - headerEnd - 4;
        // ReadUntil may already have taken part of the body: with a length of 10 and 4 bytes here,
        // 6 more are read. This second read gets a fresh Ms, so the whole call may take twice
        // that.
        if (have < len) got += ReadN(Fd, len - have, Ms);
    }
    return got;
}

ScriptedPeer::ScriptedPeer(Script S, int MaxConnections, bool IPv6) : script_(std::move(S))
{
    std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE anywhere would end the test process
    listenFd_ = ::socket(IPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Zeroed, so the port is 0 and the kernel picks a free one at bind; getsockname below reads it
    // back. All this happens before the thread starts, so clients can connect as soon as the
    // constructor returns.
    sockaddr_storage ss{};
    socklen_t len;
    if (IPv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *a;
    }
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&ss), len);
    ::listen(listenFd_, 16);
    len = sizeof ss;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = IPv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                 : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    thread_ = std::thread([this, MaxConnections] {
        for (int i = 0; i < MaxConnections && !stop_; ++i) {
            pollfd p{listenFd_, POLLIN, 0};
            // Wakes every 100 ms to notice stop_ while no client comes.
            while (!stop_ && ::poll(&p, 1, 100) == 0) {}
            if (stop_) break;
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) break;
            // Counted before the script runs, so Accepted() may include a connection still being
            // played. The descriptor is closed here once the script returns; the script must not
            // close it.
            ++accepted_;
            script_(fd, i);
            ::close(fd);
        }
    });
}

void PeerGate::Open()
{
    {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
    }
    cv_.notify_all();
}

bool PeerGate::Wait(int Seconds)
{
    std::unique_lock<std::mutex> l(m_);
    // The predicate covers an Open() that came before this wait as well as spurious wake-ups; once
    // opened, the gate stays open.
    return cv_.wait_for(l, std::chrono::seconds(Seconds), [this] { return open_; });
}

ScriptedPeer::~ScriptedPeer() { Stop(); }

// Joins before closing, because the thread still polls and accepts on listenFd_. A running script
// is not interrupted, so this waits until it returns, and must not be called from the script
// itself. A second call does nothing more.
void ScriptedPeer::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void ScriptedPeer::Record(const std::string& S)
{
    std::lock_guard<std::mutex> l(m_);
    received_.push_back(S);
}

std::vector<std::string> ScriptedPeer::Received()
{
    std::lock_guard<std::mutex> l(m_);
    // A copy made under the lock, as the peer's thread may be adding to the list.
    return received_;
}

// The port is released before returning, so another process may take it before the caller binds
// it.
uint16_t FreeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The address is IPv4 loopback, so the peer must not have been made with IPv6 set.
void ConnectTo(TNetSocket& Socket, const ScriptedPeer& Peer)
{
    Socket.SetAddr("127.0.0.1");
    Socket.SetPort(Peer.PortText());
    Socket.Connect();
}
