// Tests of the non-blocking socket over loopback.
#include "net_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// How long a peer waits for the side under test before it goes on regardless.
constexpr int PeerGiveUpSeconds = 10;

// Records the events of a socket in order.
struct Events {
    std::vector<std::string> log;
    std::string data;
    int available = 0;
    bool readInHandler = true;
    TCustomNetSocket* sock = nullptr;

    void Connected(TObject*, uint16_t e) { log.push_back("connected " + std::to_string(e)); }
    void Closed(TObject*, uint16_t e) { log.push_back("closed " + std::to_string(e)); }
    void Sent(TObject*, uint16_t) { log.push_back("sent"); }
    void Dns(TObject*, uint16_t e) { log.push_back("dns " + std::to_string(e)); }
    void Available(TObject*, uint16_t)
    {
        ++available;
        if (!readInHandler) return;
        char buf[4096];
        int32_t n = sock->Receive(buf, sizeof buf);
        if (n > 0) data.append(buf, size_t(n));
    }
    void Attach(TCustomNetSocket* s)
    {
        sock = s;
        s->OnSessionConnected = TSessionConnected(this, &Events::Connected);
        s->OnSessionClosed = TSessionClosed(this, &Events::Closed);
        s->OnDataSent = TDataSent(this, &Events::Sent);
        s->OnDnsLookupDone = TDnsLookupDone(this, &Events::Dns);
        s->OnDataAvailable = TDataAvailable(this, &Events::Available);
    }
    bool Has(const std::string& e) const { return std::find(log.begin(), log.end(), e) != log.end(); }
};

class NetSocketTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(NetSocketTest, ConnectSendReceiveClose)
{
    ScriptedPeer peer([&](int fd, int) {
        std::string got = ReadN(fd, 3000);
        SendAll(fd, "echo:" + std::to_string(got.size()));
        ReadAll(fd, 300);
    });
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    int sendData = 0;
    ConnectTo(s, peer);
    EXPECT_EQ(s.State(), wsConnecting);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected && ev.Has("connected 0"); }, 5000));
    // Setting the same address while connected is accepted; another is refused.
    s.SetAddr("127.0.0.1");
    EXPECT_THROW(s.SetAddr("127.0.0.2"), ESocketException);
    EXPECT_THROW(s.Connect(), ESocketException);
    // 3000 bytes go out in blocks of 1460; OnDataSent only fires from the queue, after Send.
    ev.log.clear();
    std::string payload(3000, 'p');
    EXPECT_EQ(s.Send(payload.data(), 3000), 3000);
    EXPECT_FALSE(ev.Has("sent"));
    ASSERT_TRUE(WaitFor([&] { return ev.data == "echo:3000"; }, 5000));
    EXPECT_TRUE(ev.Has("sent"));
    EXPECT_EQ(s.GetPeerAddr(), "127.0.0.1");
    EXPECT_EQ(s.GetPeerPort(), peer.PortText());
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 5000));
    EXPECT_TRUE(ev.Has("closed 0"));
    EXPECT_EQ(s.GetPeerAddr(), "error");
    (void)sendData;
    // The marks are reset at every close.
    try {
        s.Connect();
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "Connect: No Port Specified");
    }
}

TEST_F(NetSocketTest, RefusedConnection)
{
    uint16_t port = FreeLoopbackPort();
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    s.SetAddr("127.0.0.1");
    s.SetPort(std::to_string(port));
    try {
        s.Connect();
    } catch (ESocketException&) {}
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed && !ev.log.empty(); }, 5000));
    ASSERT_GE(ev.log.size(), 2u);
    EXPECT_EQ(ev.log[0], "connected 10061");
    EXPECT_EQ(ev.log[1], "closed 0");
}

TEST_F(NetSocketTest, GracefulCloseDeliversEveryQueuedByte)
{
    std::atomic<size_t> got{0};
    PeerGate queued;
    ScriptedPeer peer([&](int fd, int) {
        queued.Wait();  // reading only once the sender holds a queue of its own
        got = ReadAll(fd, 20000).size();
    });
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    // Loopback buffers can grow to several megabytes, so keep sending until the socket
    // itself holds a queue: that queue is what the close must not drop.
    const std::string block(1024 * 1024, 'q');
    size_t size = 0;
    while (s.BufferedByteCount() == 0 && size < 512 * block.size()) {
        s.Send(block.data(), int32_t(block.size()));
        size += block.size();
    }
    ASSERT_GT(s.BufferedByteCount(), 0);
    queued.Open();
    s.Close();
    EXPECT_EQ(s.State(), wsClosed);
    ASSERT_TRUE(WaitFor([&] { return got.load() > 0; }, 20000));
    EXPECT_EQ(got.load(), size);
}

TEST_F(NetSocketTest, AbortResets)
{
    std::atomic<int> err{0};
    std::atomic<bool> done{false}, firstRead{false};
    ScriptedPeer peer([&](int fd, int) {
        char buf[16];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        firstRead = true;
        if (n > 0) n = ::recv(fd, buf, sizeof buf, 0);
        err = n < 0 ? errno : 0;
        done = true;
    });
    TNetSocket s(nullptr);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    s.SendStr("x");
    ASSERT_TRUE(WaitFor([&] { return firstRead.load(); }, 5000));
    s.Abort();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 5000));
    EXPECT_EQ(err.load(), ECONNRESET);
}

TEST_F(NetSocketTest, HandlerThatReadsNothingCausesNoBusyLoop)
{
    ScriptedPeer peer([&](int fd, int) {
        SendAll(fd, "unread bytes");
        ReadAll(fd, 3000);
    });
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    ev.readInHandler = false;
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return ev.available > 0; }, 5000));
    PumpFor(300);  // a time in which a busy loop would notify again and again
    EXPECT_LE(ev.available, 2);
    // A read later brings the notifications back.
    char buf[64];
    EXPECT_EQ(s.Receive(buf, 6), 6);
    ASSERT_TRUE(WaitFor([&] { return ev.available > 1; }, 2000));
    s.Abort();
}

TEST_F(NetSocketTest, StaleNotificationNeverReachesTheNextConnection)
{
    PeerGate staleReposted;
    ScriptedPeer peer(
        [&](int fd, int i) {
            if (i == 1) {
                staleReposted.Wait();
                SendAll(fd, "second");
                ReadAll(fd, 1000);
            }
        },
        2);
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    // The peer closes: let the close notification be queued, then drop the connection
    // before it is delivered and open a new one (on the same descriptor number).
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    for (int i = 0; i < 200 && PendingMessageCount() == 0; ++i) {
        d->processEvents(QEventLoop::AllEvents);
        pollfd ready{s.HSocket(), POLLIN, 0};
        ::poll(&ready, 1, 50);  // until the peer's close reaches the socket
    }
    ASSERT_GT(PendingMessageCount(), 0);
    // Held back, to be delivered once the next connection is up.
    MSG stale;
    ASSERT_TRUE(PeekMessage(stale, s.Handle(), WM_ASYNCSELECT, WM_ASYNCSELECT, true));
    ASSERT_TRUE(uint32_t(stale.lParam) & FD_CLOSE);
    int oldFd = s.HSocket();
    s.Abort();
    ev.data.clear();
    ev.log.clear();
    ConnectTo(s, peer);
    EXPECT_EQ(s.HSocket(), oldFd);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    PostMessage(stale.hwnd, stale.message, stale.wParam, stale.lParam);
    staleReposted.Open();
    ASSERT_TRUE(WaitFor([&] { return ev.data == "second"; }, 5000));
    EXPECT_EQ(s.State(), wsConnected);
    EXPECT_FALSE(ev.Has("closed 0"));
    s.Abort();
}

TEST_F(NetSocketTest, SendingToAClosedPeerRaisesNoSignal)
{
    std::signal(SIGPIPE, SIG_DFL);
    std::atomic<bool> read{false};
    ScriptedPeer peer([&](int fd, int) {
        ReadN(fd, 1);
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);  // the close resets
        read = true;
    });
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return ev.Has("connected 0"); }, 5000));
    s.SendStr("x");
    ASSERT_TRUE(WaitFor([&] { return read.load(); }, 5000));
    std::string chunk(65536, 'z');
    for (int i = 0; i < 20 && s.State() == wsConnected; ++i) {
        try {
            s.Send(chunk.data(), int32_t(chunk.size()));
        } catch (ESocketException&) {}
        WaitFor([&] { return s.State() != wsConnected; }, 10);
    }
    EXPECT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 5000));
}

TEST_F(NetSocketTest, NameLookups)
{
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    // A dotted address completes before the call returns.
    s.DnsLookup("127.0.0.1");
    ASSERT_EQ(ev.log.size(), 1u);
    EXPECT_EQ(ev.log[0], "dns 0");
    EXPECT_EQ(s.DnsResult(), "127.0.0.1");
    EXPECT_TRUE(s.DnsResultList().empty());
    // A name goes to the worker thread and answers from the queue.
    ev.log.clear();
    s.DnsLookup("localhost");
    EXPECT_TRUE(ev.log.empty());
    ASSERT_TRUE(WaitFor([&] { return !ev.log.empty(); }, 5000));
    EXPECT_EQ(ev.log[0], "dns 0");
    EXPECT_FALSE(s.DnsResultList().empty());
    EXPECT_EQ(s.DnsResult(), s.DnsResultList().front());
    // A second lookup replaces the first: one answer only.
    ev.log.clear();
    s.DnsLookup("localhost");
    s.DnsLookup("127.0.0.2");
    EXPECT_EQ(ev.log.size(), 1u);
    PumpFor(300);  // time for the first lookup's answer, which must not come
    EXPECT_EQ(ev.log.size(), 1u);
    EXPECT_EQ(s.DnsResult(), "127.0.0.2");
    // Cancelling fires 10004.
    ev.log.clear();
    s.DnsLookup("localhost");
    s.CancelDnsLookup();
    ASSERT_EQ(ev.log.size(), 1u);
    EXPECT_EQ(ev.log[0], "dns 10004");
    PumpFor(300);  // time for the cancelled lookup's answer, which must not come
    EXPECT_EQ(ev.log.size(), 1u);
    // An empty name is refused.
    EXPECT_THROW(s.DnsLookup(""), ESocketException);
    // Destroying a socket with a pending lookup fires nothing.
    {
        TNetSocket t(nullptr);
        Events ev2;
        ev2.Attach(&t);
        t.DnsLookup("localhost");
    }
    PumpFor(200);  // time for the orphaned answer to arrive and be dropped
}

TEST_F(NetSocketTest, IPv6OnlyPeer)
{
    ScriptedPeer peer(
        [&](int fd, int) {
            SendAll(fd, "six");
            ReadAll(fd, 1000);
        },
        1, true);
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    s.SetAddr("::1");
    s.SetPort(peer.PortText());
    s.Connect();
    ASSERT_TRUE(WaitFor([&] { return ev.data == "six"; }, 5000));
    EXPECT_EQ(s.GetPeerAddr(), "::1");
    s.Abort();
}

TEST_F(NetSocketTest, ListenAndAccept)
{
    TNetSocket server(nullptr), client(nullptr), served(nullptr);
    Events evServed, evClient;
    bool available = false;
    struct Acceptor {
        TNetSocket* server;
        TNetSocket* served;
        bool* available;
        void Avail(TObject*, uint16_t)
        {
            *available = true;
            served->Dup(server->Accept());
        }
    } acc{&server, &served, &available};
    server.OnSessionAvailable = TSessionAvailable(&acc, &Acceptor::Avail);
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    ASSERT_EQ(server.State(), wsListening);
    evServed.Attach(&served);
    evClient.Attach(&client);
    client.SetAddr("127.0.0.1");
    client.SetPort(server.GetXPort());
    client.Connect();
    ASSERT_TRUE(WaitFor([&] { return available && served.State() == wsConnected; }, 5000));
    client.SendStr("hello");
    ASSERT_TRUE(WaitFor([&] { return evServed.data == "hello"; }, 5000));
    served.SendStr("back");
    ASSERT_TRUE(WaitFor([&] { return evClient.data == "back"; }, 5000));
    served.Close();
    ASSERT_TRUE(WaitFor([&] { return client.State() == wsClosed; }, 5000));
}

// ---- line mode --------------------------------------------------------------------------------

struct LineReader {
    TNetSocket* s;
    std::vector<std::string> lines;
    void Avail(TObject*, uint16_t)
    {
        char buf[256];
        int32_t n = s->Receive(buf, sizeof buf);
        if (n > 0) lines.emplace_back(buf, size_t(n));
    }
};

TEST_F(NetSocketTest, LineMode)
{
    // Each piece goes out once the socket has taken the one before into its line buffer, so
    // every piece is a read of its own.
    PeerGate read[3];
    ScriptedPeer peer([&](int fd, int) {
        SendAll(fd, "ab");
        read[0].Wait();
        SendAll(fd, "\r\ncd");
        read[1].Wait();
        SendAll(fd, "\r");
        read[2].Wait();
        SendAll(fd, "\nlast");
    });
    TNetSocket s(nullptr);
    LineReader r{&s, {}};
    s.OnDataAvailable = TDataAvailable(&r, &LineReader::Avail);
    s.SetLineMode(true);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.LineBufferCount() == 2; }, 5000));
    read[0].Open();
    ASSERT_TRUE(WaitFor([&] { return r.lines.size() == 1 && s.LineBufferCount() == 2; }, 5000));
    read[1].Open();
    ASSERT_TRUE(WaitFor([&] { return s.LineBufferCount() == 3; }, 5000));
    EXPECT_EQ(r.lines.size(), 1u);
    read[2].Open();
    ASSERT_TRUE(WaitFor(
        [&] { return s.State() == wsClosed && s.GetAddr() == "127.0.0.1" && r.lines.size() >= 3; }, 5000));
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "ab\r\n");
    EXPECT_EQ(r.lines[1], "cd\r\n");  // the line end split over two reads is found
    EXPECT_EQ(r.lines[2], "last");    // the rest at the close as a last line
}

TEST_F(NetSocketTest, LineLimitAndEditing)
{
    std::atomic<int32_t> exceeded{0};
    PeerGate refused, firstLine;
    ScriptedPeer peer([&](int fd, int) {
        SendAll(fd, std::string(20, 'x'));
        // The rest only once the 20 bytes were read and refused: read together with them,
        // the line end would end one long line and no limit would be met.
        refused.Wait(PeerGiveUpSeconds);
        SendAll(fd, "ab\bc\r\n");
        firstLine.Wait(PeerGiveUpSeconds);
        SendAll(fd, "abc\tz\r\n");
        ReadAll(fd, 500);
    });
    TNetSocket s(nullptr);
    LineReader r{&s, {}};
    struct Limit {
        std::atomic<int32_t>* seen;
        void On(TObject*, int32_t n, bool&) { *seen = n; }
    } lim{&exceeded};
    s.OnDataAvailable = TDataAvailable(&r, &LineReader::Avail);
    s.OnLineLimitExceeded = TLineLimitEvent(&lim, &Limit::On);
    s.LineLimit = 10;
    s.LineEdit = true;
    s.SetLineMode(true);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return exceeded > 0; }, 5000));
    refused.Open();
    ASSERT_TRUE(WaitFor([&] { return !r.lines.empty(); }, 5000));
    firstLine.Open();
    ASSERT_TRUE(WaitFor([&] { return r.lines.size() >= 2; }, 5000));
    EXPECT_EQ(exceeded.load(), 20);
    EXPECT_EQ(r.lines[0], "ac\r\n");         // the 20 bytes were dropped; a, b, backspace, c gives a, c
    EXPECT_EQ(r.lines[1], "abc     z\r\n");  // a tab after 3 bytes: 5 blanks
    s.Abort();
}

TEST_F(NetSocketTest, ReadLineWaitsWithTimeOut)
{
    // The peer keeps the connection open until the test is done: the incomplete line can only
    // come back through the time-out.
    PeerGate release;
    ScriptedPeer peer([&](int fd, int) {
        SendAll(fd, "one\r\npart");
        release.Wait(60);
    });
    TNetSocket s(nullptr);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    std::string line;
    s.ReadLine(-2000, line);
    EXPECT_EQ(line, "one\r\n");
    s.ReadLine(-300, line);
    EXPECT_EQ(line, "part");  // the incomplete line at the time-out
    EXPECT_EQ(s.State(), wsConnected);
    release.Open();
    s.Abort();
    std::string none;
    EXPECT_THROW(s.ReadLine(1, none), ESocketException);
}

TEST_F(NetSocketTest, SwitchingLineModeOffDeliversBufferedBytes)
{
    ScriptedPeer peer([&](int fd, int) {
        SendAll(fd, "12345");
        ReadAll(fd, 2000);
    });
    TNetSocket s(nullptr);
    LineReader r{&s, {}};
    s.OnDataAvailable = TDataAvailable(&r, &LineReader::Avail);
    s.SetLineMode(true);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.LineBufferCount() == 5; }, 5000));
    EXPECT_TRUE(r.lines.empty());
    s.SetLineMode(false);
    ASSERT_TRUE(WaitFor([&] { return !r.lines.empty(); }, 2000));
    EXPECT_EQ(r.lines[0], "12345");
    s.Abort();
}

}  // namespace

namespace {

TEST_F(NetSocketTest, Datagrams)
{
    // A datagram socket to the broadcast address is connected at once, with no traffic.
    TNetSocket b(nullptr);
    Events evb;
    evb.Attach(&b);
    b.SetProto("udp");
    b.SetAddr("255.255.255.255");
    b.SetPort("9");
    b.Connect();
    EXPECT_EQ(b.State(), wsConnected);
    ASSERT_FALSE(evb.log.empty());
    EXPECT_EQ(evb.log[0], "connected 0");
    b.Close();

    // One datagram socket listening, one sending to it.
    TNetSocket server(nullptr), client(nullptr);
    Events evs;
    evs.Attach(&server);
    server.SetProto("udp");
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    EXPECT_EQ(server.State(), wsConnected);
    client.SetProto("udp");
    client.SetAddr("127.0.0.1");
    client.SetPort(server.GetXPort());
    client.Connect();
    client.SendStr("datagram");
    ASSERT_TRUE(WaitFor([&] { return evs.data == "datagram"; }, 5000));
}

TEST_F(NetSocketTest, DelayedCloseReleaseAndBackgroundExceptions)
{
    ScriptedPeer peer([&](int fd, int) { ReadAll(fd, 2000); }, 2);
    TNetSocket s(nullptr);
    Events ev;
    ev.Attach(&s);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    s.CloseDelayed();
    EXPECT_EQ(s.State(), wsConnected);  // the close comes from the queue
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 2000));

    // An exception while a message is handled: OnBgException decides, then the socket aborts.
    struct Bg {
        std::string text;
        void On(TObject*, std::exception* e, bool& canClose)
        {
            text = e->what();
            canClose = true;
        }
    } bg;
    s.OnBgException = TBgExceptionEvent(&bg, &Bg::On);
    ConnectTo(s, peer);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsConnected; }, 5000));
    PostMessage(s.Handle(), WM_TEST_EXCEPTION, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 2000));
    EXPECT_EQ(bg.text, "Test exception in NetSocket");

    // Release destroys the object from the queue.
    TNetSocket* r = new TNetSocket(nullptr);
    HWND wnd = r->Handle();
    r->Release();
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(wnd); }, 5000));
}

TEST_F(NetSocketTest, QueueBlocksAndRefusals)
{
    TNetSocket s(nullptr);
    std::string data(3000, 'd');
    s.PutDataInSendBuffer(data.data(), 3000);
    EXPECT_EQ(s.BufferedByteCount(), 3000);
    s.DeleteBufferedData();
    EXPECT_EQ(s.BufferedByteCount(), 0);
    EXPECT_EQ(s.GetPeerAddr(), "error");
    EXPECT_EQ(s.GetXPort(), "error");
    try {
        s.Send("x", 1);
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "Error 10057 in function Send\r\nSocket is not connected");
    }
    // With OnError hooked, failures are told there and nothing is raised.
    int errors = 0;
    struct E {
        int* n;
        void On(TObject*) { ++*n; }
    } e{&errors};
    s.OnError = TNotifyEvent(&e, &E::On);
    EXPECT_EQ(s.Send("x", 1), -1);
    s.Connect();
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(s.LastErrorText(), "Connect: No Port Specified");
    EXPECT_EQ(s.LastError(), WSAENOTCONN);
}

}  // namespace
