// Tests of SOCKS 4, 4A and 5 through the socket.
#include "net_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

namespace {

// Plays the server side of SOCKS by script and checks what the socket, the request builders and
// the HTTP client make of the answers. Typically a ScriptedPeer reads an exact number of request
// bytes and sends a prepared reply, ConnectThrough starts the connection, and a Recorder logs the
// socket's events in order. The test then waits for data or for the closed state and compares. The
// read counts in the scripts follow from the lengths of the host, user and password, so a changed
// value needs a changed count.
class SocksTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

// Takes ints so that values above 127, such as 0x90 or 255, can be written in the list without a
// narrowing error. Zero bytes are kept, since each one is appended as a character.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// Sends the bytes one at a time with a small pause, so that every reply is judged piece by piece.
void Trickle(int fd, const std::string& s)
{
    for (char c : s) {
        // A string of one character carries a zero byte too, which a C string would lose.
        SendAll(fd, std::string(1, c));
        ::usleep(2000);
    }
}

// Puts the events of one socket into a single list, so a test can compare their order as well as
// their content. The handlers hold a pointer to this object, and it is declared after the socket
// and so destroyed before it: a test has to see the connection closed, or abort it, before it
// ends.
struct Recorder {
    TNetSocket* s;
    std::vector<std::string> log;
    std::string data;
    void Connected(TObject*, uint16_t e) { log.push_back("connected " + std::to_string(e)); }
    void Closed(TObject*, uint16_t e) { log.push_back("closed " + std::to_string(e)); }
    void SocksConnected(TObject*, uint16_t e) { log.push_back("socks connected " + std::to_string(e)); }
    void SocksError(TObject*, int32_t e, std::string m)
    {
        log.push_back("socks error " + std::to_string(e) + " " + m);
    }
    // As the tests show, 0 comes when the server picks user and password, 1 when it accepts them,
    // 2 when it closes before answering them, and 3 when it picks method 0 although authentication
    // was set.
    void Auth(TObject*, TSocksAuthState a) { log.push_back("auth " + std::to_string(int(a))); }
    void Avail(TObject*, uint16_t)
    {
        char buf[512];
        int32_t n = s->Receive(buf, sizeof buf);
        // Data may come in several pieces, so it is collected and the tests wait for the whole
        // text.
        if (n > 0) data.append(buf, size_t(n));
    }
    explicit Recorder(TNetSocket* sock) : s(sock)
    {
        s->OnSessionConnected = TSessionConnected(this, &Recorder::Connected);
        s->OnSessionClosed = TSessionClosed(this, &Recorder::Closed);
        s->OnSocksConnected = TSessionConnected(this, &Recorder::SocksConnected);
        s->OnSocksError = TSocksErrorEvent(this, &Recorder::SocksError);
        s->OnSocksAuthState = TSocksAuthStateEvent(this, &Recorder::Auth);
        s->OnDataAvailable = TDataAvailable(this, &Recorder::Avail);
    }
};

// The destination goes into the address and port, the scripted server into the SOCKS fields. The
// default host has 12 characters, which is the 12 in the scripts' read counts. The outcome comes
// later through the events, so callers wait for it.
void ConnectThrough(TNetSocket& s, const ScriptedPeer& server, const std::string& level,
                    const std::string& host = "dest.example", const std::string& port = "8080")
{
    s.SetAddr(host);
    s.SetPort(port);
    s.SetSocksLevel(level);
    s.SetSocksServer("127.0.0.1");
    s.SetSocksPort(server.PortText());
    s.Connect();
}

TEST_F(SocksTest, LevelsAndSetters)
{
    TNetSocket s(nullptr);
    // The level is accepted in lower case and read back in upper case.
    s.SetSocksLevel("4a");
    EXPECT_EQ(s.GetSocksLevel(), "4A");
    for (const char* bad : {"4b", "6", ""}) {
        try {
            s.SetSocksLevel(bad);
            FAIL();
        } catch (ESocketException& e) {
            EXPECT_EQ(e.Message, "Invalid socks level. Must be 4, 4A or 5.");
        }
    }
}

TEST_F(SocksTest, Socks5WithAuthenticationByteByByteAndLeftOverData)
{
    // The script fills both strings before it sends the last reply, so they are complete once the
    // test has seen the data that follows that reply.
    std::string request, auth;
    ScriptedPeer server([&](int fd, int) {
        std::string greeting = ReadN(fd, 3);
        // Version 5, one method offered, and that method is 2, user and password. With any other
        // greeting the script ends, and the wait for data below fails.
        if (greeting != bytes({5, 1, 2})) return;
        Trickle(fd, bytes({5, 2}));
        // Three bytes for the version and the two length bytes, then "user" and "secret".
        auth = ReadN(fd, 3 + 4 + 6);
        Trickle(fd, bytes({1, 0}));
        // Seven bytes around the name: version, command, reserved byte, address type and name
        // length before it, and two for the port after it.
        request = ReadN(fd, 7 + 12);
        // The reply and three bytes of the destination's data in one piece.
        SendAll(fd, bytes({5, 0, 0, 1, 10, 0, 0, 7, 0x1F, 0x90}) + "abc");
        // Reading on keeps the server from closing first, which would add a closed entry to the
        // log before it is compared.
        ReadAll(fd, 1000);
    });
    TNetSocket s(nullptr);
    Recorder r(&s);
    s.SocksAuthentication = socksAuthenticateUsercode;
    s.SocksUsercode = "user";
    s.SocksPassword = "secret";
    ConnectThrough(s, server, "5");
    ASSERT_TRUE(WaitFor([&] { return r.data == "abc"; }, 5000));
    EXPECT_EQ(auth, bytes({1, 4}) + "user" + bytes({6}) + "secret");
    EXPECT_EQ(request, bytes({5, 1, 0, 3, 12}) + "dest.example" + bytes({0x1F, 0x90}));
    // "socks connected" is the TCP connection to the SOCKS server; "connected" comes only when the
    // handshake with it is over.
    std::vector<std::string> want = {"socks connected 0", "auth 0", "auth 1", "connected 0"};
    EXPECT_EQ(r.log, want);
    EXPECT_EQ(s.BoundAddr(), "10.0.0.7");
    // The port is sent high byte first: 0x1F90 is 31 * 256 + 144 = 8080.
    EXPECT_EQ(s.BoundPort(), "8080");
    s.Abort();
    // After the close the SOCKS server is forgotten: the next connection goes direct.
    EXPECT_EQ(s.GetSocksServer(), "");
}

TEST_F(SocksTest, Socks5MethodZeroAfterOfferingTwo)
{
    ScriptedPeer server([&](int fd, int) {
        ReadN(fd, 3);
        SendAll(fd, bytes({5, 0}));
        // The count takes the address text as a name of nine characters.
        ReadN(fd, 7 + 9);
        // A bound name of 255 bytes: the longest legal reply.
        SendAll(fd, bytes({5, 0, 0, 3, 255}) + std::string(255, 'n') + bytes({0, 80}));
        SendAll(fd, "payload");
        ReadAll(fd, 1000);
    });
    TNetSocket s(nullptr);
    Recorder r(&s);
    s.SocksAuthentication = socksAuthenticateUsercode;
    ConnectThrough(s, server, "5", "127.0.0.1", "80");
    ASSERT_TRUE(WaitFor([&] { return r.data == "payload"; }, 5000));
    // Entry 0 is the connection to the SOCKS server. The server chose method 0, so no user or
    // password is exchanged.
    EXPECT_EQ(r.log[1], "auth 3");
    EXPECT_EQ(s.BoundAddr(), std::string(255, 'n'));
    EXPECT_EQ(s.BoundPort(), "80");
    s.Abort();
}

TEST_F(SocksTest, EverySocks5ReplyCode)
{
    // Each text starts with the five-digit error number, which the loop cuts off to build the
    // later events. Codes 1 to 8 give 20003 plus the code, so 5 gives 20008; the two codes above 8
    // share 20012 and are told apart by the number in the message.
    const std::pair<int, std::string> codes[] = {
        {1, "20004 general SOCKS server failure"}, {2, "20005 connection not allowed by ruleset"},
        {3, "20006 network unreachable"},          {4, "20007 host unreachable"},
        {5, "20008 connection refused"},           {6, "20009 time to live expired"},
        {7, "20010 command not supported"},        {8, "20011 address type not supported"},
        {9, "20012 unassigned error #9"},          {255, "20012 unassigned error #255"},
    };
    for (const auto& [code, text] : codes) {
        // The explicit copy is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        ScriptedPeer server([&, code = code](int fd, int) {
            ReadN(fd, 3);
            SendAll(fd, bytes({5, 0}));
            ReadN(fd, 7 + 12);
            SendAll(fd, bytes({5, code, 0, 1, 0, 0, 0, 0, 0, 0}));
            ReadAll(fd, 500);
        });
        TNetSocket s(nullptr);
        Recorder r(&s);
        ConnectThrough(s, server, "5");
        // The state can change before the last event has been logged, so the wait asks for both
        // the closed state and the four entries.
        ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed && r.log.size() >= 4; }, 5000)) << code;
        std::string err = text.substr(0, 5);
        // The SOCKS error number is passed on to the connected and closed events. There is no auth
        // entry here, because this socket was not given an authentication setting.
        std::vector<std::string> want = {"socks connected 0", "socks error " + text, "connected " + err,
                                         "closed " + err};
        EXPECT_EQ(r.log, want);
    }
}

TEST_F(SocksTest, BadSocks5Replies)
{
    struct Case {
        std::string method;  // the reply to the greeting
        std::string reply;   // the reply to the request
        std::string error;
    };
    // The first two cases fail at the greeting, by a wrong version and by a method that was not
    // offered. The last two pass it and fail at the reply to the request, by a wrong version and
    // by an unknown address type.
    const Case cases[] = {
        {bytes({4, 0}), "", "socks error 20002 socks version error"},
        {bytes({5, 1}), "", "socks error 20003 authentification method not acceptable"},
        {bytes({5, 0}), bytes({4, 0}), "socks error 20002 socks version error"},
        {bytes({5, 0}), bytes({5, 0, 0, 9, 0}), "socks error 20011 address type not supported"},
    };
    for (const Case& c : cases) {
        ScriptedPeer server([&](int fd, int) {
            ReadN(fd, 3);
            SendAll(fd, c.method);
            // An empty reply marks a case that ends at the greeting, where no request is to be
            // expected. The comma with void() drops ReadAll's result, so that the lambda returns
            // void on every path.
            if (c.reply.empty()) return ReadAll(fd, 500), void();
            ReadN(fd, 7 + 12);
            SendAll(fd, c.reply);
            ReadAll(fd, 500);
        });
        TNetSocket s(nullptr);
        Recorder r(&s);
        ConnectThrough(s, server, "5");
        ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 5000));
        // Guards the index below: entry 0 is the connection, entry 1 the error.
        ASSERT_GE(r.log.size(), 2u);
        EXPECT_EQ(r.log[1], c.error);
    }
}

TEST_F(SocksTest, FailedAuthentication)
{
    // What a SOCKS 5 connection with a user and password tells through a server playing `script`.
    const auto logThrough = [](ScriptedPeer::Script script) {
        ScriptedPeer server(std::move(script));
        TNetSocket s(nullptr);
        Recorder r(&s);
        s.SocksAuthentication = socksAuthenticateUsercode;
        s.SocksUsercode = "u";
        s.SocksPassword = "p";
        ConnectThrough(s, server, "5");
        // ASSERT_TRUE cannot be used here, since it returns without a value and this lambda
        // returns the log.
        EXPECT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 5000));
        return r.log;
    };
    // A status other than 0 in the server's answer is a refusal. It is reported as a SOCKS error,
    // and its number also reaches the connected and closed events.
    std::vector<std::string> want = {"socks connected 0", "auth 0",
                                     "socks error 20015 socks authentication failed", "connected 20015",
                                     "closed 20015"};
    EXPECT_EQ(logThrough([](int fd, int) {
                  ReadN(fd, 3);
                  SendAll(fd, bytes({5, 2}));
                  ReadN(fd, 3 + 1 + 1);
                  SendAll(fd, bytes({1, 1}));
                  ReadAll(fd, 500);
              }),
              want);
    // A server that closes during the authentication: the failure is told as such.
    want = {"socks connected 0", "auth 0", "auth 2", "closed 0"};
    EXPECT_EQ(logThrough([](int fd, int) {
                  ReadN(fd, 3);
                  SendAll(fd, bytes({5, 2}));
                  // The script ends here without an answer, so the client sees a plain close:
                  // state 2 is told instead of a SOCKS error, and the close carries 0.
                  ReadN(fd, 5);
              }),
              want);
}

TEST_F(SocksTest, EverySocks4ReplyCode)
{
    // The code is the second byte of the eight-byte reply, where 0x5A would mean success. An
    // unknown code appears in decimal in the message: 0x42 is 66.
    const std::pair<int, std::string> codes[] = {
        {0x5B, "20016 request rejected or failed"},
        {0x5C, "20008 connection refused"},
        {0x5D, "20015 authentification failed"},
        {0x42, "20012 unassigned error #66"},
    };
    for (const auto& [code, text] : codes) {
        ScriptedPeer server([&, code = code](int fd, int) {
            ReadUntil(fd, std::string(1, '\0'));
            SendAll(fd, bytes({0, code, 0, 0, 0, 0, 0, 0}));
            ReadAll(fd, 500);
        });
        TNetSocket s(nullptr);
        Recorder r(&s);
        // Plain SOCKS 4 carries an IPv4 address and has no field for a name, so the default host
        // would not do here.
        ConnectThrough(s, server, "4", "127.0.0.1", "80");
        ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed && r.log.size() >= 4; }, 5000));
        std::string err = text.substr(0, 5);
        std::vector<std::string> want = {"socks connected 0", "socks error " + text, "connected " + err,
                                         "closed " + err};
        EXPECT_EQ(r.log, want);
    }
}

TEST_F(SocksTest, Socks4AndSocks4ARequests)
{
    std::string req4, req4a;
    ScriptedPeer server(
        [&](int fd, int i) {
            // Connection 0 is level 4 and connection 1 is 4A, in the order of the loop below. Nine
            // bytes are the eight fixed ones and the zero that ends the user, 2 is "id", and 13 is
            // "dest.example" with its own zero.
            std::string got = i == 0 ? ReadN(fd, 9 + 2) : ReadN(fd, 9 + 2 + 13);
            (i == 0 ? req4 : req4a) = got;
            Trickle(fd, bytes({0, 0x5A, 0, 0, 0, 0, 0, 0}) + "hi");
            ReadAll(fd, 500);
        },
        2);
    for (const char* level : {"4", "4A"}) {
        TNetSocket s(nullptr);
        Recorder r(&s);
        s.SocksUsercode = "id";
        ConnectThrough(s, server, level, std::string(level) == "4" ? "127.0.0.1" : "dest.example", "80");
        ASSERT_TRUE(WaitFor([&] { return r.data == "hi"; }, 5000)) << level;
        s.Abort();
    }
    EXPECT_EQ(req4, bytes({4, 1, 0, 80, 127, 0, 0, 1}) + "id" + bytes({0}));
    EXPECT_EQ(req4a, bytes({4, 1, 0, 80, 0, 0, 0, 1}) + "id" + bytes({0}) + "dest.example" + bytes({0}));
}

TEST_F(SocksTest, EarlyCloseAndStall)
{
    // A server that closes after one byte of its reply.
    ScriptedPeer closer([&](int fd, int) {
        ReadN(fd, 3);
        SendAll(fd, bytes({5}));
    });
    TNetSocket s(nullptr);
    Recorder r(&s);
    ConnectThrough(s, closer, "5");
    ASSERT_TRUE(WaitFor([&] { return s.State() == wsClosed; }, 5000));
    // One byte does not complete the reply to the greeting, so the close finds the client still
    // waiting for the rest.
    EXPECT_EQ(r.log.back(), "closed 0");
}

TEST_F(SocksTest, LongValuesAreRefusedBeforeSending)
{
    // A server is listening, so the exception comes from the length of the host and not from a
    // refused connection.
    ScriptedPeer server([&](int fd, int) { ReadAll(fd, 300); });
    TNetSocket s(nullptr);
    s.SetAddr(std::string(256, 'h'));
    s.SetPort("80");
    s.SetSocksServer("127.0.0.1");
    s.SetSocksPort(server.PortText());
    EXPECT_THROW(s.Connect(), ESocketException);
    EXPECT_EQ(s.State(), wsClosed);
    std::vector<unsigned char> out;
    // The length of a name is sent in one byte, so 255 is the longest that fits. The request is
    // then 7 + 255 = 262 bytes.
    EXPECT_FALSE(SocksBuildRequest5(std::string(256, 'x'), 80, out));
    EXPECT_TRUE(SocksBuildRequest5(std::string(255, 'x'), 80, out));
    EXPECT_EQ(out.size(), 262u);
    EXPECT_FALSE(SocksBuildAuthRequest(std::string(256, 'u'), "p", out));
    EXPECT_FALSE(SocksBuildRequest4(true, 80, 0, "u", std::string(300, 'h'), out));
    // A zero ends the user field in SOCKS 4, so one inside the user would cut it short. The
    // explicit length 3 keeps that zero in the string.
    EXPECT_FALSE(SocksBuildRequest4(false, 80, 0, std::string("a\0b", 3), "", out));
}

TEST_F(SocksTest, HttpThroughSocks5)
{
    std::string name, hostLine;
    ScriptedPeer server([&](int fd, int) {
        ReadN(fd, 3);
        SendAll(fd, bytes({5, 0}));
        std::string head = ReadN(fd, 5);
        // The fifth byte is the length of the name, and two port bytes follow the name. Without
        // the cast a length above 127 could turn negative and become a huge count.
        name = ReadN(fd, size_t((unsigned char)head[4]) + 2);
        SendAll(fd, bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 80}));
        std::string req = ReadRequest(fd);
        // Twenty characters are exactly "Host: " (6), "dest.invalid" (12) and the line end (2).
        hostLine = req.substr(req.find("Host: "), 20);
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    // A name this side cannot resolve: the SOCKS server resolves it.
    http.URL = "http://dest.invalid/x";
    http.SocksServer = "127.0.0.1";
    http.SocksPort = server.PortText();
    http.Get();
    EXPECT_EQ(body.DataString(), "ok");
    EXPECT_EQ(name, "dest.invalid" + bytes({0, 80}));
    EXPECT_EQ(hostLine, "Host: dest.invalid\r\n");
    // A SOCKS failure ends the request with its reason.
    ScriptedPeer refusing([&](int fd, int) {
        ReadN(fd, 3);
        SendAll(fd, bytes({5, 0}));
        ReadN(fd, 7 + 9);
        SendAll(fd, bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}));
    });
    // Only the port changes, so the same client, with its URL and stream, now meets the refusing
    // server.
    http.SocksPort = refusing.PortText();
    try {
        http.Get();
        FAIL();
    } catch (EHttpException& e) {
        // Reply code 5 becomes 20008, as in EverySocks5ReplyCode, and the HTTP client wraps the
        // socket's message and number into its own text.
        EXPECT_EQ(e.Message, "SOCKS: connection refused (Error #20008)");
    }
}

}  // namespace
