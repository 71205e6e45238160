// Helpers of the network tests: the Qt application object, waits that pump the event loop,
// and scripted peers: loopback servers on a port chosen free at run time, each connection
// played by a function on a thread of its own.
#pragma once

#include "net/httpclient.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

void EnsureApp();
// Pumps events until the condition holds or the time passes; returns the condition.
bool WaitFor(const std::function<bool()>& Cond, int Ms);
// Pumps events for a while.
void PumpFor(int Ms);

// Blocking helpers for the peer side.
bool SendAll(int Fd, const std::string& Data);
// Reads until Marker has arrived (or the peer closes, or the time passes); returns what came.
std::string ReadUntil(int Fd, const std::string& Marker, int Ms = 5000);
// Reads exactly N bytes (fewer on close or time-out).
std::string ReadN(int Fd, size_t N, int Ms = 5000);
// Reads until the peer closes (or the time passes).
std::string ReadAll(int Fd, int Ms = 5000);
// Reads one HTTP request: the header and a body of its Content-Length.
std::string ReadRequest(int Fd, int Ms = 5000);

// A point a peer's script waits at until the test, having seen what it waits for, opens it.
// The peer gives up after a while, so a test that fails before opening never hangs on it.
class PeerGate {
public:
    void Open();
    // True once the gate is open; false when the peer gave up waiting.
    bool Wait(int Seconds = 10);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class ScriptedPeer {
public:
    using Script = std::function<void(int Fd, int Index)>;
    // Serves up to MaxConnections connections with the script, one after the other.
    explicit ScriptedPeer(Script S, int MaxConnections = 1, bool IPv6 = false);
    ~ScriptedPeer();
    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    // What each connection received before its script returned (as recorded by the script
    // through Record).
    void Record(const std::string& S);
    std::vector<std::string> Received();
    int Accepted() const { return accepted_; }
    void Stop();

private:
    Script script_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex m_;
    std::vector<std::string> received_;
};

// Points the socket at the peer on loopback and starts connecting.
void ConnectTo(TNetSocket& Socket, const ScriptedPeer& Peer);

// A port on the loopback interface that is free now.
uint16_t FreeLoopbackPort();
