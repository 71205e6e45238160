// The client against real servers on loopback: lighttpd, tinyproxy with basic authentication,
// microsocks with user and password (SOCKS 5), and dante (SOCKS 4 and 4A).
#include "net_test_support.h"
#include "realpeers.h"
#include "request_failure.h"

#include "platform/classes/streams.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each test gets a lighttpd from the fixture that serves one generated text file and one small
// page. The proxy and SOCKS tests start a second server and fetch the same file through it, so one
// body comparison checks the whole path. A server that cannot run makes the test skip rather than
// fail, with the reason in skipReason_. The fixture owns the servers, so they outlive the clients,
// which are local to the test bodies.
const char* const lighttpdConf = R"(server.document-root = "@DIR@/www"
server.bind = "127.0.0.1"
server.port = @PORT@
server.errorlog = "@DIR@/error.log"
server.modules = ("mod_redirect")
url.redirect = ("^/old$" => "/file.txt", "^/loop$" => "/loop")
mimetype.assign = (".txt" => "text/plain", ".html" => "text/html", ".bin" => "application/octet-stream")
)";

// The client rule admits the TCP connection and the socks rule admits the request made on it, so
// both must match before anything is relayed. DanteSocks4A reads danted.log from the peer's
// directory and needs the connect entries, so logoutput and the log line have to stay in step with
// that test.
const char* const danteConf = R"(logoutput: @DIR@/danted.log
internal: 127.0.0.1 port = @PORT@
external: 127.0.0.1
clientmethod: none
socksmethod: none
user.privileged: root
user.unprivileged: nobody
client pass {
    from: 127.0.0.0/8 to: 0.0.0.0/0
}
socks pass {
    from: 127.0.0.0/8 to: 0.0.0.0/0
    command: connect
    protocol: tcp
    log: connect disconnect error
}
)";

// Builds the same text at each call, so the file written in SetUp and the expected body cannot
// drift apart. The numbered lines make a lost or repeated block show up. The size is 10*7 + 90*8 +
// 900*9 + 4000*10 = 48890 bytes.
std::string fileBody()
{
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

// Compares without printing 40 KB when they differ.
::testing::AssertionResult SameBody(const std::string& got)
{
    if (got == fileBody()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "body of " << got.size() << " bytes, not the " << fileBody().size()
           << " of the file; it begins " << got.substr(0, 60);
}

// gtest makes a new fixture for each test, so peers_ and skipReason_ start empty and no server is
// shared between tests.
class RealPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        web_ = Start("lighttpd", "lighttpd.conf", lighttpdConf,
                     {"/usr/sbin/lighttpd", "-D", "-f", "@DIR@/lighttpd.conf"},
                     "the scripted peers cover the client");
        // A skip in SetUp keeps the test body from running, which is why the bodies use web_
        // without checking it for null.
        if (!web_) GTEST_SKIP() << skipReason_;
        web_->WriteFile("www/file.txt", fileBody());
        web_->WriteFile("www/page.html", "<html><body>page</body></html>\n");
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + web_->PortText() + path; }

    // Starts a real server for the test (stopped when the test ends): null when it cannot run
    // here, with skipReason_ saying why and what covers the case instead.
    RealPeer* Start(const std::string& name, const std::string& configName, const std::string& config,
                    std::vector<std::string> argv, const std::string& coveredBy)
    {
        // The peer is stored before it is judged, because its Problem() is still needed for the
        // skip text. The vector holds pointers, so a RealPeer* handed out earlier stays valid when
        // a later start makes the vector grow.
        peers_.push_back(std::make_unique<RealPeer>(name, configName, config, std::move(argv)));
        if (peers_.back()->Problem().empty()) return peers_.back().get();
        skipReason_ = name + " cannot run here (" + peers_.back()->Problem() + "); " + coveredBy;
        return nullptr;
    }
    RealPeer* StartDante(const std::string& coveredBy)
    {
        return Start("danted", "danted.conf", danteConf,
                     {"/usr/sbin/danted", "-f", "@DIR@/danted.conf", "-N", "1"}, coveredBy);
    }

    // Points into peers_, which owns the server.
    RealPeer* web_ = nullptr;
    std::vector<std::unique_ptr<RealPeer>> peers_;
    std::string skipReason_;
};

TEST_F(RealPeers, LighttpdServesFilesRangesErrorsAndRedirections)
{
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = Url("/file.txt");
    http.Get();
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_TRUE(SameBody(body.DataString()));
    EXPECT_EQ(http.ContentLength(), int64_t(fileBody().size()));
    EXPECT_EQ(http.ContentType(), "text/plain");

    TStringStream part;
    http.ReceiveStream = &part;
    // Both ends of a range are inclusive: 5 to 14 is ten bytes, here "0\nline 1\nl", which is what
    // substr(5, 10) gives.
    http.ContentRangeBegin = "5";
    http.ContentRangeEnd = "14";
    http.Get();
    // The server may ignore a range in an HTTP/1.0 request (lighttpd does): then the whole
    // document comes.
    if (http.StatusCode() == 206) {
        EXPECT_EQ(part.DataString(), fileBody().substr(5, 10));
        EXPECT_EQ(http.ContentRangeBegin, "5");
        EXPECT_EQ(http.ContentRangeEnd, "14");
    } else {
        EXPECT_EQ(http.StatusCode(), 200);
        EXPECT_TRUE(SameBody(part.DataString()));
        EXPECT_EQ(http.ContentRangeBegin, "");  // emptied once sent
    }

    http.ReceiveStream = nullptr;
    http.URL = Url("/missing.txt");
    EXPECT_EQ(GetFailure(http).ErrorCode, 404);

    TStringStream moved;
    http.ReceiveStream = &moved;
    // The configuration redirects this path and Get follows it, so the status is that of the final
    // answer. The exact body comparison also shows that nothing from the redirection's own answer
    // got into the stream.
    http.URL = Url("/old");
    http.Get();
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_TRUE(SameBody(moved.DataString()));
    EXPECT_EQ(http.Location(), Url("/file.txt"));

    http.ReceiveStream = nullptr;
    // This path redirects to itself, so only the client's own limit ends the request.
    http.URL = Url("/loop");
    EXPECT_EQ(GetFailure(http).Message, "Too many redirections (more than 10)");

    http.URL = Url("/page.html");
    // The page is not empty, so a count of 0 shows that no body was taken. The request also shows
    // that the client still works after the failures above.
    http.Head();
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_EQ(http.ReceivedCount(), 0);
}

TEST_F(RealPeers, TinyproxyWithBasicAuthentication)
{
    const char* conf = R"(Port @PORT@
Listen 127.0.0.1
Timeout 30
MaxClients 20
Allow 127.0.0.1
BasicAuth tester s3cret
LogFile "@DIR@/tinyproxy.log"
LogLevel Info
)";
    const RealPeer* proxy =
        Start("tinyproxy", "tinyproxy.conf", conf, {"/usr/bin/tinyproxy", "-d", "-c", "@DIR@/tinyproxy.conf"},
              "the scripted proxy test covers the request bytes");
    if (!proxy) GTEST_SKIP() << skipReason_;
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = Url("/file.txt");
    http.Proxy = "127.0.0.1";
    http.ProxyPort = proxy->PortText();
    http.ProxyUsername = "tester";
    http.ProxyPassword = "s3cret";
    http.Get();
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_TRUE(SameBody(body.DataString()));

    // A redirection through the proxy.
    TStringStream moved;
    // Following the redirection takes a second request, which must carry the proxy credentials
    // again to get through.
    http.ReceiveStream = &moved;
    http.URL = Url("/old");
    http.Get();
    EXPECT_TRUE(SameBody(moved.DataString()));

    http.ReceiveStream = nullptr;
    http.ProxyPassword = "wrong";
    const EHttpException e = GetFailure(http);
    // The proxy refuses the credentials (tinyproxy answers 401 to a proxy request).
    EXPECT_TRUE(e.ErrorCode == 407 || e.ErrorCode == 401) << e.ErrorCode;
}

TEST_F(RealPeers, MicrosocksWithUserAndPassword)
{
    // This server needs no configuration file, so both the file name and the text are empty and
    // everything is passed as arguments.
    const RealPeer* socks =
        Start("microsocks", "", "",
              {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", "@PORT@", "-u", "sockuser", "-P", "sockpass"},
              "the scripted SOCKS 5 peers cover the handshake");
    if (!socks) GTEST_SKIP() << skipReason_;
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = Url("/file.txt");
    http.SocksServer = "127.0.0.1";
    http.SocksPort = socks->PortText();
    http.SocksLevel = "5";
    http.SocksAuthentication = socksAuthenticateUsercode;
    http.SocksUsercode = "sockuser";
    http.SocksPassword = "sockpass";
    http.Get();
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_TRUE(SameBody(body.DataString()));

    http.ReceiveStream = nullptr;
    http.SocksPassword = "wrong";
    EXPECT_EQ(GetFailure(http).Message, "SOCKS: socks authentication failed (Error #20015)");
}

// Returns whatever body arrived, even after a failure. The error text is written only when an
// EHttpException is caught, so the caller must pass in an empty string to tell the two outcomes
// apart.
std::string GetThroughDante(const RealPeer& dante, const std::string& url, const char* level,
                            std::string& error)
{
    THttpClient http(nullptr);
    TStringStream body;
    http.ReceiveStream = &body;
    http.URL = url;
    http.SocksServer = "127.0.0.1";
    http.SocksPort = dante.PortText();
    http.SocksLevel = level;
    http.SocksUsercode = "someone";
    try {
        http.Get();
    } catch (EHttpException& e) {
        error = e.Message;
    }
    return body.DataString();
}

TEST_F(RealPeers, DanteSocks4)
{
    const RealPeer* dante = StartDante("the scripted SOCKS 4 peers cover the handshake");
    if (!dante) GTEST_SKIP() << skipReason_;
    std::string error;
    EXPECT_TRUE(SameBody(GetThroughDante(*dante, Url("/file.txt"), "4", error)));
    EXPECT_EQ(error, "");
}

TEST_F(RealPeers, DanteSocks4A)
{
    const RealPeer* dante = StartDante("the scripted SOCKS 4A peer covers the handshake");
    if (!dante) GTEST_SKIP() << skipReason_;
    std::string error;
    // The URL uses a name instead of Url()'s address, because level 4A is about leaving the name
    // to the SOCKS server.
    std::string body =
        GetThroughDante(*dante, "http://localhost:" + web_->PortText() + "/file.txt", "4A", error);
    if (error.empty()) {
        EXPECT_TRUE(SameBody(body));
        return;
    }
    // Dante takes a 4A request as plain SOCKS 4 and connects to 0.0.0.1 itself: its log shows
    // the request arrived well formed (that address and the destination port), and the
    // refusal came back as the client reports it.
    EXPECT_EQ(error, "SOCKS: request rejected or failed (Error #20016)");
    std::string text;
    // The file is read afresh at each try. The wait looks only for the address, and its result is
    // not checked because the stricter test below, which adds the port, reports a missing line
    // together with the log text.
    WaitFor([&] {  // the child writes its log line on its own time
        std::ifstream log(dante->Dir() + "/danted.log");
        text.assign((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        return text.find("0.0.0.1.") != std::string::npos;
    }, 2000);
    EXPECT_NE(text.find("0.0.0.1." + web_->PortText()), std::string::npos) << text;
    // A skip does not hide a failed expectation above: gtest still reports such a test as failed.
    GTEST_SKIP() << "danted does not resolve SOCKS 4A names (it connects to 0.0.0.1); the scripted 4A peer "
                    "(SocksTest.Socks4AndSocks4ARequests) covers the full exchange";
}

}  // namespace
