// Tests of the HTTP client against scripted loopback peers.
#include "net_test_support.h"
#include "request_failure.h"

#include "net/envproxy.h"

#include "platform/classes/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <memory>

namespace {

const char* const defaultAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const char* const defaultAgent = "User-Agent: Mozilla/3.0 (compatible)\r\n";

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

// A peer that records each request and answers it with the given reply.
ScriptedPeer::Script Answer(ScriptedPeer*& self, std::shared_ptr<PeerGate> known,
                            std::vector<std::string> replies)
{
    return [&self, known, replies](int fd, int i) {
        std::string req = ReadRequest(fd);
        known->Wait();  // until the test holds the peer it records into
        self->Record(req);
        SendAll(fd, replies[size_t(i) < replies.size() ? size_t(i) : replies.size() - 1]);
    };
}

struct Peer {
    ScriptedPeer* p = nullptr;
    std::unique_ptr<ScriptedPeer> owner;
    Peer(std::vector<std::string> replies, int connections = 1)
    {
        auto known = std::make_shared<PeerGate>();
        owner = std::make_unique<ScriptedPeer>(Answer(p, known, std::move(replies)), connections);
        p = owner.get();
        known->Open();
    }
    std::string Url(const std::string& path = "/dir/page.htm") const
    {
        return "http://127.0.0.1:" + p->PortText() + path;
    }
};

TEST_F(HttpClientTest, GetSendsExactlyTheseBytes)
{
    Peer peer({"HTTP/1.0 200 OK\r\nContent-Type: Text/HTML\r\nContent-Length: 5\r\n\r\nhello"});
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = peer.Url();
    std::vector<std::string> states;
    http.Get();
    ASSERT_EQ(peer.p->Received().size(), 1u);
    EXPECT_EQ(peer.p->Received()[0], std::string("GET /dir/page.htm HTTP/1.0\r\n") + defaultAccept +
                                         defaultAgent + "Host: 127.0.0.1:" + peer.p->PortText() + "\r\n\r\n");
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_EQ(http.ReasonPhrase(), "OK");
    EXPECT_EQ(body.DataString(), "hello");
    EXPECT_EQ(http.ContentType(), "text/html");
    EXPECT_EQ(http.ContentLength(), 5);
    EXPECT_EQ(http.DocName(), "page.htm");
    ASSERT_EQ(http.ReceivedHeader().size(), 3u);
    EXPECT_EQ(http.ReceivedHeader()[0], "HTTP/1.0 200 OK");
}

TEST_F(HttpClientTest, ProxyGetCarriesTheWholeUrlAndProxyAuthorization)
{
    Peer proxy({"HTTP/1.0 200 OK\r\n\r\nvia proxy"});
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = "http://example.test:8080/a.htm";
    http.Proxy = "127.0.0.1";
    http.ProxyPort = proxy.p->PortText();
    http.ProxyUsername = "puser";
    http.ProxyPassword = "ppass";
    http.Get();
    ASSERT_EQ(proxy.p->Received().size(), 1u);
    EXPECT_EQ(proxy.p->Received()[0], std::string("GET http://example.test:8080/a.htm HTTP/1.0\r\n") +
                                          defaultAccept + defaultAgent + "Host: example.test:8080\r\n" +
                                          "Proxy-Authorization: Basic " +
                                          EncodeStr(encBase64, "puser:ppass") + "\r\n\r\n");
    EXPECT_EQ(body.DataString(), "via proxy");
}

TEST_F(HttpClientTest, PostFollowsARedirectionAsGet)
{
    Peer peer({"HTTP/1.0 302 Found\r\nLocation: /done.htm\r\n\r\n",
               "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"},
              2);
    THttpClient http(nullptr);
    TStringStream post("a=1&b=2");
    TStringStream body;
    http.PostStream = &post;
    http.ReceiveStream = &body;
    http.URL = peer.Url("/form.cgi");
    int locationChanges = 0;
    struct L {
        int* n;
        void On(TObject*) { ++*n; }
    } l{&locationChanges};
    http.OnLocationChange = TNotifyEvent(&l, &L::On);
    http.Post();
    auto got = peer.p->Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string("POST /form.cgi HTTP/1.0\r\n") + defaultAccept +
                          "Content-Type: application/x-www-form-urlencoded\r\n" + defaultAgent +
                          "Host: 127.0.0.1:" + peer.p->PortText() + "\r\nContent-Length: 7\r\n\r\na=1&b=2");
    EXPECT_EQ(got[1], std::string("GET /done.htm HTTP/1.0\r\n") + defaultAccept + defaultAgent +
                          "Host: 127.0.0.1:" + peer.p->PortText() + "\r\n\r\n");
    EXPECT_EQ(locationChanges, 1);
    EXPECT_EQ(http.Location(), "http://127.0.0.1:" + peer.p->PortText() + "/done.htm");
    EXPECT_EQ(body.DataString(), "ok");
    EXPECT_EQ(http.SentCount(), 7);
}

TEST_F(HttpClientTest, RangeRequestAndTheOptionalLines)
{
    Peer peer(
        {"HTTP/1.0 206 Partial\r\nContent-Range: bytes 100-199/2000\r\nAccept-Ranges: bytes\r\n"
         "Set-Cookie: k=v\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n"});
    THttpClient http(nullptr);
    http.URL = peer.Url("/f.bin");
    http.ContentRangeBegin = "100";
    http.Sender = "me@example.org";
    http.Reference = "http://ref/";
    http.NoCache = true;
    http.Username = "u";
    http.Password = "p";
    http.Cookie = "c=1";
    std::string cookie;
    struct C {
        std::string* c;
        void On(TObject*, const std::string& d, bool&) { *c = d; }
    } c{&cookie};
    http.OnCookie = TCookieRcvdEvent(&c, &C::On);
    http.Get();
    ASSERT_EQ(peer.p->Received().size(), 1u);
    EXPECT_EQ(peer.p->Received()[0], std::string("GET /f.bin HTTP/1.0\r\nFrom: me@example.org\r\n") +
                                         defaultAccept + "Referer: http://ref/\r\n" + defaultAgent +
                                         "Host: 127.0.0.1:" + peer.p->PortText() +
                                         "\r\nPragma: no-cache\r\nAuthorization: Basic dTpw\r\n"
                                         "Cookie: c=1\r\nRange: bytes=100-\r\n\r\n");
    EXPECT_EQ(http.ContentRangeBegin, "100");
    EXPECT_EQ(http.ContentRangeEnd, "199");
    EXPECT_EQ(http.AcceptRanges(), "bytes");
    EXPECT_EQ(cookie, "k=v");
    ASSERT_EQ(http.AuthChallenges().size(), 1u);
    EXPECT_EQ(http.AuthChallenges()[0], "Basic realm=\"r\"");
}

TEST_F(HttpClientTest, IfModifiedSinceIsSentAsGmt)
{
    Peer peer({"HTTP/1.0 304 Not Modified\r\nContent-Length: 0\r\n\r\n"});
    setenv("TZ", "CET-1", 1);
    tzset();
    THttpClient http(nullptr);
    http.URL = peer.Url("/x");
    http.ModifiedSince = 46369.5;  // 13 December 2026, 12:00 local time
    http.Get();
    unsetenv("TZ");
    tzset();
    ASSERT_EQ(peer.p->Received().size(), 1u);
    EXPECT_NE(peer.p->Received()[0].find("If-Modified-Since: Sun, 13 Dec 2026 11:00:00 GMT\r\n"),
              std::string::npos)
        << peer.p->Received()[0];
    EXPECT_EQ(http.StatusCode(), 304);
}

TEST_F(HttpClientTest, ErrorStatusRaisesAndStopsReading)
{
    Peer peer({"HTTP/1.0 404 Not Found\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'e')});
    THttpClient http(nullptr);
    http.URL = peer.Url();
    const EHttpException e = GetFailure(http);
    EXPECT_EQ(e.ErrorCode, 404);
    EXPECT_EQ(e.Message, "Not Found");
    EXPECT_LE(http.ReceivedCount(), 8192);
}

TEST_F(HttpClientTest, DocumentWithoutHeader)
{
    Peer peer({"<HTML><body>x</body>\r\nmore\r\n"});
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = peer.Url("/setup.exe");
    // No status line: the document is taken as it came, and it is a failure only when the
    // connection is cut inside a header.
    http.Get();
    EXPECT_EQ(http.ContentType(), "text/html");
    EXPECT_EQ(body.DataString(), "<HTML><body>x</body>\r\nmore\r\n");
}

TEST_F(HttpClientTest, HtmlDocNameGetsHtm)
{
    Peer peer({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>"});
    THttpClient http(nullptr);
    http.URL = peer.Url("/setup.exe");
    http.Get();
    EXPECT_EQ(http.DocName(), "setup.htm");
}

// Every faulty reply ends the request with status 404 and a reason, within the time-out.
TEST_F(HttpClientTest, FaultyRepliesEndWithAReason)
{
    struct Case {
        std::string reply;
        std::string reason;
    };
    const Case cases[] = {
        {"", "Connection closed without a response"},
        {"H", "Connection closed inside the response header"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", "Connection closed inside the response header"},
        {"HTTP/1.0 2x0 OK\r\n\r\n", "Invalid status line in the response"},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", "Invalid Content-Length in the response"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 100000000000000000000\r\n\r\n",
         "Invalid Content-Length in the response"},
        {"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n", "Invalid Content-Length in the response"},
        {"HTTP/1.0 200 OK\r\nX: " + std::string(9000, 'h') + "\r\n\r\n", "HTTP line too long"},
        {std::string("\x00\x01\x02garbage\n\xff\xfe", 13), "The response does not begin with a status line"},
        {"\r\n\r\n", "The response has no status line"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort",
         "Connection closed before the end of the document (5 of 10 bytes)"},
        {"HTTP/1.0 301 Moved\r\nLocation: HTTPS://secure.example/\r\n\r\n",
         "Unsupported protocol in redirection: https"},
        {"HTTP/1.0 301 Moved\r\nLocation: ftp://h/f\r\n\r\n", "Unsupported protocol in redirection: ftp"},
        {"HTTP/1.0 302 Found\r\nLocation: /a\x01\xff::\r\n\r\n", "Invalid address in redirection"},
        {"HTTP/1.0 302 Found\r\nLocation: /a\rb\r\n\r\n", "Invalid address in redirection"},
    };
    for (const Case& c : cases) {
        Peer peer({c.reply});
        THttpClient http(nullptr);
        http.URL = peer.Url();
        http.Timeout = 5;
        try {
            http.Get();
            ADD_FAILURE() << "no failure for " << c.reply.substr(0, 40);
        } catch (EHttpException& e) {
            EXPECT_EQ(e.ErrorCode, 404) << c.reply.substr(0, 40);
            EXPECT_EQ(e.Message, c.reason) << c.reply.substr(0, 40);
        }
        EXPECT_EQ(http.State(), httpReady);
    }
}

TEST_F(HttpClientTest, AHugeHeaderEndsTheRequest)
{
    std::string header = "HTTP/1.0 200 OK\r\n";
    while (header.size() < 10 * 1024 * 1024) header += "X-Filler: " + std::string(100, 'f') + "\r\n";
    Peer peer({header + "\r\n"});
    THttpClient http(nullptr);
    http.URL = peer.Url();
    EXPECT_EQ(GetFailure(http).Message, "HTTP header too large");
    EXPECT_LT(http.ReceivedHeader().size(), 5000u);
}

TEST_F(HttpClientTest, AChunkedReplyIsDecodedAndAMalformedOrCutOneFails)
{
    const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
    {
        // Chunk boundaries inside a line, an extension, a trailer, and bytes after the end
        // that belong to no document; a Content-Length beside the coding does not count.
        Peer peer({header + "Content-Length: 3\r\n\r\n" +
                   "4\r\nDISP\r\n9;ext=1\r\nLAY=one\r\n\r\n0\r\nX-Trailer: t\r\n\r\nDISPLAY=two\r\n"});
        THttpClient http(nullptr);
        TStringStream got;
        http.ReceiveStream = &got;
        http.URL = peer.Url();
        http.Get();
        EXPECT_EQ(got.DataString(), "DISPLAY=one\r\n");
        EXPECT_EQ(http.ReceivedCount(), 13);
        EXPECT_FALSE(http.EndedByClient());
    }
    struct Case {
        const char* what;
        std::string body;  // the server closes after it
        const char* reason;
    };
    const Case cases[] = {
        {"a size past any document", "ffffffffffffffff\r\nDISPLAY=x\r\n",
         "Invalid chunk size in the response: too large"},
        {"a negative size", "-5\r\nDISPLAY=x\r\n", "Invalid chunk size in the response"},
        {"no size", "\r\nDISPLAY=x\r\n0\r\n\r\n", "Invalid chunk size in the response"},
        {"a chunk longer than its size", "3\r\nDISPLAY=x\r\n0\r\n\r\n",
         "A chunk of the response is longer than its size"},
        {"cut inside a chunk", "20\r\nDISPLAY=x",
         "Connection closed before the end of the document (inside its chunks, after 9 bytes)"},
        {"no last chunk", "9\r\nDISPLAY=x\r\n",
         "Connection closed before the end of the document (inside its chunks, after 9 bytes)"},
        {"cut in the trailer", "9\r\nDISPLAY=x\r\n0\r\n",
         "Connection closed before the end of the document (inside its chunks, after 9 bytes)"},
    };
    for (const Case& c : cases) {
        Peer peer({header + "\r\n" + c.body});
        THttpClient http(nullptr);
        TStringStream got;
        http.ReceiveStream = &got;
        http.URL = peer.Url();
        const EHttpException e = GetFailure(http);
        EXPECT_EQ(e.Message, c.reason) << c.what;
        EXPECT_TRUE(http.EndedByClient()) << c.what;
        EXPECT_EQ(got.DataString().find("ffff"), std::string::npos) << c.what;
    }
}

TEST_F(HttpClientTest, AServerThatNeverAnswersTimesOut)
{
    PeerGate release;
    ScriptedPeer peer([&](int fd, int) {
        ReadRequest(fd);
        release.Wait();
    });
    THttpClient http(nullptr);
    http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
    http.Timeout = 1;
    // The peer closes the connection only when released or after its own 10 seconds: any other
    // end than the client's time-out says something else.
    EXPECT_EQ(GetFailure(http).Message, "Request timed out after 1 seconds without progress");
    release.Open();
}

TEST_F(HttpClientTest, AFloodIsCappedByTheCaller)
{
    ScriptedPeer peer([&](int fd, int) {
        ReadRequest(fd);
        SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
        std::string chunk(65536, 'f');
        for (int i = 0; i < 2000 && SendAll(fd, chunk); ++i) {}
    });
    THttpClient http(nullptr);
    TMemoryStream body;
    http.ReceiveStream = &body;
    http.MaxBodySize = 1024 * 1024;
    http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
    EXPECT_EQ(GetFailure(http).Message, "The document is larger than 1048576 bytes");
    EXPECT_LE(body.Size(), 1024 * 1024);
}

TEST_F(HttpClientTest, UnreachableAndUnresolvableHosts)
{
    THttpClient http(nullptr);
    http.URL = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    const EHttpException e = GetFailure(http);
    EXPECT_EQ(e.ErrorCode, 404);
    EXPECT_EQ(e.Message, "Connection refused (Error #10061)");
    EXPECT_EQ(http.RequestDoneError(), 10061);
    http.URL = "http://no-such-host.invalid/";
    EXPECT_EQ(GetFailure(http).Message, "can't resolve hostname to IP address");
    http.URL = "https://example.org/";
    EXPECT_EQ(GetFailure(http).Message, "Unsupported protocol: https");
}

// A port is a decimal number from 1 to 65535; anything else is refused before connecting,
// never folded onto another port.
TEST_F(HttpClientTest, PortsOutsideTheRangeAreRefused)
{
    const char* const bad[] = {"83616", "65536", "0", "18080abc", "-1", "+80", " 80", "0x50", "999999999999"};
    for (const char* port : bad) {
        THttpClient http(nullptr);
        http.URL = std::string("http://127.0.0.1:") + port + "/";
        const EHttpException e = GetFailure(http);
        EXPECT_EQ(e.ErrorCode, 404) << port;
        EXPECT_EQ(e.Message, std::string("Invalid port in the URL: ") + port);
        EXPECT_EQ(http.State(), httpReady) << port;
    }
    THttpClient proxied(nullptr);
    proxied.Proxy = "127.0.0.1";
    proxied.ProxyPort = "70000";
    proxied.URL = "http://example.org/";
    EXPECT_EQ(GetFailure(proxied).Message, "Invalid proxy port: 70000");

    // The ends of the range are ports like any other.
    for (const char* port : {"1", "65535"}) {
        THttpClient http(nullptr);
        http.Timeout = 5;
        http.URL = std::string("http://127.0.0.1:") + port + "/";
        EXPECT_EQ(GetFailure(http).Message.rfind("Invalid port", 0), std::string::npos) << port;
    }
}

// A redirection to an address with blanks or letters outside ASCII asks for it percent-encoded:
// a request line holds neither.
TEST_F(HttpClientTest, ARedirectionIsAskedForPercentEncoded)
{
    Peer peer({"HTTP/1.0 302 Found\r\nLocation: /new dir/caf\xc3\xa9.htm\r\n\r\n",
               "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"},
              2);
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = peer.Url("/old.htm");
    http.Get();
    auto got = peer.p->Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].substr(0, got[1].find('\r')), "GET /new%20dir/caf%C3%A9.htm HTTP/1.0");
    EXPECT_EQ(body.DataString(), "ok");
}

TEST_F(HttpClientTest, ARedirectionToABadPortIsRefused)
{
    Peer peer({"HTTP/1.0 302 Moved\r\nLocation: http://127.0.0.1:83616/x\r\n\r\n"});
    THttpClient http(nullptr);
    http.URL = peer.Url();
    http.Timeout = 5;
    EXPECT_EQ(GetFailure(http).Message, "Invalid port in redirection: 83616");
}

TEST_F(HttpClientTest, BusyAndNothingToPost)
{
    PeerGate busyChecked;
    ScriptedPeer peer([&](int fd, int) {
        ReadRequest(fd);
        busyChecked.Wait();  // the request stays in flight while the second one is refused
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    THttpClient http(nullptr);
    http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
    try {
        http.Post();
        FAIL();
    } catch (EHttpException& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_EQ(e.Message, "HTTP component has nothing to post");
    }
    int done = 0;
    struct D {
        int* n;
        void On(TObject*, THttpRequest, uint16_t) { ++*n; }
    } d{&done};
    http.OnRequestDone = THttpRequestDone(&d, &D::On);
    http.GetASync();
    try {
        http.GetASync();
        FAIL();
    } catch (EHttpException& e) {
        EXPECT_EQ(e.ErrorCode, 1);
        EXPECT_EQ(e.Message, "HTTP component is busy");
    }
    busyChecked.Open();
    ASSERT_TRUE(WaitFor([&] { return done == 1; }, 5000));
    EXPECT_EQ(http.StatusCode(), 200);
}

TEST_F(HttpClientTest, AbortEndsTheRequest)
{
    PeerGate release;
    ScriptedPeer peer([&](int fd, int) {
        ReadRequest(fd);
        release.Wait();
    });
    THttpClient http(nullptr);
    uint16_t doneError = 0;
    struct D {
        uint16_t* e;
        void On(TObject*, THttpRequest, uint16_t err) { *e = err; }
    } d{&doneError};
    http.OnRequestDone = THttpRequestDone(&d, &D::On);
    http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
    http.GetASync();
    ASSERT_TRUE(WaitFor([&] { return http.State() == httpWaitingHeader; }, 5000));
    http.Abort();
    EXPECT_EQ(http.State(), httpReady);
    EXPECT_EQ(http.StatusCode(), 404);
    EXPECT_EQ(http.ReasonPhrase(), "Connection aborted on request");
    ASSERT_TRUE(WaitFor([&] { return doneError == 3; }, 2000));
    release.Open();
}

TEST_F(HttpClientTest, RedirectionsAreLimited)
{
    Peer peer({"HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"}, 20);
    THttpClient http(nullptr);
    http.URL = peer.Url("/");
    EXPECT_EQ(GetFailure(http).Message, "Too many redirections (more than 10)");
    EXPECT_EQ(peer.p->Received().size(), 11u);
}

TEST_F(HttpClientTest, RedirectionToAnotherServerDropsCredentialsAndCookie)
{
    Peer second({"HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n2"});
    Peer first({"HTTP/1.0 301 Moved\r\nLocation: hTTp://127.0.0.1:" + second.p->PortText() + "/b\r\n\r\n"});
    THttpClient http(nullptr);
    http.URL = "http://user:secret@127.0.0.1:" + first.p->PortText() + "/a";
    http.Cookie = "session=1";
    http.Get();
    ASSERT_EQ(first.p->Received().size(), 1u);
    ASSERT_EQ(second.p->Received().size(), 1u);
    EXPECT_NE(first.p->Received()[0].find("Authorization: Basic "), std::string::npos);
    EXPECT_NE(first.p->Received()[0].find("Cookie: session=1"), std::string::npos);
    EXPECT_EQ(second.p->Received()[0].find("Authorization"), std::string::npos);
    EXPECT_EQ(second.p->Received()[0].find("Cookie"), std::string::npos);
    EXPECT_EQ(http.StatusCode(), 200);
}

// "//host:port/path" is another server's address, reached with the request's protocol, with
// and without a proxy: never a path on the server that answered.
TEST_F(HttpClientTest, ANetworkPathRedirectionGoesToTheOtherServer)
{
    Peer second({"HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n2"});
    Peer first({"HTTP/1.0 302 Found\r\nLocation: //127.0.0.1:" + second.p->PortText() + "/x?q\r\n\r\n"});
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = first.Url("/a");
    http.Timeout = 5;
    http.Get();
    ASSERT_EQ(first.p->Received().size(), 1u);
    ASSERT_EQ(second.p->Received().size(), 1u);
    EXPECT_EQ(second.p->Received()[0], std::string("GET /x?q HTTP/1.0\r\n") + defaultAccept + defaultAgent +
                                           "Host: 127.0.0.1:" + second.p->PortText() + "\r\n\r\n");
    EXPECT_EQ(http.Location(), "http://127.0.0.1:" + second.p->PortText() + "/x?q");
    EXPECT_EQ(body.DataString(), "2");

    Peer proxy({"HTTP/1.0 301 Moved\r\nLocation: //other.test:81/y\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\nok"}, 2);
    THttpClient proxied(nullptr);
    proxied.URL = "http://example.test/a";
    proxied.Proxy = "127.0.0.1";
    proxied.ProxyPort = proxy.p->PortText();
    proxied.Get();
    ASSERT_EQ(proxy.p->Received().size(), 2u);
    EXPECT_EQ(proxy.p->Received()[1], std::string("GET http://other.test:81/y HTTP/1.0\r\n") + defaultAccept +
                                          defaultAgent + "Host: other.test:81\r\n\r\n");
}

// Each hop of a redirection chooses proxy or direct by its own server: a hop to a server the
// no_proxy list names goes directly, without the proxy's credentials, and the next hop to an
// unlisted server goes through the proxy again. Host names the port when it is not 80.
TEST_F(HttpClientTest, EachRedirectionHopChoosesProxyOrDirectByItsServer)
{
    Peer direct({"HTTP/1.0 302 Found\r\nLocation: http://elsewhere.test:8080/z\r\n\r\n"});
    Peer proxy({"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + direct.p->PortText() + "/x\r\n\r\n",
                "HTTP/1.0 200 OK\r\n\r\nthrough the proxy"},
               2);
    const std::string proxyValue = "http://puser:ppass@127.0.0.1:" + proxy.p->PortText();
    const std::string credentials =
        "Proxy-Authorization: Basic " + EncodeStr(encBase64, "puser:ppass") + "\r\n";
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = "http://example.test/a";
    const EnvironmentProxy used = UseEnvironmentProxy(http, [&](const char* name) -> const char* {
        if (std::string(name) == "http_proxy") return proxyValue.c_str();
        if (std::string(name) == "no_proxy") return "localhost,127.0.0.1";
        return nullptr;
    });
    ASSERT_TRUE(used.used());
    http.Get();
    ASSERT_EQ(proxy.p->Received().size(), 2u);
    EXPECT_EQ(proxy.p->Received()[0], std::string("GET http://example.test/a HTTP/1.0\r\n") + defaultAccept +
                                          defaultAgent + "Host: example.test\r\n" + credentials + "\r\n");
    ASSERT_EQ(direct.p->Received().size(), 1u);
    EXPECT_EQ(direct.p->Received()[0], std::string("GET /x HTTP/1.0\r\n") + defaultAccept + defaultAgent +
                                           "Host: 127.0.0.1:" + direct.p->PortText() + "\r\n\r\n");
    EXPECT_EQ(proxy.p->Received()[1], std::string("GET http://elsewhere.test:8080/z HTTP/1.0\r\n") +
                                          defaultAccept + defaultAgent + "Host: elsewhere.test:8080\r\n" +
                                          credentials + "\r\n");
    EXPECT_EQ(body.DataString(), "through the proxy");
    EXPECT_EQ(http.Location(), "http://elsewhere.test:8080/z");
}

// A request that starts at a server the list names goes directly, and still takes the proxy
// for a redirection to a server the list does not name.
TEST_F(HttpClientTest, ARequestStartingAtANoProxyHostTakesTheProxyForOtherHosts)
{
    Peer proxy({"HTTP/1.0 200 OK\r\n\r\nok"});
    Peer direct({"HTTP/1.0 301 Moved\r\nLocation: http://elsewhere.test/y\r\n\r\n"});
    const std::string proxyValue = "http://127.0.0.1:" + proxy.p->PortText();
    THttpClient http(nullptr);
    http.URL = direct.Url("/a");
    const EnvironmentProxy used = UseEnvironmentProxy(http, [&](const char* name) -> const char* {
        if (std::string(name) == "http_proxy") return proxyValue.c_str();
        if (std::string(name) == "no_proxy") return "127.0.0.1";
        return nullptr;
    });
    EXPECT_FALSE(used.used());  // the first hop goes directly
    http.Get();
    ASSERT_EQ(direct.p->Received().size(), 1u);
    EXPECT_EQ(direct.p->Received()[0].rfind("GET /a HTTP/1.0\r\n", 0), 0u);
    ASSERT_EQ(proxy.p->Received().size(), 1u);
    EXPECT_EQ(proxy.p->Received()[0], std::string("GET http://elsewhere.test/y HTTP/1.0\r\n") +
                                          defaultAccept + defaultAgent + "Host: elsewhere.test\r\n\r\n");
}

TEST_F(HttpClientTest, NoLineBreakReachesTheRequest)
{
    Peer peer({"HTTP/1.0 200 OK\r\n\r\n"});
    THttpClient http(nullptr);
    http.URL = peer.Url("/x");
    http.Agent = "agent\r\nX-Injected: 1";
    EXPECT_EQ(GetFailure(http).Message, "A request header value holds a line break");
    PumpFor(100);  // time for a request that must not be sent to arrive
    EXPECT_TRUE(peer.p->Received().empty() || peer.p->Received()[0].find("X-Injected") == std::string::npos);
}

TEST_F(HttpClientTest, ByteByByteReply)
{
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody";
    ScriptedPeer peer([&](int fd, int) {
        ReadRequest(fd);
        for (char c : reply) {
            SendAll(fd, std::string(1, c));
            ::usleep(1000);
        }
    });
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
    http.Get();
    EXPECT_EQ(body.DataString(), "body");
}

TEST_F(HttpClientTest, FedReplyWithoutConnection)
{
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.BeginReplyWithoutConnection();
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef";
    http.DataReceived(reply.data(), int32_t(reply.size()));
    EXPECT_EQ(http.State(), httpReady);
    EXPECT_EQ(body.DataString(), "abc");
}

}  // namespace

namespace {

// Every event of a plain successful GET, in order.
struct EventLog {
    THttpClient* http;
    std::vector<std::string> log;
    void Add(const std::string& s) { log.push_back(s); }
    void State(TObject*) { Add("state " + std::to_string(int(http->State()))); }
    void Connected(TObject*) { Add("session connected"); }
    void ReqBegin(TObject*) { Add("request header begin"); }
    void ReqEnd(TObject*) { Add("request header end"); }
    void Command(TObject*, std::string& s) { Add("command " + s); }
    void HeaderBegin(TObject*) { Add("header begin"); }
    void HeaderData(TObject*) { Add("header data"); }
    void HeaderEnd(TObject*) { Add("header end"); }
    void DocBegin(TObject*) { Add("doc begin"); }
    void DocData(TObject*, const void*, int32_t n) { Add("doc data " + std::to_string(n)); }
    void DocEnd(TObject*) { Add("doc end"); }
    void Done(TObject*, THttpRequest r, uint16_t e)
    {
        Add("done " + std::to_string(int(r)) + " " + std::to_string(e));
    }
};

TEST_F(HttpClientTest, EventsOfAPlainGetInOrder)
{
    Peer peer({"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc"});
    THttpClient http(nullptr);
    EventLog ev{&http, {}};
    http.OnStateChange = TNotifyEvent(&ev, &EventLog::State);
    http.OnSessionConnected = TNotifyEvent(&ev, &EventLog::Connected);
    http.OnRequestHeaderBegin = TNotifyEvent(&ev, &EventLog::ReqBegin);
    http.OnRequestHeaderEnd = TNotifyEvent(&ev, &EventLog::ReqEnd);
    http.OnCommand = TOnCommand(&ev, &EventLog::Command);
    http.OnHeaderBegin = TNotifyEvent(&ev, &EventLog::HeaderBegin);
    http.OnHeaderData = TNotifyEvent(&ev, &EventLog::HeaderData);
    http.OnHeaderEnd = TNotifyEvent(&ev, &EventLog::HeaderEnd);
    http.OnDocBegin = TNotifyEvent(&ev, &EventLog::DocBegin);
    http.OnDocData = TDocDataEvent(&ev, &EventLog::DocData);
    http.OnDocEnd = TNotifyEvent(&ev, &EventLog::DocEnd);
    http.OnRequestDone = THttpRequestDone(&ev, &EventLog::Done);
    http.URL = peer.Url("/p");
    http.Agent.clear();
    http.Accept.clear();
    http.Get();
    ASSERT_TRUE(WaitFor([&] { return !ev.log.empty() && ev.log.back().rfind("done", 0) == 0; }, 2000));
    const std::vector<std::string> want = {
        "state 1",
        "state 3",
        "state 4",
        "state 2",
        "session connected",
        "state 5",
        "request header begin",
        "command GET /p HTTP/1.0",
        "command Host: 127.0.0.1:" + peer.p->PortText(),
        "request header end",
        "command ",
        "header begin",
        "header data",
        "header data",
        "state 6",
        "header end",
        "doc begin",
        "doc data 3",
        "doc end",
        "state 0",
        "done 1 0",
    };
    EXPECT_EQ(ev.log, want);
}

}  // namespace

namespace {

TEST_F(HttpClientTest, RepliesWithoutBodyEndAtTheirHeader)
{
    // The server keeps the connection open after the header until the request has ended: the
    // request still ends there. A client that waited for more would fail at its time-out (the
    // server holds out longer), never end by the server closing.
    for (const char* reply :
         {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n", "HTTP/1.0 304 Not Modified\r\n\r\n"}) {
        PeerGate release;
        ScriptedPeer peer([&](int fd, int) {
            ReadRequest(fd);
            SendAll(fd, reply);
            release.Wait(90);
        });
        THttpClient http(nullptr);
        http.Timeout = 60;
        http.URL = "http://127.0.0.1:" + peer.PortText() + "/";
        if (std::string(reply).find("304") != std::string::npos)
            http.Get();
        else
            http.Head();
        EXPECT_EQ(http.ReceivedCount(), 0);
        release.Open();
    }
}

}  // namespace
