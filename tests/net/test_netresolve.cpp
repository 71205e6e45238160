// Tests of name lookup, network error texts and the send buffer.
#include "net/netresolve.h"
#include "net/wsockbuf.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <cerrno>

namespace {

TEST(NetResolve, DottedAddresses)
{
    EXPECT_TRUE(NetSocketIsDottedIP(" 10.0.0.1 "));
    EXPECT_TRUE(NetSocketIsDottedIP("255.255.255.255"));
    // Each entry breaks one rule: exactly four numbers, none empty, none above 255, and nothing
    // but blanks around them.
    for (const char* bad : {"10.0.0", "10.0.0.1.", ".10.0.0.1", "10..0.1", "256.0.0.1", "10.0.0.300",
                            "10.0.0.1x", "10.0.0.1 x", "", "a.b.c.d", "1.2.3.4.5"})
        EXPECT_FALSE(NetSocketIsDottedIP(bad)) << bad;
}

TEST(NetResolve, Hosts)
{
    // This address has all bits set, the same value inet_addr returns for a failure, so it must
    // come back as a result and not raise an error.
    EXPECT_EQ(NetSocketResolveHost("255.255.255.255"), 0xFFFFFFFFu);
    // The result is in network byte order, hence htonl on the expected side.
    EXPECT_EQ(NetSocketResolveHost(" 127.0.0.1 "), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(NetSocketResolveHost("localhost"), htonl(INADDR_LOOPBACK));
    try {
        NetSocketResolveHost("");
        // Reached only if nothing was thrown; FAIL reports that and leaves the test.
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "NetSocketResolveHost: '' Invalid Hostname.");
    }
    // 10.0.0.300 is no dotted address: it goes to the name lookup, which finds nothing.
    try {
        NetSocketResolveHost("10.0.0.300");
        FAIL();
    } catch (ESocketException& e) {
        // rfind with start 0 returns 0 only when the message begins with this text. The error
        // number behind it depends on the system's lookup and is left open.
        EXPECT_EQ(
            e.Message.rfind("NetSocketResolveHost: Cannot convert host address '10.0.0.300', Error #", 0), 0u)
            << e.Message;
    }
    EXPECT_THROW(NetSocketResolveHost(std::string(257, 'a')), ESocketException);
    // This variant returns an address object that can hold IPv6, which the 32-bit result of
    // NetSocketResolveHost cannot.
    TNetAddress six = NetSocketResolveHostAddress("::1");
    EXPECT_TRUE(six.IsIPv6());
    EXPECT_EQ(six.ToString(), "::1");
}

TEST(NetResolve, PortsAndProtocols)
{
    // Leading digits are taken as the number and the rest is ignored, so 80abc is port 80.
    EXPECT_EQ(NetSocketResolvePort("80abc", "tcp"), 80u);
    EXPECT_EQ(NetSocketResolvePort("http", "tcp"), 80u);
    EXPECT_EQ(NetSocketResolvePort(" socks ", "tcp"), 1080u);
    try {
        NetSocketResolvePort(std::string(32, '1'), "tcp");
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "NetSocketResolvePort: Invalid Port.");
    }
    try {
        // The protocol is required even though a numeric port needs no service lookup.
        NetSocketResolvePort("80", "");
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "NetSocketResolvePort: Invalid Proto.");
    }
    try {
        NetSocketResolvePort("no-such-service-here", "tcp");
        FAIL();
    } catch (ESocketException& e) {
        EXPECT_EQ(
            e.Message.rfind("NetSocketResolvePort: Cannot convert port 'no-such-service-here', Error #", 0),
            0u);
    }
    // The built-in tables answer without the system's files.
    EXPECT_EQ(BuiltInServicePort("HTTPS"), 443);
    EXPECT_EQ(BuiltInServicePort("nope"), -1);
    EXPECT_EQ(NetSocketResolveProto("tcp"), 6);
    EXPECT_EQ(NetSocketResolveProto("udp"), 17);
    // As with ports, leading digits are enough: 17x is protocol 17.
    EXPECT_EQ(NetSocketResolveProto("17x"), 17);
    EXPECT_THROW(NetSocketResolveProto(""), ESocketException);
    EXPECT_THROW(NetSocketResolveProto("nonsense-proto"), ESocketException);
}

TEST(NetErrors, TextsAndMapping)
{
    EXPECT_EQ(NetSocketErrorDesc(0), "No Error");
    EXPECT_EQ(NetSocketErrorDesc(12345), "Not a WinSock error");
    // Texts are looked up by WinSock number, so a system errno has to go through
    // SocketErrorFromErrno first: ECONNREFUSED becomes 10061, which has this text.
    EXPECT_EQ(NetSocketErrorDesc(10061), "Connection refused");
    EXPECT_EQ(NetSocketErrorDesc(11001), "Host not found");
    EXPECT_EQ(SocketErrorFromErrno(ECONNREFUSED), WSAECONNREFUSED);
    EXPECT_EQ(SocketErrorFromErrno(EAGAIN), WSAEWOULDBLOCK);
    // WinSock has no code for a broken pipe, so it is reported as a reset connection.
    EXPECT_EQ(SocketErrorFromErrno(EPIPE), WSAECONNRESET);
    EXPECT_EQ(SocketErrorFromErrno(0), 0);
    // Every errno maps onto a code with a text of the table.
    for (int e = 1; e < 134; ++e) {
        int32_t code = SocketErrorFromErrno(e);
        EXPECT_NE(code, 0) << e;
        EXPECT_NE(NetSocketErrorDesc(code), "Not a WinSock error") << e;
    }
    EXPECT_EQ(SocketErrorFromLookup(EAI_NONAME, 0), WSAHOST_NOT_FOUND);
    // A temporary lookup failure stays distinct from an unknown host, so a caller can tell when a
    // retry makes sense.
    EXPECT_EQ(SocketErrorFromLookup(EAI_AGAIN, 0), WSATRY_AGAIN);
}

TEST(SendBuffer, Blocks)
{
    // A size of 0 selects the default of 1514 bytes.
    TBuffer zero(0);
    EXPECT_EQ(zero.BufSize(), 1514);
    TBuffer b(1460);
    std::string big(2000, 'x');
    // Write takes what fits and returns that count: 1460 of 2000 here, leaving 540 with the
    // caller. A full block returns 0, which is no error.
    EXPECT_EQ(b.Write(big.data(), 2000), 1460);
    EXPECT_EQ(b.Write("y", 1), 0);
    char out[100];
    EXPECT_EQ(b.Read(out, 100), 100);
    int32_t len;
    // Peek shows the unread bytes without consuming them: 1460 less the 100 read leaves 1360, and
    // Remove below still finds them all.
    EXPECT_NE(b.Peek(len), nullptr);
    EXPECT_EQ(len, 1360);
    // A request beyond the content is cut to what is there, and the return value tells how much
    // went.
    EXPECT_EQ(b.Remove(5000), 1360);
    EXPECT_EQ(b.Peek(len), nullptr);
    EXPECT_EQ(len, 0);
    // Drained: the block is written from its start again.
    EXPECT_EQ(b.Write("abc", 3), 3);
    // Changing the size must keep the three unread bytes, which the next Read returns.
    b.SetBufSize(10);
    EXPECT_EQ(b.Read(out, 10), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
}

}  // namespace
